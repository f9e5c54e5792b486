/*
 * Data access for the service sheet. It provides the MasterTable description used for saving and
 * removing rows, the lookups that give the editor an Entry when adding or when modifying, and the
 * mapping from an Entry to the ServiceSheetRow that a save binds. An add starts from `fromProduct`
 * and a modification from `fromSheet`, and `row` then decides whether the barcode is written.
 */
#include "masterdata/servicesheets.h"

#include "app/dbrow.h"

#include <QSqlRecord>

namespace ServiceSheets {

const MasterTable& table()
{
    // Built on the first call and then shared by reference with every later caller.
    static const MasterTable t{QStringLiteral("folhaservicos"),
                               {QStringLiteral("descricao"), QStringLiteral("codbarras"), QStringLiteral("mostrapreco"),
                                QStringLiteral("posicao")},
                               QStringLiteral("codigo"),
                               AlreadyOnSheet,
                               QStringLiteral("produto"),
                               {},
                               std::nullopt,
                               {},
                               {},
                               QStringLiteral("descricao"),
                               {},
                               {{QStringLiteral("descricao"), QStringLiteral("Descrição")},
                                {QStringLiteral("codbarras"), QStringLiteral("Código de Barras")},
                                {QStringLiteral("mostrapreco"), QStringLiteral("Mostrar Preço")},
                                {QStringLiteral("posicao"), QStringLiteral("Posição na lista")}}};
    return t;
}

std::optional<Entry> fromProduct(const Db& db, int codigo)
{
    const QList<QSqlRecord> r = db.rows(
        QStringLiteral("SELECT codigo, descricao, precovenda, codbarras FROM produtos WHERE codigo = ?"), {codigo});
    // An unknown product code gives nothing.
    if (r.isEmpty())
        return std::nullopt;
    const DbRow p(r[0]);
    Entry e;
    e.codigo = codigo;
    e.descricao = p.toString(QStringLiteral("descricao"));
    e.precovenda = p.toMoney(QStringLiteral("precovenda"));
    e.codbarras = p.toString(QStringLiteral("codbarras"));
    // A new entry shows its price by default; `posicao` stays 0.
    e.mostrapreco = true;
    return e;
}

std::optional<Entry> fromSheet(const Db& db, int codigo)
{
    // The inner join drops a sheet row whose product is gone, so that case also gives nothing.
    const QList<QSqlRecord> r =
        db.rows(QStringLiteral("SELECT f.codigo, f.descricao, f.codbarras, f.mostrapreco, f.posicao, p.precovenda "
                               "FROM folhaservicos AS f JOIN produtos AS p ON f.codigo = p.codigo "
                               "WHERE f.codigo = ?"),
                {codigo});
    if (r.isEmpty())
        return std::nullopt;
    const DbRow f(r[0]);
    // Aggregate order: code, description, barcode, show-price flag, position, price, which must
    // match Entry's members.
    return Entry{codigo,
                 f.toString(QStringLiteral("descricao")),
                 f.toString(QStringLiteral("codbarras")),
                 f.toBool(QStringLiteral("mostrapreco")),
                 f.toInt(QStringLiteral("posicao")),
                 f.toMoney(QStringLiteral("precovenda"))};
}

bool onSheet(const Db& db, int codigo)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM folhaservicos WHERE codigo = ?"), {codigo}).toInt() > 0;
}

ServiceSheetRow row(const Entry& e, SaveMode mode)
{
    // Only Add carries the barcode. Every other mode leaves it empty, so `values` omits the
    // column.
    return {e.codigo, e.descricao, mode == SaveMode::Add ? std::optional<QString>(e.codbarras) : std::nullopt,
            e.mostrapreco, e.posicao};
}

} // namespace ServiceSheets

ServiceSheetRow ServiceSheetRow::read(const DbRow& r)
{
    // The barcode is always set here, even when the column is empty.
    return {r.toInt(QStringLiteral("codigo")), r.toString(QStringLiteral("descricao")),
            r.toString(QStringLiteral("codbarras")), r.toBool(QStringLiteral("mostrapreco")),
            r.toInt(QStringLiteral("posicao"))};
}

QVariantMap ServiceSheetRow::values() const
{
    // Bound whole: a member added to the row and not written below does not compile.
    [[maybe_unused]] const auto& [c, d, b, m, p] = *this;
    QVariantMap v{{QStringLiteral("codigo"), codigo},
                  {QStringLiteral("descricao"), descricao},
                  {QStringLiteral("mostrapreco"), mostrapreco ? 1 : 0},
                  {QStringLiteral("posicao"), posicao}};
    // With no barcode the column is left out entirely, so an update keeps the stored one.
    if (codbarras)
        v.insert(QStringLiteral("codbarras"), *codbarras);
    return v;
}
