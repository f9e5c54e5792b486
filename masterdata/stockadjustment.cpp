#include "masterdata/stockadjustment.h"

#include "app/db.h"

namespace StockAdjustment {

std::optional<ProductStock> lookup(const Db& db, int codigo)
{
    const QList<QSqlRecord> rows =
        db.rows(QStringLiteral("SELECT p.descricao, e.codigo AS stocked, e.existencia FROM produtos p "
                               "LEFT JOIN existencias e ON e.codigo = p.codigo WHERE p.codigo = ?"),
                {codigo});
    if (rows.isEmpty())
        return std::nullopt;
    ProductStock p;
    p.descricao = rows[0].value(0).toString();
    if (!rows[0].value(1).isNull())
        p.existencia = Money::fromSql(rows[0].value(2));
    return p;
}

void enableStock(const Db& db, int codigo)
{
    db.exec(QStringLiteral("INSERT INTO existencias (codigo, serie, stkmin, stkmax, existencia) "
                           "VALUES (?, 0, 0, 0, 0) ON CONFLICT (codigo) DO NOTHING"),
            {codigo});
}

std::optional<Result> apply(const Db& db, const QDate& data, int codigo, const QString& descricao, Money adicional)
{
    Transaction t(db);
    // The row is locked by the update itself: the balance before is the new one less what was added.
    const QList<QSqlRecord> rows =
        db.rows(QStringLiteral("UPDATE existencias SET existencia = COALESCE(existencia, 0) + ? WHERE codigo = ? "
                               "RETURNING existencia"),
                {adicional.toVariant(), codigo});
    if (rows.isEmpty())
        return std::nullopt;
    Result r;
    r.total = Money::fromSql(rows[0].value(0));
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
    for (const QSqlRecord& row : db.rows(QStringLiteral("SELECT codigo, descricao, stkinicial, adicional, total "
                                                        "FROM acertostk WHERE data = ? ORDER BY ctid"),
                                         {data})) {
        Record r;
        r.codigo = row.value(0).toInt();
        r.descricao = row.value(1).toString();
        r.stkinicial = Money::fromSql(row.value(2));
        r.adicional = Money::fromSql(row.value(3));
        r.total = Money::fromSql(row.value(4));
        out << r;
    }
    return out;
}

} // namespace StockAdjustment
