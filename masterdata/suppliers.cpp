/*
 * Defines the supplier master table, converts a supplier row to and from the editor, joins and
 * splits the postal code, and searches suppliers. `table` builds one static description that every
 * caller shares. It holds the columns, the duplicate-code and removal messages, and the mirror
 * into the invoicing table Fornecedores. It also holds the captions and the queries whose highest
 * codes a new supplier must not reuse. `SupplierRow::values` adds the joined postal code under
 * `JoinedPostcodeKey`, and the mirror's codpostal entry reads it from there. `Search` reads every
 * code and name and filters them in memory.
 */
#include "masterdata/suppliers.h"

#include "app/dbrow.h"
#include "app/text.h"
#include "masterdata/sqlvalues.h"

namespace {
// One mirror pair whose invoicing column has the same name as the saved-value key it copies. In
// the other pairs the first name is the invoicing column and the second is the key.
QPair<QString, QString> same(const char* column)
{
    return {QString::fromLatin1(column), QString::fromLatin1(column)};
}
} // namespace

const MasterTable& Suppliers::table()
{
    // Built once on the first call and returned by reference afterwards. Its members are
    // positional, so their order must follow MasterTable's. Removal is refused while any product
    // names the supplier. The mirror fills designacao from nome, telefone1 from telefone, and
    // codpostal from the joined postal code.
    static const MasterTable t{
        QStringLiteral("fornecedores"),
        {QStringLiteral("nome"), QStringLiteral("morada"), QStringLiteral("codpostal"), QStringLiteral("codpostal1"),
         QStringLiteral("localidade"), QStringLiteral("telefone"), QStringLiteral("fax"), QStringLiteral("telemovel"),
         QStringLiteral("email"), QStringLiteral("web"), QStringLiteral("datacriacao"), QStringLiteral("ivaincluido"),
         QStringLiteral("contribuinte")},
        {},
        QStringLiteral("Atenção, já existe um fornecedor com o mesmo código."),
        QStringLiteral("nome"),
        {{QStringLiteral("SELECT COUNT(*) FROM produtos WHERE fornecedor=?"),
          QStringLiteral("Atenção, este fornecedor não pode ser removido porque existem produtos agregados a este "
                         "mesmo fornecedor")}},
        InvoicingMirror{QStringLiteral("Fornecedores"),
                        {same("codigo"),
                         {QStringLiteral("designacao"), QStringLiteral("nome")},
                         same("morada"),
                         {QStringLiteral("codpostal"), JoinedPostcodeKey},
                         same("localidade"),
                         {QStringLiteral("telefone1"), QStringLiteral("telefone")},
                         same("fax"),
                         same("telemovel"),
                         same("email"),
                         same("web"),
                         same("datacriacao"),
                         same("ivaincluido"),
                         same("contribuinte")},
                        {}},
        {},
        {},
        QStringLiteral("nome"),
        {},
        ContactCaptions({{QStringLiteral("ivaincluido"), QStringLiteral("IVA")}}),
        {},
        // A supplier named only by purchases and notes may go; they keep its code, which no new supplier takes.
        {QStringLiteral("SELECT MAX(cliente) FROM CF"), QStringLiteral("SELECT MAX(cliente) FROM \"CF Anuladas\""),
         QStringLiteral("SELECT MAX(fornecedor) FROM guiasforn"),
         QStringLiteral("SELECT MAX(fornecedor) FROM guiasdev")},
    };
    return t;
}

// Both postal code parts share the caption "Cód. Postal". Entries in `more` are inserted last, so
// a key that is already present takes the caption from `more`.
QMap<QString, QString> Suppliers::ContactCaptions(const QMap<QString, QString>& more)
{
    QMap<QString, QString> captions{{QStringLiteral("nome"), QStringLiteral("Nome")},
                                    {QStringLiteral("morada"), QStringLiteral("Morada")},
                                    {QStringLiteral("codpostal"), QStringLiteral("Cód. Postal")},
                                    {QStringLiteral("codpostal1"), QStringLiteral("Cód. Postal")},
                                    {QStringLiteral("localidade"), QStringLiteral("Localidade")},
                                    {QStringLiteral("contribuinte"), QStringLiteral("Contribuinte")},
                                    {QStringLiteral("telefone"), QStringLiteral("Telefone")},
                                    {QStringLiteral("fax"), QStringLiteral("Fax")},
                                    {QStringLiteral("telemovel"), QStringLiteral("Telemóvel")},
                                    {QStringLiteral("email"), QStringLiteral("Email")},
                                    {QStringLiteral("web"), QStringLiteral("Web")},
                                    {QStringLiteral("datacriacao"), QStringLiteral("Data Criação")}};
    captions.insert(more);
    return captions;
}

// The values are listed in SupplierRow's member order because they initialise the aggregate by
// position. A reordered member would take another column's value.
SupplierRow SupplierRow::read(const DbRow& r)
{
    return {r.toInt(QStringLiteral("codigo")),        r.toString(QStringLiteral("nome")),
            r.toString(QStringLiteral("morada")),     r.toString(QStringLiteral("codpostal")),
            r.toString(QStringLiteral("codpostal1")), r.toString(QStringLiteral("localidade")),
            r.toString(QStringLiteral("telefone")),   r.toString(QStringLiteral("fax")),
            r.toString(QStringLiteral("telemovel")),  r.toString(QStringLiteral("email")),
            r.toString(QStringLiteral("web")),        r.toDate(QStringLiteral("datacriacao")),
            r.toBool(QStringLiteral("ivaincluido")),  r.toString(QStringLiteral("contribuinte"))};
}

QVariantMap SupplierRow::values() const
{
    // Bound whole: a member added to the row and not written below does not compile.
    [[maybe_unused]] const auto& [c, n, m, p1, p2, l, t, f, tm, e, w, d, i, nif] = *this;
    // The last entry is not a fornecedores column. It is the joined postal code for the invoicing
    // mirror: codpostal "4000" and codpostal1 "322" give "4000-322". An empty datacriacao goes
    // through dateVar, and ivaincluido is written as 1 or 0.
    return {{QStringLiteral("codigo"), codigo},
            {QStringLiteral("nome"), nome},
            {QStringLiteral("morada"), morada},
            {QStringLiteral("codpostal"), codpostal},
            {QStringLiteral("codpostal1"), codpostal1},
            {QStringLiteral("localidade"), localidade},
            {QStringLiteral("telefone"), telefone},
            {QStringLiteral("fax"), fax},
            {QStringLiteral("telemovel"), telemovel},
            {QStringLiteral("email"), email},
            {QStringLiteral("web"), web},
            {QStringLiteral("datacriacao"), dateVar(datacriacao)},
            {QStringLiteral("ivaincluido"), ivaincluido ? 1 : 0},
            {QStringLiteral("contribuinte"), contribuinte},
            {Suppliers::JoinedPostcodeKey, Suppliers::JoinPostcode(codpostal, codpostal1)}};
}

// No check is made on the parts, so two empty parts give "-", which SplitPostcode turns back into
// two empty strings.
QString Suppliers::JoinPostcode(const QString& first, const QString& second)
{
    return first + QLatin1Char('-') + second;
}

QPair<QString, QString> Suppliers::SplitPostcode(const QString& joined)
{
    // Only the first dash splits, so "4000-322-1" gives "4000" and "322-1". Both parts are
    // trimmed, so " 4000 - 322" gives "4000" and "322".
    const qsizetype dash = joined.indexOf(QLatin1Char('-'));
    if (dash < 0)
        return {joined.trimmed(), QString()};
    return {joined.left(dash).trimmed(), joined.mid(dash + 1).trimmed()};
}

QList<Suppliers::Found> Suppliers::Search(const Db& db, const QString& pattern)
{
    QList<Found> out;
    // Every supplier is read in code order and tested in memory, first on the name, then on the
    // code written in digits. A pattern "12" matches code 120 even when no name contains it.
    for (const QSqlRecord& rec : db.rows(QStringLiteral("SELECT codigo, nome FROM fornecedores ORDER BY codigo"))) {
        const DbRow r(rec);
        const int code = r.toInt(QStringLiteral("codigo"));
        const QString name = r.toString(QStringLiteral("nome"));
        if (ContainsIgnoreAccents(pattern, name) || ContainsIgnoreAccents(pattern, QString::number(code)))
            out << Found{code, name};
    }
    return out;
}
