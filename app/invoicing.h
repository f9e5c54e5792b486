#pragma once

#include "app/db.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

// The invoicing database ("Ligação à facturação"): master-data changes are written there too, after the
// shop's own commit, so both programs keep the same codes.

// "Fanvo.UDL" in the current folder, found whatever the case of its name ("Fanvo.udl" is as good).
QString invoicingLinkFile();

// The connection cnfact, opened from that file when it is not open yet; throws DbError.
Db invoicingDb();

// How one local table is written to its invoicing table: the rows are keyed by `codigo`.
struct InvoicingMirror
{
    QString table;                              // invoicing table, e.g. "Familias"
    QList<QPair<QString, QString>> columns;     // invoicing column <- key of the saved values
    QList<QPair<QString, QVariant>> insertOnly; // columns given only when the row is new
};

// Writes the saved values (which hold "codigo", the code written) to the invoicing table, inside the caller's
// transaction on `fact`. `ownRow` is the code of the record's own invoicing row, for a modify: that row is
// updated, or inserted when the invoicing table lacks it; an add has none and inserts. No other invoicing row is
// ever written over: a code written that another row there holds is refused (DbError naming it), nothing written.
void mirrorWriteRow(const Db& fact, const InvoicingMirror& m, std::optional<int> ownRow, const QVariantMap& values);
// The same in a transaction of its own.
void mirrorWrite(const Db& fact, const InvoicingMirror& m, std::optional<int> ownRow, const QVariantMap& values);
void mirrorDelete(const Db& fact, const InvoicingMirror& m, int code);

// Whether this run copies to the invoicing database: the setting is on and the start-up import found the link.
bool invoicingLinkOn();

// Runs a mirror write when the link is on for this run. A failure is reported and the local change, already
// committed, stays.
void runInvoicingMirror(const std::function<void(const Db& fact)>& write);
