/*
 * Reads clientes for the till's customer pickers and keeps each picker session's search results as
 * rows of srxclientes. Search filters the customers in memory and rewrites the session's rows.
 * ListedCustomers then reads those rows back by name, and ClearSearch drops them. Read,
 * LookupTaxNumber and Notes answer single customers directly from clientes or documentos.
 */
#include "till/customerpickers.h"
#include "masterdata/customers.h"

#include "app/dbrow.h"
#include "app/text.h"

namespace CustomerPickers {

namespace {

Customer customerFromRecord(const QSqlRecord& r)
{
    const DbRow row(r);
    Customer c;
    c.codigo = row.toInt(QStringLiteral("codigo"));
    c.nome = row.toString(QStringLiteral("nome"));
    c.contribuinte = row.toString(QStringLiteral("contribuinte"));
    c.morada = row.toString(QStringLiteral("morada"));
    c.codpostal = row.toString(QStringLiteral("codpostal"));
    c.localidade = row.toString(QStringLiteral("localidade"));
    return c;
}

// Shared by Search and Read, so both fill Customer through customerFromRecord from the same
// columns.
const QString CustomerColumns =
    QStringLiteral("SELECT codigo, nome, contribuinte, morada, codpostal, localidade FROM clientes");

} // namespace

QString Customer::address() const
{
    // When all three parts are empty, only a line break and a space remain, and trimmed() removes
    // them, giving an empty address.
    return QString(morada + QStringLiteral("\r\n") + codpostal + u' ' + localidade).trimmed();
}

QString SearchPattern(const QString& text)
{
    // Accented small letters are upper-cased too, so "jose" finds "José".
    return FoldAccents(text.toUpper());
}

void Search(const Db& db, int session, const QString& text)
{
    const QString pattern = SearchPattern(text);
    QList<Customer> taken;
    // Every customer above code 1 is fetched and filtered here rather than in SQL, so the name can
    // be folded the same way as the pattern. The tax number is matched as stored against the
    // upper-cased pattern.
    for (const QSqlRecord& r : db.rows(CustomerColumns + QStringLiteral(" WHERE codigo > 1"))) {
        const Customer c = customerFromRecord(r);
        if (pattern.isEmpty() || SearchPattern(c.nome).contains(pattern) || c.contribuinte.contains(pattern))
            taken << c;
    }
    const WorkRowsWrite workRows;
    Transaction t(db);
    // The session's previous results are removed first, so repeated searches do not pile up
    // duplicate rows.
    db.exec(QStringLiteral("DELETE FROM srxclientes WHERE sessao = ?"), {session});
    // Inserted in batches of at most 1000 rows of four parameters each. For example, 2500 matches
    // make three statements of 1000, 1000 and 500 rows.
    for (qsizetype from = 0; from < taken.size(); from += 1000) {
        const qsizetype n = qMin<qsizetype>(1000, taken.size() - from);
        QStringList rows;
        QVariantList params;
        for (qsizetype i = 0; i < n; ++i) {
            const Customer& c = taken[from + i];
            rows << QStringLiteral("(?, ?, ?, ?)");
            params << session << c.codigo << c.nome << c.contribuinte;
        }
        db.exec(QStringLiteral("INSERT INTO srxclientes (sessao, codigo, nome, contribuinte) VALUES ") +
                    rows.join(QStringLiteral(", ")),
                params);
    }
    t.commit();
}

QList<Listed> ListedCustomers(const Db& db, int session)
{
    QList<Listed> out;
    for (const QSqlRecord& r :
         db.rows(QStringLiteral(
                     "SELECT codigo, nome, contribuinte FROM srxclientes WHERE sessao = ? ORDER BY nome, codigo"),
                 {session})) {
        const DbRow row(r);
        out << Listed{row.toInt(QStringLiteral("codigo")), row.toString(QStringLiteral("nome")),
                      row.toString(QStringLiteral("contribuinte"))};
    }
    return out;
}

void ClearSearch(const Db& db, int session)
{
    const WorkRowsWrite workRows;
    db.exec(QStringLiteral("DELETE FROM srxclientes WHERE sessao = ?"), {session});
}

// Returns nothing when no row has that code. Codes 0 and 1 are queried like any other.
std::optional<Customer> Read(const Db& db, int code)
{
    const QList<QSqlRecord> rows = db.rows(CustomerColumns + QStringLiteral(" WHERE codigo = ?"), {code});
    if (rows.isEmpty())
        return std::nullopt;
    return customerFromRecord(rows.first());
}

TaxNumberMatch LookupTaxNumber(const Db& db, const QString& taxNumber)
{
    TaxNumberMatch m;
    // A customer's own row wins. ORDER BY codigo picks the lowest code when several customers
    // share the tax number.
    QList<QSqlRecord> rows = db.rows(
        QStringLiteral("SELECT codigo, nome, morada FROM clientes WHERE contribuinte = ? ORDER BY codigo LIMIT 1"),
        {taxNumber});
    if (!rows.isEmpty()) {
        const DbRow row(rows.first());
        m.code = row.toInt(QStringLiteral("codigo"));
        m.nome = row.toString(QStringLiteral("nome"));
        m.morada = row.toString(QStringLiteral("morada"));
        return m;
    }
    // Otherwise the document with the highest numero supplies the name and address while code
    // stays 0. With neither match, every field stays empty.
    rows = db.rows(QStringLiteral("SELECT numero, nome, morada FROM documentos WHERE contribuinte = ? "
                                  "ORDER BY numero DESC LIMIT 1"),
                   {taxNumber});
    if (!rows.isEmpty()) {
        const DbRow row(rows.first());
        m.nome = row.toString(QStringLiteral("nome"));
        m.morada = row.toString(QStringLiteral("morada"));
    }
    return m;
}

QString Notes(const Db& db, int code)
{
    // A missing customer gives an invalid QVariant, whose toString is empty.
    return db.scalar(QStringLiteral("SELECT obs FROM clientes WHERE codigo = ?"), {code}).toString();
}

int NextCustomerCode(const Db& db)
{
    return Customers::NextCode(db);
}

} // namespace CustomerPickers
