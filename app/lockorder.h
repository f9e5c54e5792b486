#pragma once

#include <QHash>
#include <QList>
#include <QString>

class Db;

// One lock order for every writer, a till's sale's: stock rows in product order, then the customer, then the
// document number last. A writer that files under a cash session (a sale, a receipt, a cash movement) holds the
// session's caixa row shared before all of them; a closing locks that row alone, and so waits for what is being
// filed under it and makes what comes later wait for it. The till's sale takes it in its own statements; a writer that
// moves stock in the order of its own lines (purchases, supplier notes, direct entry, cancels) locks the products' rows
// here first.

// A product's existencias row stands for its size-and-colour and edition rows, which a sale only reaches
// through it. Rows that do not exist are skipped.
void lockStock(const Db& db, const QList<int>& products);

// After the stock rows: holds the products' own rows until the transaction ends, as a till adding a line holds its
// product, so a removal waits for the writer and then sees what it wrote. The codes that are there, each with the
// description of the product that has it now.
QHash<int, QString> holdProducts(const Db& db, const QList<int>& products);
