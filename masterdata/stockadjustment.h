#pragma once

#include "app/money.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

class Db;

// Stock adjustments: a counted difference added to a product's balance, each one recorded in acertostk.
namespace StockAdjustment {

struct ProductStock
{
    QString descricao;
    // The balance; nothing when the product has no row in existencias (its stock is not managed).
    std::optional<Money> existencia;
};

// The product with that code; nothing when there is none.
std::optional<ProductStock> lookup(const Db& db, int codigo);

// Gives the product shown as `descricao` a balance row with zeros (its stock is managed from now on); a row that
// another workstation made meanwhile is kept as it is. Refused (DbError), nothing written, when the code went to
// another product.
void enableStock(const Db& db, int codigo, const QString& descricao);

struct Result
{
    Money stkinicial; // the balance just before the change
    Money adicional;
    Money total; // the balance after it
};

// Adds `adicional` to the product's balance and records the adjustment, in one transaction. The change is
// relative and the record holds the row's own values before and after it, so a sale made between showing
// the balance and confirming is neither lost nor misrecorded. Nothing when the product has no balance row:
// nothing is written then. Refused (DbError), nothing written, when the code went to another product than the one
// shown as `descricao`.
std::optional<Result> apply(const Db& db, const QDate& data, int codigo, const QString& descricao, Money adicional);

struct Record
{
    int codigo = 0;
    QString descricao;
    Money stkinicial, adicional, total;
};

// The adjustments recorded for a date, in the order they were made.
QList<Record> forDate(const Db& db, const QDate& data);

// Inside the caller's transaction: records that `qtd` moved the product's balance on `data` outside any document
// (a balance typed in the product editor or no longer managed there, goods received by direct entry), for the
// stock on a date.
void recordMoved(const Db& db, const QDate& data, int codigo, Money qtd);

// The day on which a change made now to the stock is recorded, when it is no new document keyed for a day of its
// own: a change to what a recorded document moved (a cancel, a reactivation, a save again, a removal), a balance
// typed in the product editor or replaced by an import. It is the day the change is really made by the server's
// clock, the same for every workstation (for a document's line, its own day where that is later: undoneOnDay); never
// the working date, which dates new documents only, nor this workstation's clock, which may be days off. So no day
// already begun moves but by a document keyed for it, and the day after today reads the stock on hand.
QDate changedOn(const Db& db);

// Inside the caller's transaction: empties existencias for `refill` to fill again (an import that replaces every
// balance), and records what that moved in each product's balance, a product that lost its row or came with a new one
// included, on the day changedOn() gives.
void replaceBalances(const Db& db, const std::function<void()>& refill);

// Inside the caller's transaction: a change made now to what lines of recorded documents moved in their products'
// balances (a cancel, a reactivation, a document saved again or removed), the balances there moved by as much.
// `changes`: SQL rows (data, codigo, q) of the lines' dates, their products and the changes, its values in
// `changesParams`. Where changedOn() is after the line's day, the change is kept off the line's day and
// recorded as moved on that later day, so the stock every day already begun began with reads as before; otherwise
// (made on the line's day, or the line is dated ahead) the line's own movement is what changed, and no other day
// moves. A product without a balance row took nothing: the change is kept off the line's day whatever the day, as
// the line's movement still stands. Every undo and every save again of a document passes here.
void recordUndone(const Db& db, const QString& changes, const QVariantList& changesParams);
// The same as SQL, one INSERT to run inside a statement of the caller's (as a WITH part); its values go to `params`.
QString undoneOnDay(const Db& db, const QString& changes, const QVariantList& changesParams, QVariantList& params);

// What the adjustments and the stock moved outside documents dated `from` or later added, as SQL rows (codigo, q,
// recorded) whose values go to `params`; each says what it moved, so each is `recorded`.
QString stockMovedSince(const QDate& from, QVariantList& params);

} // namespace StockAdjustment
