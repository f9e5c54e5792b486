/*
 * Reads the till pickers' data from the database and writes customer vehicle plates. Each reader
 * runs one query through Db::rows, wraps every record in a DbRow and copies named columns into a
 * small struct or list, keeping the order the query's ORDER BY gives; nothing is kept between
 * calls. ProductColours hands stored colour integers to ColourFromStored, and prices arrive as
 * Money through DbRow::toMoney or Money::fromSql.
 */
#include "till/touchpickers.h"

#include "app/dbrow.h"

namespace TouchPickers {

QList<Unit> Units(const Db& db)
{
    QList<Unit> out;
    for (const QSqlRecord& r : db.rows(QStringLiteral("SELECT codigo, descricao FROM unidades ORDER BY descricao"))) {
        const DbRow row(r);
        out.append({row.toInt(QStringLiteral("codigo")), row.toString(QStringLiteral("descricao"))});
    }
    return out;
}

QColor ColourFromStored(qint64 value)
{
    // Negative values and values above 24 bits name system colours, which have no fixed RGB.
    if (value < 0 || value > 0xFFFFFF)
        return QColor();
    // The low byte is red, the next green, the third blue: 0x0080FF gives red 255, green 128, blue
    // 0.
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

QList<Colour> ProductColours(const Db& db, int product)
{
    QList<Colour> out;
    // An inner join, so a product colour whose code has no row in cores is left out of the list.
    for (const QSqlRecord& r :
         db.rows(QStringLiteral("SELECT cores.descricao, cores.cor, cores.codigo FROM produtos_cores "
                                "JOIN cores ON produtos_cores.cor = cores.codigo "
                                "WHERE produtos_cores.codigo = ? ORDER BY cores.descricao"),
                 {product})) {
        const DbRow row(r);
        Colour c;
        c.descricao = row.toString(QStringLiteral("descricao"));
        const QVariant cor = row.value(QStringLiteral("cor"));
        // A null column skips the conversion and yields an invalid colour, the same result a
        // system colour gets.
        c.cor = cor.isNull() ? QColor() : ColourFromStored(cor.toLongLong());
        c.codigo = row.toInt(QStringLiteral("codigo"));
        out.append(c);
    }
    return out;
}

QList<Size> ProductSizes(const Db& db, int product)
{
    QList<Size> out;
    // Sizes follow the size code, not the description; the inner join drops any size whose code is
    // missing from tamanhos.
    for (const QSqlRecord& r : db.rows(QStringLiteral("SELECT pt.precovenda1, pt.precovenda2, pt.precovenda3, "
                                                      "pt.precocompra, pt.tamanho, tamanhos.descricao "
                                                      "FROM produtos_tamanhos pt "
                                                      "JOIN tamanhos ON pt.tamanho = tamanhos.codigo "
                                                      "WHERE pt.codigo = ? ORDER BY pt.tamanho"),
                                       {product})) {
        const DbRow row(r);
        Size s;
        s.precovenda1 = row.toMoney(QStringLiteral("precovenda1"));
        s.precovenda2 = row.toMoney(QStringLiteral("precovenda2"));
        s.precovenda3 = row.toMoney(QStringLiteral("precovenda3"));
        s.precocompra = row.toMoney(QStringLiteral("precocompra"));
        s.tamanho = row.toInt(QStringLiteral("tamanho"));
        s.descricao = row.toString(QStringLiteral("descricao"));
        out.append(s);
    }
    return out;
}

std::array<Money, 3> SizePrices(const Db& db, int product, int size)
{
    std::array<Money, 3> out{};
    const QList<QSqlRecord> rows = db.rows(QStringLiteral("SELECT precovenda1, precovenda2, precovenda3 "
                                                          "FROM produtos_tamanhos WHERE codigo = ? AND tamanho = ?"),
                                           {product, size});
    // No row for that product and size leaves the array as initialised; when several rows match,
    // only the first is read.
    if (!rows.isEmpty()) {
        const DbRow row(rows.first());
        out = {row.toMoney(QStringLiteral("precovenda1")), row.toMoney(QStringLiteral("precovenda2")),
               row.toMoney(QStringLiteral("precovenda3"))};
    }
    return out;
}

std::array<std::optional<Money>, 3> ProductPrices(const Db& db, int product)
{
    std::array<std::optional<Money>, 3> out{};
    const QList<QSqlRecord> rows = db.rows(
        QStringLiteral("SELECT precovenda, precovenda2, precovenda3 FROM produtos WHERE codigo = ?"), {product});
    if (!rows.isEmpty()) {
        const DbRow row(rows.first());
        // The products table names its first price precovenda, unlike precovenda1 in
        // produtos_tamanhos.
        const QString columns[] = {QStringLiteral("precovenda"), QStringLiteral("precovenda2"),
                                   QStringLiteral("precovenda3")};
        for (int i = 0; i < 3; ++i) {
            // A null price leaves its slot without a value, so a caller can tell an unset price
            // from a zero one.
            if (const QVariant v = row.value(columns[i]); !v.isNull())
                out[i] = Money::fromSql(v);
        }
    }
    return out;
}

QStringList VehiclePlates(const Db& db, int customer)
{
    QStringList out;
    for (const QSqlRecord& r :
         db.rows(QStringLiteral("SELECT viatura FROM viaturas WHERE cliente = ? ORDER BY viatura"), {customer}))
        out.append(DbRow(r).toString(QStringLiteral("viatura")));
    return out;
}

void StoreVehiclePlate(const Db& db, int customer, const QString& plate)
{
    // One statement inserts only when the pair is absent, so storing the same plate twice changes
    // nothing. Each ? is bound in order, hence customer and plate appear twice in the list; the
    // casts give the selected parameters explicit types.
    db.exec(
        QStringLiteral(
            "INSERT INTO viaturas (cliente, viatura) SELECT CAST(? AS INTEGER), CAST(? AS VARCHAR) WHERE NOT EXISTS "
            "(SELECT 1 FROM viaturas WHERE cliente = ? AND viatura = ?)"),
        {customer, plate, customer, plate});
}

QList<Employee> SaleEmployees(const Db& db)
{
    QList<Employee> out;
    // bloqueado = 0 also leaves out rows where the flag is null, since a comparison with null is
    // not true in SQL.
    for (const QSqlRecord& r :
         db.rows(QStringLiteral("SELECT codigo, nome FROM empregados WHERE bloqueado = 0 ORDER BY nome"))) {
        const DbRow row(r);
        out.append({row.toInt(QStringLiteral("codigo")), row.toString(QStringLiteral("nome"))});
    }
    return out;
}

} // namespace TouchPickers
