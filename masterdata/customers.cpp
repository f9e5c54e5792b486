/*
 * Keeps the customer file: one static MasterTable describes how clientes is written, removed,
 * checked on its code and copied into the invoicing table, and the row type reads and writes the
 * editor's columns against it. listQuery and NextCode keep the reserved codes 0 and 1 out of the
 * list and out of new codes. MoveDebt changes a debt inside the caller's transaction. It refuses
 * when the code no longer names the customer the window showed, using GoneRefusal and
 * CodeTakenRefusal for the texts.
 */
#include "masterdata/customers.h"

#include "app/dbrow.h"
#include "masterdata/sqlvalues.h"
#include "masterdata/suppliers.h"

#include <QSqlRecord>

namespace {
// A pair that uses the same column name on both sides of the invoicing copy's mapping.
QPair<QString, QString> same(const char* name)
{
    return {QString::fromLatin1(name), QString::fromLatin1(name)};
}
} // namespace

QString Customers::listQuery(const QString& order)
{
    // The debt is taken as 0 when NULL and shown with two decimals and a comma, for example 1234.5
    // becomes "1234,50". `order` is appended unchanged after "order by".
    return QStringLiteral("select *, replace(to_char(coalesce(valordivida, 0), 'FM999999990.00'), '.', ',') as divida "
                          "from clientes where codigo > 1 order by ") +
           order;
}

const MasterTable& Customers::table()
{
    // Built once, on the first call. Removal is refused while the debt is not 0 or while documents
    // name the customer. The invoicing copy takes codpostal and telefone under other names and
    // sets valormov and valordivida to 0. The code check's query yields 1 only for codes above 1,
    // so code 1 gives 0 and is refused. A code change is refused while documents or viaturas refer
    // to it.
    static const MasterTable t{
        QStringLiteral("clientes"),
        {QStringLiteral("nome"), QStringLiteral("morada"), QStringLiteral("codpostal"), QStringLiteral("codpostal1"),
         QStringLiteral("localidade"), QStringLiteral("contribuinte"), QStringLiteral("telefone"),
         QStringLiteral("fax"), QStringLiteral("telemovel"), QStringLiteral("email"), QStringLiteral("web"),
         QStringLiteral("datacriacao"), QStringLiteral("obs")},
        QStringLiteral("codigo"),
        QStringLiteral("Atenção, já existe um cliente com o mesmo código."),
        QStringLiteral("codigo"),
        {{QStringLiteral("SELECT COUNT(*) FROM clientes WHERE codigo=? AND valordivida <> 0"),
          QStringLiteral("Atenção, este cliente tem dívidas. Não se podem remover clientes com dívidas.")},
         {QStringLiteral("SELECT COUNT(*) FROM documentos WHERE cliente=?"),
          QStringLiteral("Atenção, não se podem remover clientes ao qual já foram feitas vendas")}},
        InvoicingMirror{QStringLiteral("Clientes"),
                        {same("codigo"),
                         same("nome"),
                         same("morada"),
                         {QStringLiteral("codpostal"), QStringLiteral("codpostalfact")},
                         same("localidade"),
                         same("contribuinte"),
                         {QStringLiteral("telefone1"), QStringLiteral("telefone")},
                         same("fax"),
                         same("telemovel"),
                         same("email"),
                         same("web"),
                         same("datacriacao"),
                         same("obs")},
                        {{QStringLiteral("valormov"), 0}, {QStringLiteral("valordivida"), 0}}},
        {{QStringLiteral("SELECT CASE WHEN CAST(? AS INTEGER) > 1 THEN 1 ELSE 0 END"), QStringLiteral("codigo"),
          QStringLiteral("Os códigos 0 e 1 estão reservados: escolha um código a partir de 2.")}},
        keepCodeWhileUsed({{QStringLiteral("SELECT COUNT(*) FROM documentos WHERE cliente=?"),
                            QStringLiteral("Atenção, não se pode alterar o código de um cliente ao qual já foram "
                                           "feitos documentos.")},
                           {QStringLiteral("SELECT COUNT(*) FROM viaturas WHERE cliente=?"),
                            QStringLiteral("Atenção, não se pode alterar o código de um cliente com viaturas.")}},
                          QStringLiteral("codigo")),
        QStringLiteral("nome"),
        {},
        Suppliers::ContactCaptions({{QStringLiteral("obs"), QStringLiteral("Observações")}}),
    };
    return t;
}

CustomerRow CustomerRow::read(const DbRow& r)
{
    // The values follow CustomerRow's member order, so a reordered or inserted member shifts every
    // later one.
    return {r.toInt(QStringLiteral("codigo")),          r.toString(QStringLiteral("nome")),
            r.toString(QStringLiteral("morada")),       r.toString(QStringLiteral("codpostal")),
            r.toString(QStringLiteral("codpostal1")),   r.toString(QStringLiteral("localidade")),
            r.toString(QStringLiteral("contribuinte")), r.toString(QStringLiteral("telefone")),
            r.toString(QStringLiteral("fax")),          r.toString(QStringLiteral("telemovel")),
            r.toString(QStringLiteral("email")),        r.toString(QStringLiteral("web")),
            r.toDate(QStringLiteral("datacriacao")),    r.toString(QStringLiteral("obs")),
            r.toMoney(QStringLiteral("valormov")),      r.toMoney(QStringLiteral("valordivida"))};
}

QVariantMap CustomerRow::values() const
{
    // Bound whole: a member added to the row and not written below does not compile. The debt stays out.
    [[maybe_unused]] const auto& [c, n, m, p1, p2, l, nif, t, f, tm, e, w, d, o, mov, div] = *this;
    QVariantMap v{{QStringLiteral("codigo"), codigo},
                  {QStringLiteral("nome"), nome},
                  {QStringLiteral("morada"), morada},
                  {QStringLiteral("codpostal"), codpostal},
                  {QStringLiteral("codpostal1"), codpostal1},
                  {QStringLiteral("localidade"), localidade},
                  {QStringLiteral("contribuinte"), contribuinte},
                  {QStringLiteral("telefone"), telefone},
                  {QStringLiteral("fax"), fax},
                  {QStringLiteral("telemovel"), telemovel},
                  {QStringLiteral("email"), email},
                  {QStringLiteral("web"), web},
                  {QStringLiteral("datacriacao"), dateVar(datacriacao)},
                  {QStringLiteral("obs"), obs}};
    // Added after the map is built, so codpostalfact joins the two postcode parts written above.
    Customers::AddInvoicingPostcode(v);
    return v;
}

int Customers::NextCode(const Db& db)
{
    // For example, a highest code of 1 (only the reserved rows) gives 2, and a highest code of 57
    // gives 58.
    return std::max(nextMasterCode(db, table()), FirstCode);
}

void Customers::AddInvoicingPostcode(QVariantMap& values)
{
    // Absent keys read as empty text, so two empty parts still give "-". For example, "4000" and
    // "123" give "4000-123".
    const QString joined = values.value(QStringLiteral("codpostal")).toString() + QLatin1Char('-') +
                           values.value(QStringLiteral("codpostal1")).toString();
    values.insert(QStringLiteral("codpostalfact"), joined);
}

void Customers::MoveDebt(const Db& db, int code, Money amount, const QString& notDone,
                         const std::optional<Shown>& shown)
{
    // RETURNING gives the row as updated, in the same statement that locks it. No matching code
    // gives an empty list. COALESCE starts a NULL debt at 0.
    const QList<QSqlRecord> moved =
        db.rows(QStringLiteral("UPDATE clientes SET valordivida = COALESCE(valordivida, 0) + ? WHERE codigo = ? "
                               "RETURNING nome, contribuinte"),
                {amount.toVariant(), code});
    if (moved.isEmpty())
        throw DbError(GoneRefusal(code, shown ? shown->nome : QString()) + notDone);
    // Without `shown`, an existing row is enough.
    if (!shown)
        return;
    const DbRow now(moved.first());
    const QString nome = now.toString(QStringLiteral("nome"));
    // An empty stored tax number cannot vouch for the customer. For example, "Ana" shown against a
    // stored "Ana Silva" passes only if both hold the same non-empty tax number, compared trimmed.
    const QString contribuinte = now.toString(QStringLiteral("contribuinte")).trimmed();
    if (nome != shown->nome && (contribuinte.isEmpty() || contribuinte != shown->contribuinte.trimmed()))
        throw DbError(CodeTakenRefusal(shown->nome, code, nome) + notDone);
}

QString Customers::GoneRefusal(int code, const QString& nome)
{
    // For example, "7", or "7 (Ana)" when a name was shown.
    const QString who = nome.isEmpty() ? QString::number(code) : QStringLiteral("%1 (%2)").arg(code).arg(nome);
    return QStringLiteral("O cliente %1 já não existe: foi removido ou mudou de código entretanto.").arg(who);
}
