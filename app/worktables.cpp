/*
 * Builds the session's rows for the main window's own listings and hands each report the query
 * over them. Each Fill function runs in a Transaction: it deletes the session's rows from its work
 * table, then copies them from existencias, produtos, documentos or empregados. The matching
 * Selection function returns the statement and parameters the report runs, filtered and ordered,
 * so a Fill must come before its Selection in the same session. ClearSession deletes the session's
 * rows from all four work tables. The range and supplier helpers read the master tables directly.
 */
#include "app/worktables.h"

#include "app/db.h"
#include "app/dbrow.h"
#include "app/dockind.h"
#include "app/money.h"
#include "app/paymentkind.h"

#include <QSqlRecord>

namespace WorkTables {

namespace {

bool hasStock(const Db& db)
{
    // Asks for one row at most, so the check costs the same however large existencias is.
    return db.scalar(QStringLiteral("SELECT 1 FROM existencias LIMIT 1")).isValid();
}

// The rows each stock listing copies; a product without a row in produtos gets an empty description.
QString stockCondition(StockListing which)
{
    // The text is appended after the LEFT JOIN, so it filters the joined rows. The bounds are
    // inclusive: stkmin 5, stkmax 10 and existencia 5 fall in WithinLimits. InStock and Negative
    // copy every row; their filter is applied later, in StockSelection.
    switch (which) {
    case StockListing::WithinLimits:
        return QStringLiteral(" WHERE e.existencia >= e.stkmin AND e.existencia <= e.stkmax");
    case StockListing::BelowMinimum:
        return QStringLiteral(" WHERE e.existencia < e.stkmin");
    case StockListing::AboveMaximum:
        return QStringLiteral(" WHERE e.existencia > e.stkmax");
    case StockListing::InStock:
    case StockListing::Negative:
        break;
    }
    return QString();
}

} // namespace

bool FillStock(const Db& db, int sessao, StockListing which)
{
    Transaction t(db);
    // Deleting first makes a repeat run replace the last listing rather than add to it.
    db.exec(QStringLiteral("DELETE FROM existenciatemp WHERE sessao = ?"), {sessao});
    if (!hasStock(db))
        return false;
    // sessao is the only bound parameter; stockCondition() adds no placeholders.
    db.exec(QStringLiteral("INSERT INTO existenciatemp (codigo, produto, stkmin, stkmax, existencia, sessao) "
                           "SELECT e.codigo, COALESCE(p.descricao, ''), e.stkmin, e.stkmax, e.existencia, ? "
                           "FROM existencias e LEFT JOIN produtos p ON p.codigo = e.codigo") +
                stockCondition(which),
            {sessao});
    t.commit();
    return true;
}

Selection StockSelection(int sessao, StockListing which)
{
    // The limit listings print every row they copied: a product at zero or below stays in them.
    QString where;
    // The three limit listings add no condition here, so every row that FillStock copied is
    // printed.
    if (which == StockListing::InStock)
        where = QStringLiteral(" AND existencia > 0");
    else if (which == StockListing::Negative)
        where = QStringLiteral(" AND existencia < 0");
    return {QStringLiteral("SELECT codigo, produto, stkmin, stkmax, existencia FROM existenciatemp WHERE sessao = ?") +
                where + QStringLiteral(" ORDER BY codigo"),
            {sessao}};
}

bool FillStockTotal(const Db& db, int sessao)
{
    Transaction t(db);
    db.exec(QStringLiteral("DELETE FROM stocktemp WHERE sessao = ?"), {sessao});
    // An empty existencias ends here with false. The insert below scales the value by 10000 and
    // rounds ties to even on that integer. y = 2.5 has trunc 2, which is even, so it keeps 2 and
    // total is 0.0002. y = 3.5 takes round(3.5) = 4, so total is 0.0004. A product with no
    // purchase price is valued at 0.
    if (!hasStock(db))
        return false;
    // total = existencia x precocompra, rounded once to four decimals with ties to even, as Money does.
    db.exec(
        QStringLiteral("INSERT INTO stocktemp (codigo, total, precoun, produto, stkmin, stkmax, existencia, sessao) "
                       "SELECT codigo, (CASE WHEN abs(y - trunc(y)) = 0.5 AND mod(trunc(y), 2) = 0 THEN trunc(y) "
                       "ELSE round(y) END) / 10000, precoun, produto, stkmin, stkmax, existencia, ? FROM ("
                       "SELECT e.codigo, e.existencia * COALESCE(p.precocompra, 0) * 10000 AS y, "
                       "COALESCE(p.precocompra, 0) AS precoun, COALESCE(p.descricao, '') AS produto, "
                       "e.stkmin, e.stkmax, e.existencia "
                       "FROM existencias e LEFT JOIN produtos p ON p.codigo = e.codigo) s"),
        {sessao});
    t.commit();
    return true;
}

Selection StockTotalSelection(int sessao)
{
    return {QStringLiteral("SELECT codigo, total, precoun, produto, stkmin, stkmax, existencia FROM stocktemp "
                           "WHERE sessao = ? ORDER BY codigo"),
            {sessao}};
}

void FillCustomerAccounts(const Db& db, int sessao)
{
    Transaction t(db);
    db.exec(QStringLiteral("DELETE FROM extclitemp WHERE sessao = ?"), {sessao});
    // Only documents with the account-sale payment kind and anulado = 0 are copied, each total
    // rounded to cents.
    db.exec(QStringLiteral("INSERT INTO extclitemp (codigo, nome, tipodoc, numero, total, data, pago, sessao) "
                           "SELECT cliente, nome, doc, numero, ROUND(total, 2), datahora, pago, ? FROM documentos "
                           "WHERE pagamento = ? AND anulado = 0"),
            {sessao, PaymentKind::CustomerAccount.toSql()});
    t.commit();
}

Selection CustomerAccountsSelection(int sessao)
{
    return {QStringLiteral("SELECT codigo, nome, tipodoc, numero, total, data, pago FROM extclitemp "
                           "WHERE sessao = ? ORDER BY nome, data"),
            {sessao}};
}

void FillEmployeeTotals(const Db& db, int sessao)
{
    Transaction t(db);
    db.exec(QStringLiteral("DELETE FROM resempgeraltemp WHERE sessao = ?"), {sessao});
    // A document without an employee counts under code 0; an unknown employee prints without a name.
    const QList<QSqlRecord> sums =
        db.rows(QStringLiteral("SELECT d.emp, COALESCE(e.nome, '') AS nome, d.total FROM ("
                               "SELECT COALESCE(emp, 0) AS emp, SUM(COALESCE(total, 0)) AS total FROM documentos "
                               "WHERE anulado = 0 AND doc <> ? GROUP BY COALESCE(emp, 0)) d "
                               "LEFT JOIN empregados e ON e.codigo = d.emp ORDER BY nome, d.emp"),
                {DocKind::Receipt.code()});
    // A summary of stored amounts, printed in cents that add up to the cents of the whole (the rule beside Money).
    QList<Money> totals;
    // totals is filled in the same order as sums, and the insert loop below relies on totals[i]
    // belonging to sums[i]. A group's total is the sum of its documents' totals, a missing one
    // counting as 0; receipts (DocKind::Receipt) are left out by the doc <> ? condition.
    for (const QSqlRecord& r : sums)
        totals << DbRow(r).toMoney(QStringLiteral("total"));
    // Called once on the whole list, before any insert, so every row is written with its adjusted
    // amount.
    ApportionCents(totals);
    for (qsizetype i = 0; i < sums.size(); ++i) {
        const DbRow r(sums[i]);
        db.exec(QStringLiteral("INSERT INTO resempgeraltemp (codigo, nome, total, sessao) VALUES (?, ?, ?, ?)"),
                {r.toInt(QStringLiteral("emp")), r.toString(QStringLiteral("nome")), totals[i].toVariant(), sessao});
    }
    t.commit();
}

Selection EmployeeTotalsSelection(int sessao)
{
    return {QStringLiteral("SELECT codigo, nome, total FROM resempgeraltemp WHERE sessao = ? ORDER BY nome, codigo"),
            {sessao}};
}

Selection ProductsSelection(bool byCode)
{
    // By description, rows with equal descriptions are ordered by code, so the order is fixed
    // between runs.
    return {QStringLiteral("SELECT codigo, descricao, iva, precocompra, precovenda FROM produtos ORDER BY ") +
                (byCode ? QStringLiteral("codigo") : QStringLiteral("descricao, codigo")),
            {}};
}

void ClearSession(const Db& db, int sessao)
{
    // These are the four tables the Fill functions write; a work table added to them must also be
    // listed here.
    for (const char* table : {"existenciatemp", "stocktemp", "extclitemp", "resempgeraltemp"})
        db.exec(QStringLiteral("DELETE FROM %1 WHERE sessao = ?").arg(QLatin1String(table)), {sessao});
}

} // namespace WorkTables

CodeRange FirstAndLastByCode(const Db& db, RangeTable table)
{
    QString name;
    // The name comes only from this switch, so the %1 below never holds outside text.
    switch (table) {
    case RangeTable::Customers:
        name = QStringLiteral("clientes");
        break;
    case RangeTable::Employees:
        name = QStringLiteral("empregados");
        break;
    case RangeTable::Suppliers:
        name = QStringLiteral("fornecedores");
        break;
    }
    CodeRange range;
    // k tags the lowest code 0 and the highest 1, and the outer ORDER BY keeps that order. With
    // UNION ALL, a table with one row returns it twice, so first and last are the same row.
    const auto rows =
        db.rows(QStringLiteral("SELECT codigo, nome FROM ("
                               "(SELECT 0 AS k, codigo, nome FROM %1 ORDER BY codigo LIMIT 1) UNION ALL "
                               "(SELECT 1 AS k, codigo, nome FROM %1 ORDER BY codigo DESC LIMIT 1)) r ORDER BY k")
                    .arg(name));
    // An empty table returns no rows, and every field of range stays an empty string.
    if (rows.size() == 2) {
        const DbRow first(rows[0]);
        const DbRow last(rows[1]);
        range.codigoinicial = first.toString(QStringLiteral("codigo"));
        range.nomeinicial = first.toString(QStringLiteral("nome"));
        range.codigofinal = last.toString(QStringLiteral("codigo"));
        range.nomefinal = last.toString(QStringLiteral("nome"));
    }
    return range;
}

SupplierList SuppliersByName(const Db& db)
{
    SupplierList list;
    // Suppliers with the same name are ordered by code. Each code is appended together with its
    // name, so codes[i] always belongs to names[i].
    for (const auto& rec : db.rows(QStringLiteral("SELECT codigo, nome FROM fornecedores ORDER BY nome, codigo"))) {
        const DbRow r(rec);
        list.codes << r.toString(QStringLiteral("codigo"));
        list.names << r.toString(QStringLiteral("nome"));
    }
    return list;
}
