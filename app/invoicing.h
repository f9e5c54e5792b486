#pragma once

#include "app/db.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariantMap>

#include <functional>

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

// Writes the saved values (which hold "codigo", the code written) to the row keyed by originalCode, or
// inserts the row when the invoicing table has none: no other invoicing row is ever touched.
void mirrorWrite(const Db& fact, const InvoicingMirror& m, int originalCode, const QVariantMap& values);
void mirrorDelete(const Db& fact, const InvoicingMirror& m, int code);

// Whether this run copies to the invoicing database: the setting is on and the start-up import found the link.
bool invoicingLinkOn();

// Runs a mirror write when the link is on for this run. A failure is reported and the local change, already
// committed, stays.
void runInvoicingMirror(const std::function<void(const Db& fact)>& write);
