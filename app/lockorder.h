#pragma once

#include <QList>
#include <QSet>

class Db;

// One lock order for every writer, a till's sale's: stock rows in product order, then the customer, then the
// document number last. The till's sale takes it in its own statements; a writer that moves stock in the order
// of its own lines (purchases, supplier notes, direct entry, cancels) locks the products' rows here first.

// A product's existencias row stands for its size-and-colour and edition rows, which a sale only reaches
// through it. Rows that do not exist are skipped.
void lockStock(const Db& db, const QList<int>& products);

// After the stock rows: holds the products' own rows until the transaction ends, as a till adding a line holds its
// product, so a removal waits for the writer and then sees what it wrote. The codes that are there.
QSet<int> holdProducts(const Db& db, const QList<int>& products);
