/*
 * Reads the data behind the employee reports: names and code ranges for the dialogs, and products,
 * documents and totals per employee. It also reads sales for commissions, time-clock marks and
 * monthly sales totals, and prints the commission ticket. Most queries leave out receipts ('RC')
 * and cancelled documents. Where totals must add up, the rows pass through summaryInCents.
 */
#include "backoffice/employeelistings.h"

#include "app/constants.h"
#include "app/dbrow.h"
#include "app/devices/document.h"
#include "app/settings.h"
#include "backoffice/salelistings.h"

std::optional<QString> employeeName(const Db& db, int code)
{
    // A row without a name gives an empty string; only a missing row gives no value.
    const QVariant v = db.scalar(QStringLiteral("SELECT COALESCE(nome, '') FROM empregados WHERE codigo = ?"), {code});
    return v.isValid() ? std::optional<QString>(v.toString()) : std::nullopt;
}

std::optional<QString> customerName(const Db& db, int code)
{
    const QVariant v = db.scalar(QStringLiteral("SELECT COALESCE(nome, '') FROM clientes WHERE codigo = ?"), {code});
    return v.isValid() ? std::optional<QString>(v.toString()) : std::nullopt;
}

// Any table other than "clientes" reads the employees. Customers start above code 1, so codes 0
// and 1 never bound the range.
std::optional<std::pair<int, int>> codeRange(const Db& db, const QString& table)
{
    const QList<QSqlRecord> rows = db.rows(
        table == u"clientes"
            ? QStringLiteral("SELECT MIN(codigo) AS primeiro, MAX(codigo) AS ultimo FROM clientes WHERE codigo > 1")
            : QStringLiteral("SELECT MIN(codigo) AS primeiro, MAX(codigo) AS ultimo FROM empregados"));
    if (rows.isEmpty())
        return std::nullopt;
    const DbRow r(rows.first());
    // MIN on no rows still returns one row, with NULL, so the NULL check is what detects an empty
    // table.
    if (r.value(QStringLiteral("primeiro")).isNull())
        return std::nullopt;
    return std::pair{r.toInt(QStringLiteral("primeiro")), r.toInt(QStringLiteral("ultimo"))};
}

ReportRows employeeProducts(const Db& db, QDate from, QDate to, int empFrom, int empTo)
{
    // The filter is on the document's employee (d.emp), but the grouping is by each line's
    // employee (v.empid). The description is that of the product's first line by id.
    return summaryInCents(
        ReportRows::fromQuery(
            db,
            QStringLiteral("SELECT v.empid AS codigo, COALESCE(MAX(e.nome), '') AS nome, v.codigo AS produto, "
                           "(ARRAY_AGG(v.descricao ORDER BY v.id))[1] AS descricao, SUM(v.qtd) AS qtd, "
                           "SUM(v.total) AS total FROM vendas v "
                           "INNER JOIN documentos d ON v.numero = d.numero AND v.doc = d.doc "
                           "LEFT JOIN empregados e ON e.codigo = v.empid "
                           "WHERE d.data >= ? AND d.data <= ? AND d.emp >= ? AND d.emp <= ? AND d.anulado = 0 "
                           "AND d.doc <> 'RC' GROUP BY v.empid, v.codigo ORDER BY nome, codigo, total DESC, produto"),
            {from, to, empFrom, empTo}),
        QStringLiteral("total"));
}

ReportQuery employeeDocumentsQuery(const Db& db, QDate from, QDate to, int empFrom, int empTo)
{
    // Carries the connection name with the SQL and parameters, so the query can be run later on
    // the same database. Totals are rounded to 2 decimals in SQL.
    return ReportQuery{
        db.connectionName(),
        QStringLiteral("SELECT d.emp AS codigo, COALESCE(e.nome, '') AS nome, d.doc, d.numero, "
                       "ROUND(d.total, 2) AS total, "
                       "d.datahora AS data FROM documentos d LEFT JOIN empregados e ON e.codigo = d.emp "
                       "WHERE d.anulado = 0 AND d.data >= ? AND d.data <= ? AND d.emp >= ? AND d.emp <= ? "
                       "AND d.doc <> 'RC' ORDER BY nome, codigo, data, d.doc, d.numero"),
        {from, to, empFrom, empTo}};
}

ReportRows employeeDocuments(const Db& db, QDate from, QDate to, int empFrom, int empTo)
{
    return ReportRows::fromQuery(employeeDocumentsQuery(db, from, to, empFrom, empTo));
}

ReportRows employeeTotals(const Db& db, std::optional<std::pair<QDate, QDate>> dates,
                          std::optional<std::pair<int, int>> employees)
{
    QString where;
    QVariantList params;
    // The base WHERE already holds a condition, so each optional range is appended with AND, and
    // its parameters are pushed in placeholder order.
    if (dates) {
        where += QStringLiteral(" AND d.data >= ? AND d.data <= ?");
        params << dates->first << dates->second;
    }
    if (employees) {
        where += QStringLiteral(" AND d.emp >= ? AND d.emp <= ?");
        params << employees->first << employees->second;
    }
    return summaryInCents(
        ReportRows::fromQuery(db,
                              QStringLiteral("SELECT d.emp AS codigo, COALESCE(MAX(e.nome), '') AS nome, "
                                             "SUM(d.total) AS total FROM documentos d "
                                             "LEFT JOIN empregados e ON e.codigo = d.emp "
                                             "WHERE d.anulado = 0 AND d.doc <> 'RC'") +
                                  where + QStringLiteral(" GROUP BY d.emp ORDER BY nome, codigo"),
                              params),
        QStringLiteral("total"));
}

Commission employeeCommission(const Db& db, int employee, QDate from, QDate to, int percent)
{
    // Sums valor over the employee's lines on documents that are not cancelled; receipts are not
    // filtered out here.
    const QVariant s = db.scalar(QStringLiteral("SELECT SUM(v.valor) FROM vendas v "
                                                "INNER JOIN documentos d ON v.numero = d.numero AND v.doc = d.doc "
                                                "WHERE v.empid = ? AND d.data >= ? AND d.data <= ? AND d.anulado = 0"),
                                 {employee, from, to});
    Commission c;
    // With no lines the SUM is NULL, which gives a zero amount.
    c.sales = s.isNull() ? Money() : Money::fromSql(s);
    c.commission = Money::percentOf(c.sales, Money::fromUnits(percent));
    return c;
}

void printCommissionTicket(const QString& fromText, const QString& toText, const QString& name,
                           const QString& percentText, const QString& salesText, const QString& commissionText)
{
    // Keeps the ticket copy and ends with four blank lines before the cut.
    doc().KeepTicketCopy = true;
    DocBegin();
    DocLine(QStringLiteral("LISTAGEM DE COMISSOES DE EMPREGADO"));
    DocSeparator();
    DocLine(QStringLiteral("Data Inicial : ") + fromText);
    DocLine(QStringLiteral("  Data Final : ") + toText);
    DocSeparator();
    DocLine(QStringLiteral("Nome : ") + name);
    DocLine(QStringLiteral("Comissao : ") + percentText + QStringLiteral(" %"));
    DocSeparator();
    DocBoldOn();
    DocLine(QStringLiteral("      Total Vendas : ") + salesText);
    DocLine(QStringLiteral("Comissao a Receber : ") + commissionText);
    DocBoldOff();
    DocLine(settings().CompanyName);
    DocLine(QStringLiteral("Contribuinte : ") + settings().CompanyTaxNo);
    for (int i = 0; i < 4; ++i)
        DocLine(QString());
    DocCut();
    DocPrint();
}

ReportRows timeClock(const Db& db, QDate from, QDate to, int empFrom, int empTo, bool byDate)
{
    // byDate puts the day before the name, grouping the marks per day.
    return ReportRows::fromQuery(
        db,
        QStringLiteral("SELECT dataval, datahora, sentidochar, diasemana, empid, empname FROM marcacoes "
                       "WHERE dataval >= ? AND dataval <= ? AND empid >= ? AND empid <= ? ORDER BY ") +
            (byDate ? QStringLiteral("dataval, empname, datahora") : QStringLiteral("empname, datahora")),
        {from, to, empFrom, empTo});
}

std::pair<QDate, QDate> monthRange(int year, int month)
{
    const QDate first(year, month, 1);
    // The last day is the first plus daysInMonth − 1; for a 30-day month, day 1 plus 29 days is
    // day 30.
    return {first, first.addDays(first.daysInMonth() - 1)};
}

QList<MonthTotal> monthlySales(const Db& db, int year, int first, int last)
{
    QList<MonthTotal> out;
    // Runs one query per month. A month must be 1 to 12, since it also indexes MonthNames at m −
    // 1.
    for (int m = first; m <= last; ++m) {
        const auto [from, to] = monthRange(year, m);
        const QVariant s = db.scalar(QStringLiteral("SELECT SUM(total) FROM documentos WHERE data >= ? AND data <= ? "
                                                    "AND anulado = 0 AND doc <> 'RC'"),
                                     {from, to});
        // A month without documents gets a zero total rather than being left out.
        out << MonthTotal{m, Constants::MonthNames[size_t(m - 1)], s.isNull() ? Money() : Money::fromSql(s)};
    }
    return out;
}
