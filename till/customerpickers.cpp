#include "till/customerpickers.h"
#include "masterdata/customers.h"

#include "app/text.h"

#include <QSqlRecord>

namespace CustomerPickers {

namespace {

Customer customerFromRecord(const QSqlRecord& r)
{
    Customer c;
    c.codigo = r.value(0).toInt();
    c.nome = r.value(1).toString();
    c.contribuinte = r.value(2).toString();
    c.morada = r.value(3).toString();
    c.codpostal = r.value(4).toString();
    c.localidade = r.value(5).toString();
    return c;
}

const QString CustomerColumns =
    QStringLiteral("SELECT codigo, nome, contribuinte, morada, codpostal, localidade FROM clientes");

} // namespace

QString Customer::address() const
{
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
    for (const QSqlRecord& r : db.rows(CustomerColumns + QStringLiteral(" WHERE codigo > 1"))) {
        const Customer c = customerFromRecord(r);
        if (pattern.isEmpty() || SearchPattern(c.nome).contains(pattern) || c.contribuinte.contains(pattern))
            taken << c;
    }
    Transaction t(db);
    db.exec(QStringLiteral("DELETE FROM srxclientes WHERE sessao = ?"), {session});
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
    QSqlQuery q = db.query(
        QStringLiteral("SELECT codigo, nome, contribuinte FROM srxclientes WHERE sessao = ? ORDER BY nome, codigo"),
        {session});
    while (q.next())
        out << Listed{q.value(0).toInt(), q.value(1).toString(), q.value(2).toString()};
    return out;
}

void ClearSearch(const Db& db, int session)
{
    db.exec(QStringLiteral("DELETE FROM srxclientes WHERE sessao = ?"), {session});
}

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
    QList<QSqlRecord> rows = db.rows(
        QStringLiteral("SELECT codigo, nome, morada FROM clientes WHERE contribuinte = ? ORDER BY codigo LIMIT 1"),
        {taxNumber});
    if (!rows.isEmpty()) {
        m.code = rows.first().value(0).toInt();
        m.nome = rows.first().value(1).toString();
        m.morada = rows.first().value(2).toString();
        return m;
    }
    rows = db.rows(QStringLiteral("SELECT numero, nome, morada FROM documentos WHERE contribuinte = ? "
                                  "ORDER BY numero DESC LIMIT 1"),
                   {taxNumber});
    if (!rows.isEmpty()) {
        m.nome = rows.first().value(1).toString();
        m.morada = rows.first().value(2).toString();
    }
    return m;
}

QString Notes(const Db& db, int code)
{
    return db.scalar(QStringLiteral("SELECT obs FROM clientes WHERE codigo = ?"), {code}).toString();
}

int NextCustomerCode(const Db& db)
{
    return Customers::NextCode(db);
}

} // namespace CustomerPickers
