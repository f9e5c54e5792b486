#pragma once

#include "app/dbrow.h"
#include "app/dockind.h"
#include "app/money.h"

#include <QString>
#include <QVariantList>

#include <optional>

class Db;

// A payment, a settlement or a conversion acts on documents a window listed with their amounts, and goes ahead only
// while each one is as the window showed it: still open and still at that amount. A recalculation of totals or a
// payment on another workstation since then refuses the whole write, rather than paying an amount that no longer
// stands.

// What "as listed" means for the caller: the document's kind, the condition that keeps it open (over its
// documentos row, with its values), the amount the window showed (a column or an expression of the row) and the
// columns the caller reads from the row. Program text only, never the user's.
struct ListedAs
{
    DocKind doc;
    QString open;
    QVariantList openValues;
    QString amount = QStringLiteral("total");
    QString columns;
};

enum class ListedState {
    AsListed,
    Gone,    // no such document
    Closed,  // no longer open
    Changed, // open, at another amount
};

struct ListedRow
{
    ListedState state = ListedState::Gone;
    std::optional<DbRow> row; // but when gone: the caller's columns as they are now
};

// Locks the document's row until the caller's transaction ends and compares it with what the window showed.
ListedRow LockListed(const Db& db, const ListedAs& as, int numero, Money shown);
