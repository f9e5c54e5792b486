#include "till/touchpickers.h"

namespace TouchPickers {

QList<Unit> Units(const Db& db)
{
    QList<Unit> out;
    auto q = db.query(QStringLiteral("SELECT codigo, descricao FROM unidades ORDER BY descricao"));
    while (q.next())
        out.append({q.value(0).toInt(), q.value(1).toString()});
    return out;
}

QColor ColourFromStored(qint64 value)
{
    // Negative values and values above 24 bits name system colours, which have no fixed RGB.
    if (value < 0 || value > 0xFFFFFF)
        return QColor();
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

QList<Colour> ProductColours(const Db& db, int product)
{
    QList<Colour> out;
    auto q = db.query(QStringLiteral("SELECT cores.descricao, cores.cor, cores.codigo FROM produtos_cores "
                                     "JOIN cores ON produtos_cores.cor = cores.codigo "
                                     "WHERE produtos_cores.codigo = ? ORDER BY cores.descricao"),
                      {product});
    while (q.next()) {
        Colour c;
        c.descricao = q.value(0).toString();
        c.cor = q.value(1).isNull() ? QColor() : ColourFromStored(q.value(1).toLongLong());
        c.codigo = q.value(2).toInt();
        out.append(c);
    }
    return out;
}

QList<Size> ProductSizes(const Db& db, int product)
{
    QList<Size> out;
    auto q = db.query(QStringLiteral("SELECT pt.precovenda1, pt.precovenda2, pt.precovenda3, pt.precocompra, "
                                     "pt.tamanho, tamanhos.descricao FROM produtos_tamanhos pt "
                                     "JOIN tamanhos ON pt.tamanho = tamanhos.codigo "
                                     "WHERE pt.codigo = ? ORDER BY pt.tamanho"),
                      {product});
    while (q.next()) {
        Size s;
        s.precovenda1 = Money::fromSql(q.value(0));
        s.precovenda2 = Money::fromSql(q.value(1));
        s.precovenda3 = Money::fromSql(q.value(2));
        s.precocompra = Money::fromSql(q.value(3));
        s.tamanho = q.value(4).toInt();
        s.descricao = q.value(5).toString();
        out.append(s);
    }
    return out;
}

std::array<Money, 3> SizePrices(const Db& db, int product, int size)
{
    std::array<Money, 3> out{};
    auto q = db.query(QStringLiteral("SELECT precovenda1, precovenda2, precovenda3 FROM produtos_tamanhos "
                                     "WHERE codigo = ? AND tamanho = ?"),
                      {product, size});
    if (q.next()) {
        for (int i = 0; i < 3; ++i)
            out[i] = Money::fromSql(q.value(i));
    }
    return out;
}

std::array<std::optional<Money>, 3> ProductPrices(const Db& db, int product)
{
    std::array<std::optional<Money>, 3> out{};
    auto q = db.query(QStringLiteral("SELECT precovenda, precovenda2, precovenda3 FROM produtos WHERE codigo = ?"),
                      {product});
    if (q.next()) {
        for (int i = 0; i < 3; ++i) {
            if (!q.value(i).isNull())
                out[i] = Money::fromSql(q.value(i));
        }
    }
    return out;
}

QStringList VehiclePlates(const Db& db, int customer)
{
    QStringList out;
    auto q = db.query(QStringLiteral("SELECT viatura FROM viaturas WHERE cliente = ? ORDER BY viatura"), {customer});
    while (q.next())
        out.append(q.value(0).toString());
    return out;
}

void StoreVehiclePlate(const Db& db, int customer, const QString& plate)
{
    db.exec(
        QStringLiteral(
            "INSERT INTO viaturas (cliente, viatura) SELECT CAST(? AS INTEGER), CAST(? AS VARCHAR) WHERE NOT EXISTS "
            "(SELECT 1 FROM viaturas WHERE cliente = ? AND viatura = ?)"),
        {customer, plate, customer, plate});
}

QList<Employee> SaleEmployees(const Db& db)
{
    QList<Employee> out;
    auto q = db.query(QStringLiteral("SELECT codigo, nome FROM empregados WHERE bloqueado = 0 ORDER BY nome"));
    while (q.next())
        out.append({q.value(0).toInt(), q.value(1).toString()});
    return out;
}

} // namespace TouchPickers
