#include "masterdata/stockadjustment.h"

#include "app/clock.h"
#include "app/db.h"
#include "app/dbrow.h"
#include "app/lockorder.h"
#include "masterdata/product.h"

namespace StockAdjustment {

std::optional<ProductStock> lookup(const Db& db, int codigo)
{
    const QList<QSqlRecord> rows =
        db.rows(QStringLiteral("SELECT p.descricao, e.codigo AS stocked, e.existencia FROM produtos p "
                               "LEFT JOIN existencias e ON e.codigo = p.codigo WHERE p.codigo = ?"),
                {codigo});
    if (rows.isEmpty())
        return std::nullopt;
    const DbRow r(rows[0]);
    ProductStock p;
    p.descricao = r.toString(QStringLiteral("descricao"));
    if (!r.value(QStringLiteral("stocked")).isNull())
        p.existencia = r.toMoney(QStringLiteral("existencia"));
    return p;
}

void enableStock(const Db& db, int codigo, const QString& descricao)
{
    Transaction t(db);
    if (const QString taken = ProductStore::holdShown(db, {{codigo, descricao}}).taken; !taken.isEmpty())
        throw DbError(taken + NothingWritten);
    // A product gone meanwhile leaves no balance behind for the next one given its code.
    db.exec(QStringLiteral("INSERT INTO existencias (codigo, serie, stkmin, stkmax, existencia) "
                           "SELECT codigo, 0, 0, 0, 0 FROM produtos WHERE codigo = ? ON CONFLICT (codigo) DO NOTHING"),
            {codigo});
    t.commit();
}

std::optional<Result> apply(const Db& db, const QDate& data, int codigo, const QString& descricao, Money adicional)
{
    Transaction t(db);
    // The stock row, then the product held: one whose code went to another product since it was shown is refused
    // rather than adjusted in the other's name.
    lockStock(db, {codigo});
    if (const QString taken = ProductStore::holdShown(db, {{codigo, descricao}}).taken; !taken.isEmpty())
        throw DbError(taken + NothingWritten);
    // The row is locked by the update itself: the balance before is the new one less what was added.
    const QList<QSqlRecord> rows =
        db.rows(QStringLiteral("UPDATE existencias SET existencia = COALESCE(existencia, 0) + ? WHERE codigo = ? "
                               "RETURNING existencia"),
                {adicional.toVariant(), codigo});
    if (rows.isEmpty())
        return std::nullopt;
    Result r;
    r.total = DbRow(rows[0]).toMoney(QStringLiteral("existencia"));
    r.adicional = adicional;
    r.stkinicial = r.total - adicional;
    db.exec(QStringLiteral("INSERT INTO acertostk (data, codigo, descricao, stkinicial, adicional, total) "
                           "VALUES (?, ?, ?, ?, ?, ?)"),
            {data, codigo, descricao.left(50), r.stkinicial.toVariant(), r.adicional.toVariant(), r.total.toVariant()});
    t.commit();
    return r;
}

QList<Record> forDate(const Db& db, const QDate& data)
{
    QList<Record> out;
    // No key of its own: rows are only ever appended, so their physical order is the order they were made.
    for (const QSqlRecord& rec : db.rows(QStringLiteral("SELECT codigo, descricao, stkinicial, adicional, total "
                                                        "FROM acertostk WHERE data = ? ORDER BY ctid"),
                                         {data})) {
        const DbRow row(rec);
        Record r;
        r.codigo = row.toInt(QStringLiteral("codigo"));
        r.descricao = row.toString(QStringLiteral("descricao"));
        r.stkinicial = row.toMoney(QStringLiteral("stkinicial"));
        r.adicional = row.toMoney(QStringLiteral("adicional"));
        r.total = row.toMoney(QStringLiteral("total"));
        out << r;
    }
    return out;
}

void recordMoved(const Db& db, const QDate& data, int codigo, Money qtd)
{
    if (!qtd.isZero())
        db.exec(QStringLiteral("INSERT INTO movstock (data, codigo, qtd) VALUES (?, ?, ?)"),
                {data, codigo, qtd.toVariant()});
}

QString undoneOnDay(const Db& db, const QString& changes, const QVariantList& changesParams, QVariantList& params)
{
    params << changesParams << changedOn(db);
    // A change a balance took, made on a later day than its line's: kept off the line's day and moved on the day it
    // is made. Made on the line's day or before it, the line's own movement is what changed: no other day moves. A
    // change no balance took (the product keeps no stock since) is only kept off the line's day: what the line moved
    // stands, even where its row goes (a purchase or a note removed).
    return QStringLiteral(
               "INSERT INTO movstock (data, codigo, qtd) SELECT CASE WHEN o.later THEN u.made ELSE x.data END, "
               "x.codigo, CASE WHEN o.later THEN x.q ELSE -x.q END FROM (SELECT c.data, c.codigo, SUM(c.q) AS q, "
               "EXISTS (SELECT 1 FROM existencias e WHERE e.codigo = c.codigo) AS held FROM (%1) c "
               "GROUP BY c.data, c.codigo HAVING SUM(c.q) <> 0) x CROSS JOIN LATERAL (SELECT CASE WHEN d.today > "
               "x.data THEN d.today END AS made FROM (VALUES (CAST(? AS DATE))) d (today)) u CROSS JOIN (VALUES "
               "(false), (true)) o (later) WHERE CASE WHEN x.held THEN u.made IS NOT NULL ELSE NOT o.later END")
        .arg(changes);
}

void recordUndone(const Db& db, const QString& changes, const QVariantList& changesParams)
{
    QVariantList params;
    const QString sql = undoneOnDay(db, changes, changesParams, params);
    db.exec(sql, params);
}

QDate changedOn(const Db& db)
{
    return Clock::serverToday(db);
}

void replaceBalances(const Db& db, const std::function<void()>& refill)
{
    db.exec(QStringLiteral("CREATE TEMP TABLE existencias_antes (codigo INTEGER, existencia NUMERIC(19,4)) "
                           "ON COMMIT DROP"));
    // The rows deleted are the balances replaced, whatever a till moved before they were locked.
    db.exec(QStringLiteral("WITH d AS (DELETE FROM existencias RETURNING codigo, existencia) "
                           "INSERT INTO existencias_antes SELECT codigo, existencia FROM d"));
    refill();
    db.exec(QStringLiteral("INSERT INTO movstock (data, codigo, qtd) SELECT ?, COALESCE(e.codigo, a.codigo), "
                           "COALESCE(e.existencia, 0) - COALESCE(a.existencia, 0) FROM existencias e "
                           "FULL JOIN existencias_antes a ON a.codigo = e.codigo "
                           "WHERE COALESCE(e.existencia, 0) <> COALESCE(a.existencia, 0)"),
            {changedOn(db)});
    db.exec(QStringLiteral("DROP TABLE existencias_antes"));
}

QString stockMovedSince(const QDate& from, QVariantList& params)
{
    params << from << from;
    return QStringLiteral("SELECT codigo, adicional AS q, TRUE AS recorded FROM acertostk WHERE data >= ? "
                          "UNION ALL SELECT codigo, qtd, TRUE FROM movstock WHERE data >= ?");
}

} // namespace StockAdjustment
