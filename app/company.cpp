#include "app/company.h"

#include "app/db.h"
#include "app/dbrow.h"
#include "app/settings.h"

CompanyData LoadCompany(const Db& db)
{
    CompanyData c;
    const QList<QSqlRecord> rows =
        db.rows(QStringLiteral("SELECT designacao, morada, codpostal, localidade, actividade, capsocial, "
                               "telefone, fax, contribuinte, email, web FROM empresa LIMIT 1"));
    if (rows.isEmpty())
        return c;
    const DbRow r(rows.first());
    c.designacao = r.toString(QStringLiteral("designacao"));
    c.morada = r.toString(QStringLiteral("morada"));
    c.codpostal = r.toString(QStringLiteral("codpostal"));
    c.localidade = r.toString(QStringLiteral("localidade"));
    c.actividade = r.toString(QStringLiteral("actividade"));
    c.capsocial = r.toMoney(QStringLiteral("capsocial"));
    c.telefone = r.toString(QStringLiteral("telefone"));
    c.fax = r.toString(QStringLiteral("fax"));
    c.contribuinte = r.toString(QStringLiteral("contribuinte"));
    c.email = r.toString(QStringLiteral("email"));
    c.web = r.toString(QStringLiteral("web"));
    return c;
}

void SaveCompany(const Db& db, const CompanyData& c)
{
    const QVariantList values{c.designacao, c.morada, c.codpostal,    c.localidade, c.actividade, c.capsocial.toSql(),
                              c.telefone,   c.fax,    c.contribuinte, c.email,      c.web};
    Transaction t(db);
    // Two workstations saving an empty table at once must still leave one row.
    db.exec(QStringLiteral("LOCK TABLE empresa IN SHARE ROW EXCLUSIVE MODE"));
    const int changed = db.exec(QStringLiteral("UPDATE empresa SET designacao = ?, morada = ?, codpostal = ?, "
                                               "localidade = ?, actividade = ?, capsocial = ?, telefone = ?, fax = ?, "
                                               "contribuinte = ?, email = ?, web = ?"),
                                values);
    if (changed == 0)
        db.exec(QStringLiteral("INSERT INTO empresa (designacao, morada, codpostal, localidade, actividade, capsocial, "
                               "telefone, fax, contribuinte, email, web) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                values);
    t.commit();
    settings().CompanyName = c.designacao;
    settings().CompanyTaxNo = c.contribuinte;
}
