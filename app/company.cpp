/*
 * Reads and saves the shop's single empresa row. LoadCompany fills a CompanyData from the first
 * row. values flattens one into the column order that companyRow declares, and SaveSharedRow uses
 * that order to compare and write the three snapshots. SaveCompany runs this inside a transaction
 * and, only after commit, copies the saved name and tax number into the settings.
 */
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
    // An empty table gives a CompanyData with default fields, not an error.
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

namespace {

QVariantList values(const CompanyData& c)
{
    // The order must match companyRow's columns one to one, since the saved row is read back by
    // position. capsocial goes in as its SQL value.
    return {c.designacao, c.morada, c.codpostal,    c.localidade, c.actividade, c.capsocial.toSql(),
            c.telefone,   c.fax,    c.contribuinte, c.email,      c.web};
}

const SharedRow& companyRow()
{
    static const SharedRow row{QStringLiteral("empresa"),
                               {QStringLiteral("designacao"), QStringLiteral("morada"), QStringLiteral("codpostal"),
                                QStringLiteral("localidade"), QStringLiteral("actividade"), QStringLiteral("capsocial"),
                                QStringLiteral("telefone"), QStringLiteral("fax"), QStringLiteral("contribuinte"),
                                QStringLiteral("email"), QStringLiteral("web")},
                               {QStringLiteral("Designação"), QStringLiteral("Morada"), QStringLiteral("Código Postal"),
                                QStringLiteral("Localidade"), QStringLiteral("Actividade"),
                                QStringLiteral("Capital Social"), QStringLiteral("Telefone"), QStringLiteral("Fax"),
                                QStringLiteral("Contribuinte"), QStringLiteral("Email"), QStringLiteral("Web")},
                               [](const Db& db) -> std::optional<QVariantList> {
                                   // With no row, this yields std::nullopt rather than a list of
                                   // empty fields, so an empty table stays distinct from a row of
                                   // blanks.
                                   if (!db.scalar(QStringLiteral("SELECT 1 FROM empresa LIMIT 1")).isValid())
                                       return std::nullopt;
                                   return values(LoadCompany(db));
                               }};
    return row;
}

} // namespace

SharedRowSaved SaveCompany(const Db& db, const CompanyData& loaded, const CompanyData& shown,
                           const CompanyData& confirmed)
{
    Transaction t(db);
    const SharedRowSaved saved = SaveSharedRow(db, companyRow(), values(loaded), values(shown), values(confirmed));
    // A refused save returns before commit, and the settings are left as they were.
    if (!saved)
        return saved;
    t.commit();
    // Positions are looked up by name, so the settings follow the saved row's layout. In the list
    // above, designacao is at 0 and contribuinte at 8.
    const int name = int(companyRow().columns.indexOf(QStringLiteral("designacao")));
    const int taxNo = int(companyRow().columns.indexOf(QStringLiteral("contribuinte")));
    settings().CompanyName = saved.row.value(name).toString();
    settings().CompanyTaxNo = saved.row.value(taxNo).toString();
    return saved;
}
