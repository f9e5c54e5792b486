/*
 * Defines the code tables' MasterTable descriptions, each built once on first use. Each one holds
 * its columns, its duplicate message, the count queries with messages that guard a removal, and,
 * for families, units and VAT, an InvoicingMirror mapping columns to a capitalised table of the
 * same name. Row types pair read, from a DbRow, with values, a column map for writing.
 * familyChoices lists families for selection, and the last three functions convert colours to and
 * from an integer with red in the low byte.
 */
#include "masterdata/codetables.h"

#include "app/dbrow.h"

namespace {
// Both overloads build a RemovalGuard from UTF-8 text; this one takes SQL already built, such as
// namedIn's result.
RemovalGuard guard(const QString& sql, const char* message)
{
    return {sql, QString::fromUtf8(message)};
}

RemovalGuard guard(const char* sql, const char* message)
{
    return guard(QString::fromUtf8(sql), message);
}

// The third list holds fixed column values; familias uses it to give margem1 to margem3 the value
// 0.
InvoicingMirror mirror(const char* table, QList<QPair<QString, QString>> columns,
                       QList<QPair<QString, QVariant>> insertOnly = {})
{
    return {QString::fromUtf8(table), std::move(columns), std::move(insertOnly)};
}

// A count that stops at the first row of `table` where `where` (one '?' = the code) holds.
QString namedIn(const char* table, const char* where)
{
    // Example: namedIn("vendas", "cor=?") gives SELECT COUNT(*) FROM (SELECT 1 FROM vendas WHERE
    // cor=? LIMIT 1) n, whose result is 0 or 1.
    return QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM %1 WHERE %2 LIMIT 1) n")
        .arg(QLatin1String(table), QLatin1String(where));
}

// A size or a colour stays while anything names it: a product sold in it, a balance kept in it, a purchase or a sale
// that moved that balance (their undo moves it again), a sale parked or on a till. Removed, its code would go to the
// next one added, which would inherit all of it. `refused` opens each message; `products`, `stock` end two of them.
QList<RemovalGuard> sizeOrColourGuards(const char* column, const char* productTable, const char* refused,
                                       const char* products, const char* stock)
{
    // The lambda captures where by reference, and namedIn copies its text at once, so the buffer
    // needs to live only until this function returns.
    const QByteArray where = QByteArray(column) + "=?";
    const auto named = [&](const char* table, const char* why) {
        return RemovalGuard{namedIn(table, where.constData()), QString::fromUtf8(refused) + QString::fromUtf8(why)};
    };
    // For cores the first message reads "Atenção, esta cor não pode ser removida porque existem
    // produtos com stock nesta cor.", refused plus the stock ending; the last four use fixed
    // endings.
    return {named("ExistenciasCT", stock),
            named(productTable, products),
            named("CFExtCT", "consta de compras a fornecedores."),
            named("vendas", "consta de vendas."),
            named("suspext", "consta de vendas suspensas."),
            named("consumo", "está numa venda em curso.")};
}

// The table with its editor's captions of the columns besides the description.
MasterTable captioned(MasterTable t, QMap<QString, QString> captions)
{
    // Takes the table by value and returns it, so it can wrap a braced table inside a static's
    // initialisation.
    t.captions = std::move(captions);
    return t;
}

// Each pair maps a column to the column of the same name in the mirrored table.
const QPair<QString, QString> kCode{QStringLiteral("codigo"), QStringLiteral("codigo")};
const QPair<QString, QString> kDescription{QStringLiteral("descricao"), QStringLiteral("descricao")};
const QStringList kDescriptionOnly{QStringLiteral("descricao")};
} // namespace

const MasterTable& CodeTables::familias()
{
    // Constructed on the first call; later calls return the same object. Removal is refused while
    // subfamilias or produtos name the family.
    static const MasterTable t{
        QStringLiteral("familias"),
        kDescriptionOnly,
        {},
        QStringLiteral("Atenção, já existe uma família com o mesmo código."),
        {},
        {guard("SELECT COUNT(codigo) AS nrecs FROM subfamilias WHERE familia=?",
               "Atenção, esta família não pode ser removida porque existem subfamílias a utilizarem esta família."),
         guard("SELECT COUNT(*) FROM produtos WHERE familia=?",
               "Atenção, esta família não pode ser removida porque existem produtos agregados a esta família.")},
        mirror("Familias", {kCode, kDescription},
               {{QStringLiteral("margem1"), 0}, {QStringLiteral("margem2"), 0}, {QStringLiteral("margem3"), 0}}),
    };
    return t;
}

const MasterTable& CodeTables::unidades()
{
    static const MasterTable t{
        QStringLiteral("unidades"),
        kDescriptionOnly,
        {},
        QStringLiteral("Atenção, já existe uma unidade com o mesmo código."),
        {},
        {guard("SELECT COUNT(*) FROM produtos WHERE unidade=?",
               "Atenção, esta unidade não pode ser removida porque existem produtos agragados"),
         guard(namedIn("vendas", "? IN (unidade1, unidade2)"),
               "Atenção, esta unidade não pode ser removida porque consta de vendas."),
         guard(namedIn("suspext", "? IN (unid1, unid2)"),
               "Atenção, esta unidade não pode ser removida porque consta de vendas suspensas."),
         guard(namedIn("consumo", "? IN (unid1, unid2)"),
               "Atenção, esta unidade não pode ser removida porque está numa venda em curso.")},
        mirror("Unidades", {kCode, kDescription}),
    };
    return t;
}

// The mirror writes the factor into both factor and factor2 of Iva. vendas guards both removal and
// a change of the factor, and produtos, through iva or ivacompra, also guards the change.
const MasterTable& CodeTables::iva()
{
    // A rate is identified by its percentage: code and factor are always the same number.
    static const MasterTable t = captioned(
        {
            QStringLiteral("iva"),
            {QStringLiteral("descricao"), QStringLiteral("factor")},
            QStringLiteral("factor"),
            QStringLiteral("Atenção, já existe um Iva com o mesmo factor."),
            QStringLiteral("factor"),
            {guard("SELECT COUNT(*) FROM vendas WHERE iva=?",
                   "Atenção, não pode remover este iva porque tem vendas agregadas")},
            mirror("Iva", {kCode,
                           kDescription,
                           {QStringLiteral("factor"), QStringLiteral("factor")},
                           {QStringLiteral("factor2"), QStringLiteral("factor")}}),
            {},
            // The factor is the key that sales lines and products name.
            keepCodeWhileUsed({guard("SELECT COUNT(*) FROM vendas WHERE iva=?",
                                     "Atenção, não pode alterar o factor deste iva porque tem vendas agregadas"),
                               guard("SELECT COUNT(*) FROM produtos WHERE ? IN (iva, ivacompra)",
                                     "Atenção, não pode alterar o factor deste iva porque tem produtos agregados")},
                              QStringLiteral("factor")),
        },
        {{QStringLiteral("factor"), QStringLiteral("Factor")}});
    return t;
}

// The familia check counts rows matching codigo=? AND codigo > 0, so 0 or a family that does not
// exist counts 0, the case whose message asks for a family to be chosen. A subfamily whose
// products appear in vendas is also guarded.
const MasterTable& CodeTables::subfamilias()
{
    static const MasterTable t = captioned(
        {
            QStringLiteral("subfamilias"),
            {QStringLiteral("descricao"), QStringLiteral("familia")},
            {},
            QStringLiteral("Atenção, já existe uma subfamília com o mesmo código."),
            {},
            {guard("SELECT COUNT(*) FROM vendas WHERE codigo IN (SELECT codigo FROM produtos WHERE subfamilia=?)",
                   "Atenção, esta subfamília tem produtos associados que já foram movimentados"),
             guard("SELECT COUNT(*) FROM produtos WHERE subfamilia=?",
                   "Atenção, esta subfamília não pode ser removida porque existem produtos agregados a esta "
                   "subfamília.")},
            std::nullopt,
            {{QStringLiteral("SELECT COUNT(*) FROM familias WHERE codigo=? AND codigo > 0"), QStringLiteral("familia"),
              QStringLiteral("Tem de escolher a família da subfamília.")}},
        },
        {{QStringLiteral("familia"), QStringLiteral("Família")}});
    return t;
}

// Payment types keep a picture in foto and have no mirror; removal is guarded by documentos naming
// the type.
const MasterTable& CodeTables::tipospagamento()
{
    static const MasterTable t = captioned(
        {
            QStringLiteral("tipospagamento"),
            {QStringLiteral("descricao"), QStringLiteral("foto")},
            {},
            {},
            {},
            {guard("SELECT COUNT(*) FROM documentos WHERE pagamento=?",
                   "Atenção, este tipo de pagamento não pode ser removido porque existem vendas agregadas")},
            std::nullopt,
        },
        {{QStringLiteral("foto"), QStringLiteral("Foto")}});
    return t;
}

// Colours and sizes share sizeOrColourGuards, each with its own column and product link table.
const MasterTable& CodeTables::cores()
{
    static const MasterTable t =
        captioned({QStringLiteral("cores"),
                   {QStringLiteral("descricao"), QStringLiteral("cor")},
                   {},
                   {},
                   {},
                   sizeOrColourGuards("cor", "produtos_cores", "Atenção, esta cor não pode ser removida porque ",
                                      "existem produtos com esta cor.", "existem produtos com stock nesta cor."),
                   std::nullopt},
                  {{QStringLiteral("cor"), QStringLiteral("Cor")}});
    return t;
}

// Sizes show only their description in the editor, so no captions are added.
const MasterTable& CodeTables::tamanhos()
{
    static const MasterTable t{
        QStringLiteral("tamanhos"),
        kDescriptionOnly,
        {},
        {},
        {},
        sizeOrColourGuards("tamanho", "produtos_tamanhos", "Atenção, este tamanho não pode ser removido porque ",
                           "existem produtos com este tamanho.", "existem produtos com stock neste tamanho."),
        std::nullopt};
    return t;
}

// Each `values` binds the row whole first: a member added to a row and not written there does not compile.

CodeDescriptionRow CodeDescriptionRow::read(const DbRow& r)
{
    return {r.toInt(QStringLiteral("codigo")), r.toString(QStringLiteral("descricao"))};
}

QVariantMap CodeDescriptionRow::values() const
{
    [[maybe_unused]] const auto& [c, d] = *this;
    return {{QStringLiteral("codigo"), codigo}, {QStringLiteral("descricao"), descricao}};
}

VatRow VatRow::read(const DbRow& r)
{
    const QVariant factor = r.value(QStringLiteral("factor"));
    // A null factor stays empty rather than becoming 0, and values() writes it back as null.
    return {r.toInt(QStringLiteral("codigo")), r.toString(QStringLiteral("descricao")),
            factor.isNull() ? std::nullopt : std::optional<int>(factor.toInt())};
}

QVariantMap VatRow::values() const
{
    [[maybe_unused]] const auto& [c, d, f] = *this;
    return {{QStringLiteral("codigo"), codigo},
            {QStringLiteral("descricao"), descricao},
            {QStringLiteral("factor"), factor ? QVariant(*factor) : QVariant()}};
}

SubfamilyRow SubfamilyRow::read(const DbRow& r)
{
    return {r.toInt(QStringLiteral("codigo")), r.toString(QStringLiteral("descricao")),
            r.toInt(QStringLiteral("familia"))};
}

QVariantMap SubfamilyRow::values() const
{
    [[maybe_unused]] const auto& [c, d, f] = *this;
    return {{QStringLiteral("codigo"), codigo},
            {QStringLiteral("descricao"), descricao},
            {QStringLiteral("familia"), familia}};
}

PaymentTypeRow PaymentTypeRow::read(const DbRow& r)
{
    return {r.toInt(QStringLiteral("codigo")), r.toString(QStringLiteral("descricao")),
            r.value(QStringLiteral("foto")).toByteArray()};
}

QVariantMap PaymentTypeRow::values() const
{
    [[maybe_unused]] const auto& [c, d, f] = *this;
    return {
        {QStringLiteral("codigo"), codigo}, {QStringLiteral("descricao"), descricao}, {QStringLiteral("foto"), foto}};
}

ColourRow ColourRow::read(const DbRow& r)
{
    // A colour never chosen shows white.
    const QVariant cor = r.value(QStringLiteral("cor"));
    // 0xFFFFFF has all three colour bytes full, which is white in this layout.
    return {r.toInt(QStringLiteral("codigo")), r.toString(QStringLiteral("descricao")),
            cor.isNull() ? 0xFFFFFF : cor.toInt()};
}

QVariantMap ColourRow::values() const
{
    [[maybe_unused]] const auto& [c, d, k] = *this;
    return {{QStringLiteral("codigo"), codigo}, {QStringLiteral("descricao"), descricao}, {QStringLiteral("cor"), cor}};
}

QList<QPair<int, QString>> CodeTables::familyChoices(const Db& db)
{
    QList<QPair<int, QString>> out;
    // Family 0 is left out, as the subfamily check also refuses it, and the list is sorted by
    // description.
    for (const QSqlRecord& r :
         db.rows(QStringLiteral("select codigo, descricao from familias where codigo > 0 order by descricao"))) {
        const DbRow row(r);
        out.append({row.toInt(QStringLiteral("codigo")), row.toString(QStringLiteral("descricao"))});
    }
    return out;
}

int WindowsColour(const QColor& c)
{
    // Red goes in the low byte, green in the next, blue in the third. Example: QColor(255, 128, 0)
    // gives 255 | 128<<8 = 0x0080FF.
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

QColor FromWindowsColour(int value)
{
    // The inverse of WindowsColour; the top byte is ignored, so 0x0080FF gives back (255, 128, 0).
    return QColor(value & 0xff, (value >> 8) & 0xff, (value >> 16) & 0xff);
}

QString WindowsColourText(int value)
{
    // The value is taken as unsigned, zero-padded to eight hex digits and uppercased after the
    // prefix: 0x0080FF gives "0x000080FF", and -1 gives "0xFFFFFFFF".
    return QStringLiteral("0x") + QStringLiteral("%1").arg(uint(value), 8, 16, QLatin1Char('0')).toUpper();
}
