#include "app/company.h"

#include "app/db.h"
#include "app/settings.h"

CompanyData LoadCompany(const Db& db)
{
    CompanyData c;
    QSqlQuery q = db.query(QStringLiteral("SELECT designacao, morada, codpostal, localidade, actividade, capsocial, "
                                          "telefone, fax, contribuinte, email, web FROM empresa LIMIT 1"));
    if (!q.next())
        return c;
    c.designacao = q.value(0).toString();
    c.morada = q.value(1).toString();
    c.codpostal = q.value(2).toString();
    c.localidade = q.value(3).toString();
    c.actividade = q.value(4).toString();
    c.capsocial = Money::fromSql(q.value(5));
    c.telefone = q.value(6).toString();
    c.fax = q.value(7).toString();
    c.contribuinte = q.value(8).toString();
    c.email = q.value(9).toString();
    c.web = q.value(10).toString();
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
