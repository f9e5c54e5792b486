/*
 * Builds the queries and rows behind the product listings: master tables, products by group, stock
 * as it stood on a day, colour-and-size stock, sales by VAT and family or by product, and a CSV
 * sales export. Most functions return ReportRows straight from a query, or a ReportQuery
 * (connection name, SQL, parameters) that the matching Rows function runs. Where VAT bases are
 * derived, SummaryCents or summaryInCents makes the printed cents agree. The sales listings share
 * familyRange, binding famFrom and famTo right after the dates. The export runs salesExportRows,
 * then salesExportLine for each row, then writeSalesExport.
 */
#include "backoffice/productlistings.h"

#include "app/dbrow.h"
#include "app/inifile.h"
#include "app/notice.h"
#include "app/report/reporttable.h"
#include "app/wholefile.h"
#include "backoffice/salelistings.h"
#include "backoffice/salesdocuments.h"
#include "masterdata/purchase.h"
#include "masterdata/stockadjustment.h"
#include "masterdata/suppliernotes.h"

#include <QFile>

#include <algorithm>
#include <stdexcept>

namespace {

QString orderWord(bool byDescription)
{
    return byDescription ? QStringLiteral("descricao") : QStringLiteral("codigo");
}

// Decimal text with "." and no grouping, between `minDecimals` and `maxDecimals` decimals.
QString dotDecimals(Money m, int minDecimals, int maxDecimals)
{
    // Rounds to `maxDecimals`, then drops trailing zeros while more than `minDecimals` remain, and
    // a bare dot last. For example, "3.0000" with 0 to 4 becomes "3", and "2.00" with 1 to 2
    // becomes "2.0". Text without a dot is returned as it came.
    QString s = m.rounded(maxDecimals).toDot(maxDecimals);
    const int dot = int(s.indexOf(u'.'));
    if (dot < 0)
        return s;
    while (s.size() - dot - 1 > minDecimals && s.endsWith(u'0'))
        s.chop(1);
    if (s.endsWith(u'.'))
        s.chop(1);
    return s;
}

QString csvField(const QString& f)
{
    // Quoted only when the field holds a comma, a quote, CR or LF; inner quotes are doubled, so
    // a"b becomes "a""b".
    if (!f.contains(u',') && !f.contains(u'"') && !f.contains(u'\n') && !f.contains(u'\r'))
        return f;
    QString q = f;
    q.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

} // namespace

ReportRows masterTableRows(const Db& db, ListedTable table, bool byDescription, int family)
{
    // The flag only picks code or description as the sort column; `family` is read only by
    // SubfamiliesOfFamily.
    const QString order = orderWord(byDescription);
    switch (table) {
    case ListedTable::PaymentTypes:
        return ReportRows::fromQuery(db,
                                     QStringLiteral("SELECT codigo, descricao FROM tipospagamento ORDER BY ") + order);
    case ListedTable::Vat:
        return ReportRows::fromQuery(db, QStringLiteral("SELECT codigo, descricao, factor FROM iva ORDER BY ") + order);
    case ListedTable::Units:
        return ReportRows::fromQuery(db, QStringLiteral("SELECT codigo, descricao FROM unidades ORDER BY ") + order);
    case ListedTable::Families:
        return ReportRows::fromQuery(db, QStringLiteral("SELECT codigo, descricao FROM familias ORDER BY ") + order);
    case ListedTable::Subfamilies:
        // Always grouped by family description and code; the chosen order applies only to the
        // sub-families within a family.
        return ReportRows::fromQuery(db,
                                     QStringLiteral("SELECT f.codigo, f.descricao, s.codigo, s.descricao "
                                                    "FROM familias f INNER JOIN subfamilias s ON f.codigo = s.familia "
                                                    "ORDER BY f.descricao, f.codigo, s.") +
                                         order);
    case ListedTable::SubfamiliesOfFamily:
        return ReportRows::fromQuery(
            db, QStringLiteral("SELECT codigo, descricao FROM subfamilias WHERE familia = ? ORDER BY ") + order,
            {family});
    }
    // Reached only by a value outside the listed cases, giving empty rows.
    return {};
}

QList<std::pair<int, QString>> codeNames(const Db& db, const QString& table, int from)
{
    // Only the program's own table names come here.
    static const QStringList known = {QStringLiteral("familias"), QStringLiteral("subfamilias"),
                                      QStringLiteral("prop"),     QStringLiteral("empregados"),
                                      QStringLiteral("clientes"), QStringLiteral("fornecedores")};
    // The table name is spliced into the SQL text, so any name outside this list throws
    // std::invalid_argument before a query is built.
    if (!known.contains(table))
        throw std::invalid_argument("tabela desconhecida");
    // Employees, customers and suppliers are listed by nome, the other tables by descricao, with
    // ties broken by code.
    const bool byName = table == u"empregados" || table == u"clientes" || table == u"fornecedores";
    const QString name = byName ? QStringLiteral("nome") : QStringLiteral("descricao");
    QList<std::pair<int, QString>> out;
    // A `from` of INT_MIN is bound as -2147483647, one above it, so a code equal to INT_MIN itself
    // is not listed.
    for (const QSqlRecord& rec :
         db.rows(QStringLiteral("SELECT codigo, %1 FROM %2 WHERE codigo >= ? ORDER BY %1, codigo").arg(name, table),
                 {from == INT_MIN ? -2147483647 : from})) {
        const DbRow r(rec);
        out.append({r.toInt(QStringLiteral("codigo")), r.toString(name)});
    }
    return out;
}

ReportRows productsByGroup(const Db& db, ProductGroup g, int from, int to)
{
    QString sql;
    // Every case aliases the group's code and description as grupo and grupodesc, so the report
    // reads all four the same way. Ranges are inclusive, and the inner joins leave out products
    // whose group row is absent.
    switch (g) {
    case ProductGroup::Supplier:
        sql =
            QStringLiteral("SELECT p.codigo, p.descricao, p.iva, p.precovenda, p.precocompra, p.fornecedor AS grupo, "
                           "f.nome AS grupodesc FROM produtos p INNER JOIN fornecedores f ON p.fornecedor = f.codigo "
                           "WHERE p.fornecedor >= ? AND p.fornecedor <= ? ORDER BY f.nome, p.fornecedor, p.descricao");
        break;
    case ProductGroup::Family:
        sql = QStringLiteral("SELECT p.codigo, p.descricao, p.iva, p.precovenda, p.precocompra, p.familia AS grupo, "
                             "f.descricao AS grupodesc FROM produtos p INNER JOIN familias f ON p.familia = f.codigo "
                             "WHERE p.familia >= ? AND p.familia <= ? ORDER BY f.descricao, p.familia, p.descricao");
        break;
    case ProductGroup::Subfamily:
        sql = QStringLiteral("SELECT p.codigo, p.descricao, p.iva, p.precovenda, p.precocompra, p.subfamilia AS grupo, "
                             "s.descricao AS grupodesc FROM produtos p INNER JOIN subfamilias s "
                             "ON p.subfamilia = s.codigo WHERE p.subfamilia >= ? AND p.subfamilia <= ? "
                             "ORDER BY s.descricao, p.subfamilia, p.descricao");
        break;
    case ProductGroup::Characteristic:
        // Rows come from propext, so a product with several characteristics in range appears once
        // for each of them.
        sql = QStringLiteral("SELECT e.codigo, p.descricao, p.iva, p.precovenda, p.precocompra, e.prop AS grupo, "
                             "c.descricao AS grupodesc FROM propext e INNER JOIN produtos p ON e.codigo = p.codigo "
                             "INNER JOIN prop c ON e.prop = c.codigo WHERE e.prop >= ? AND e.prop <= ? "
                             "ORDER BY c.descricao, e.prop, p.descricao");
        break;
    }
    return ReportRows::fromQuery(db, sql, {from, to});
}

ReportQuery allProductsQuery(const Db& db, bool byCode)
{
    // No parameters. By description, ties fall back to code so the order is fixed.
    return ReportQuery{db.connectionName(),
                       QStringLiteral("SELECT codigo, descricao, iva, precocompra, precovenda FROM produtos "
                                      "ORDER BY ") +
                           (byCode ? QStringLiteral("codigo") : QStringLiteral("descricao, codigo")),
                       {}};
}

ReportRows allProducts(const Db& db, bool byCode)
{
    return ReportRows::fromQuery(allProductsQuery(db, byCode));
}

QString stockOnDateFigures(QDate day, QVariantList& params)
{
    // Today's balance less what every document dated on the day or later moved and still stands: what was on hand
    // when the day began. Each kind of document says what its own moved, line by line. A product whose balance went
    // since (its stock no longer kept) counts from none, and takes part while a movement since the day says it moved
    // its balance, even one that sold out before its balance went (which moved nothing) or a line dated ahead. A line
    // from before lines kept what they moved does not say it: alone, it brings in no product that keeps no stock.
    const QStringList moved = {Purchases::stockMovedSince(day, params),
                               SupplierNotes::stockMovedSince(SupplierNoteKind::Delivery, day, params),
                               SupplierNotes::stockMovedSince(SupplierNoteKind::Return, day, params),
                               StockAdjustment::stockMovedSince(day, params), SalesStockMovedSince(day, params)};
    // The FULL JOIN keeps a balance with no movement as it stands, and a product known only from
    // movements starts from 0 and is kept only when `held`. For example, a balance of 10 with
    // movements since adding up to +1 (4 in, 3 out) gives 9.
    return QStringLiteral("SELECT COALESCE(e.codigo, m.codigo) AS codigo, COALESCE(e.existencia, 0) - "
                          "COALESCE(m.q, 0) AS qty FROM existencias e FULL JOIN (SELECT codigo, SUM(q) AS q, "
                          "bool_or(recorded AND q <> 0) AS held FROM (%1) x GROUP BY codigo) m ON m.codigo = e.codigo "
                          "WHERE e.codigo IS NOT NULL OR m.held")
        .arg(moved.join(QStringLiteral(" UNION ALL ")));
}

ReportQuery stockOnDateQuery(const Db& db, QDate day, bool byDescription, bool byVat)
{
    QVariantList params;
    // Only products with a positive quantity and a positive purchase price are listed, valued at
    // quantity × purchase price. Code is always the last sort key, after VAT and description when
    // they are asked for.
    const QString sql =
        QStringLiteral("SELECT p.codigo, p.descricao, p.iva, s.qty, p.precocompra, s.qty * p.precocompra AS "
                       "valorizacao, p.precovenda FROM produtos p INNER JOIN (%1) s ON s.codigo = p.codigo "
                       "WHERE s.qty > 0 AND p.precocompra > 0 ORDER BY ")
            .arg(stockOnDateFigures(day, params)) +
        (byVat ? QStringLiteral("p.iva, ") : QString()) +
        (byDescription ? QStringLiteral("p.descricao, ") : QString()) + QStringLiteral("p.codigo");
    // `params` is already filled here, because stockOnDateFigures ran while the SQL was built
    // above.
    return ReportQuery{db.connectionName(), sql, params};
}

ReportRows stockOnDate(const Db& db, QDate day, bool byDescription, bool byVat)
{
    return ReportRows::fromQuery(stockOnDateQuery(db, day, byDescription, byVat));
}

ReportRows colourSizeStock(const Db& db, int famFrom, int famTo, StockSign sign)
{
    // Filters on the colour-and-size balance, not the product's total; any other sign adds no
    // condition.
    const QString signSql = sign == StockSign::Negative   ? QStringLiteral(" AND ct.existencia < 0")
                            : sign == StockSign::Positive ? QStringLiteral(" AND ct.existencia > 0")
                            : sign == StockSign::Zero     ? QStringLiteral(" AND ct.existencia = 0")
                                                          : QString();
    // The inner join on existencias means a colour-and-size row whose product has no existencias
    // row is not listed, because stkmin and stkmax come from there.
    return ReportRows::fromQuery(
        db,
        QStringLiteral("SELECT ct.codigo, p.descricao, ct.existencia, c.descricao AS cordesc, t.descricao AS tamdesc, "
                       "e.stkmin, e.stkmax FROM ExistenciasCT ct INNER JOIN produtos p ON ct.codigo = p.codigo "
                       "INNER JOIN cores c ON ct.cor = c.codigo INNER JOIN tamanhos t ON ct.tamanho = t.codigo "
                       "INNER JOIN existencias e ON ct.codigo = e.codigo "
                       "WHERE p.familia >= ? AND p.familia <= ?") +
            signSql + QStringLiteral(" ORDER BY p.descricao, ct.codigo, c.descricao, t.descricao"),
        {famFrom, famTo});
}

namespace {

// A family range over sale lines joined to their products (p), with its two values still to bind. It is put on
// p.familia itself, whose statistics the planner has: over COALESCE(p.familia, 0) it guessed a handful of lines
// and looked up the document of every sale line, a month as slow as two years. A line without a product or
// without a family counts as family 0.
QString familyRange(int famFrom, int famTo)
{
    // Lines whose family is NULL count as family 0, so they are added only when the range covers
    // 0: 0 to 5 takes them, 1 to 5 does not. Both forms have the same two placeholders, so callers
    // bind identically either way.
    return famFrom <= 0 && famTo >= 0 ? QStringLiteral("(p.familia IS NULL OR (p.familia >= ? AND p.familia <= ?))")
                                      : QStringLiteral("p.familia >= ? AND p.familia <= ?");
}

} // namespace

ReportRows vatFamilySales(const Db& db, QDate from, QDate to, int famFrom, int famTo, int vatFrom, int vatTo)
{
    // Grouped on COALESCE(p.familia, 0) rather than on the family row, hence MAX over the
    // description. The only document condition is anulado = 0, so every document type counts.
    const QString sql =
        QStringLiteral("SELECT COALESCE(p.familia, 0) AS fam, COALESCE(MAX(f.descricao), '') AS descfamilia, v.iva, "
                       "SUM(v.qtd) AS qtd, SUM(v.total) AS total FROM documentos d "
                       // A plain join, planned for the dates and ranges of each run.
                       "JOIN vendas v ON v.numero = d.numero AND v.doc = d.doc "
                       "LEFT JOIN produtos p ON v.codigo = p.codigo LEFT JOIN familias f ON p.familia = f.codigo "
                       "WHERE d.data >= ? AND d.data <= ? AND d.anulado = 0 AND ") +
        familyRange(famFrom, famTo) +
        QStringLiteral(" AND v.iva >= ? AND v.iva <= ? "
                       "GROUP BY v.iva, COALESCE(p.familia, 0) ORDER BY v.iva, descfamilia, fam");
    ReportRows out({QStringLiteral("familia"), QStringLiteral("descfamilia"), QStringLiteral("iva"),
                    QStringLiteral("qtd"), QStringLiteral("total"), QStringLiteral("incidencia"),
                    QStringLiteral("valiva")});
    QList<QVariantList> rows;
    QList<Money> bases, vats;
    // Bound in the order of the placeholders: the dates, the family range, then the VAT range.
    db.forEach(sql, {from, to, famFrom, famTo, vatFrom, vatTo}, [&](const QSqlRecord& rec) {
        const DbRow q(rec);
        const int rate = q.toInt(QStringLiteral("iva"));
        const Money total = q.toMoney(QStringLiteral("total"));
        // The base is derived per row from its own total, and VAT is the remainder.
        const Money base = vatBase(total, rate);
        rows << QVariantList{q.toInt(QStringLiteral("fam")), q.toString(QStringLiteral("descfamilia")), rate,
                             QVariant::fromValue(q.toMoney(QStringLiteral("qtd")))};
        bases << base;
        vats << total - base;
    });
    // Printed in cents that add up, by row, by rate and in all (the rule beside Money).
    SummaryCents(bases, vats);
    // The total printed is the reconciled base plus VAT, so it can differ by cents from the summed
    // total the query returned.
    for (qsizetype i = 0; i < rows.size(); ++i)
        out.addRow(rows[i] + QVariantList{QVariant::fromValue(bases[i] + vats[i]), QVariant::fromValue(bases[i]),
                                          QVariant::fromValue(vats[i])});
    return out;
}

ReportRows familyProductSales(const Db& db, QDate from, QDate to, int famFrom, int famTo, FamilySalesOrder order)
{
    QString orderSql;
    // Every order applies within a family, after the family's description and code. Total and
    // Quantity are descending, with code breaking ties.
    switch (order) {
    case FamilySalesOrder::Code:
        orderSql = QStringLiteral("v.codigo");
        break;
    case FamilySalesOrder::Description:
        orderSql = QStringLiteral("v.descricao, v.codigo");
        break;
    case FamilySalesOrder::Total:
        orderSql = QStringLiteral("total DESC, v.codigo");
        break;
    case FamilySalesOrder::Quantity:
        orderSql = QStringLiteral("qtd DESC, v.codigo");
        break;
    }
    // Grouped by description as well as code, so one product sold under two descriptions gives two
    // rows.
    return summaryInCents(
        ReportRows::fromQuery(
            db,
            QStringLiteral("SELECT v.codigo, v.descricao, SUM(v.qtd) AS qtd, SUM(v.total) AS total, "
                           "COALESCE(p.familia, 0) AS codfamilia, COALESCE(MAX(f.descricao), '') AS descfamilia "
                           "FROM vendas v INNER JOIN documentos d ON v.numero = d.numero AND v.doc = d.doc "
                           "LEFT JOIN produtos p ON v.codigo = p.codigo LEFT JOIN familias f ON p.familia = f.codigo "
                           "WHERE d.data >= ? AND d.data <= ? AND d.anulado = 0 AND ") +
                familyRange(famFrom, famTo) +
                QStringLiteral(
                    " GROUP BY COALESCE(p.familia, 0), v.descricao, v.codigo ORDER BY descfamilia, codfamilia, ") +
                orderSql,
            {from, to, famFrom, famTo}),
        QStringLiteral("total"));
}

QList<SalesExportRow> salesExportRows(const Db& db, QDate from, QDate to, int famFrom, int famTo)
{
    // Filtered on the line's date (v.data), not the document's. Lines are grouped by reference,
    // year, month and unit price, so one reference sold at two prices in a month gives two lines.
    // Products not found get an empty reference, and ORDER BY 1 sorts by that reference.
    const QList<QSqlRecord> rows = db.rows(
        QStringLiteral("SELECT COALESCE(p.referencia, '') AS referencia, SUM(v.qtd) AS qtd, "
                       "EXTRACT(YEAR FROM v.data)::int AS ano, EXTRACT(MONTH FROM v.data)::int AS mes, v.punit "
                       "FROM vendas v INNER JOIN documentos d ON v.numero = d.numero AND v.doc = d.doc "
                       "LEFT JOIN produtos p ON v.codigo = p.codigo "
                       "WHERE v.data >= ? AND v.data <= ? AND d.anulado = 0 AND ") +
            familyRange(famFrom, famTo) +
            QStringLiteral(" GROUP BY COALESCE(p.referencia, ''), ano, mes, v.punit ORDER BY ano, mes, 1, v.punit"),
        {from, to, famFrom, famTo});
    QList<SalesExportRow> out;
    for (const QSqlRecord& rec : rows) {
        const DbRow r(rec);
        out << SalesExportRow{r.toInt(QStringLiteral("ano")), r.toInt(QStringLiteral("mes")),
                              r.toString(QStringLiteral("referencia")), r.toMoney(QStringLiteral("qtd")),
                              r.toMoney(QStringLiteral("punit"))};
    }
    return out;
}

QString csvQuantity(Money m)
{
    // Up to four decimals, trailing zeros dropped: 2.5000 gives "2.5" and 3 gives "3".
    return dotDecimals(m, 0, 4);
}

QString csvPrice(Money m)
{
    // One or two decimals: 4.00 gives "4.0" and 4.25 gives "4.25".
    return dotDecimals(m, 1, 2);
}

QString salesExportLine(const SalesExportRow& r)
{
    // Year, month, reference, quantity, price; only the reference can need quoting, since the
    // others are digits and a dot.
    return QStringLiteral("%1,%2,%3,%4,%5")
        .arg(QString::number(r.year), QString::number(r.month), csvField(r.reference), csvQuantity(r.qty),
             csvPrice(r.price));
}

void writeSalesExport(const QString& path, const QList<SalesExportRow>& rows)
{
    QByteArray bytes;
    // Each line is encoded as Windows-1252 and ends in CRLF, the last one included.
    for (const SalesExportRow& r : rows)
        bytes += IniFile::encodeWindows1252(salesExportLine(r)) + "\r\n";
    // Written as every file for the user is: whole or not at all, and never over one its user made read-only.
    WholeFile f(path);
    // A short write throws with the path and the error. When the file did not open nothing is
    // written, and the outcome is whatever putInPlace returns.
    if (f.isOpen() && f.file().write(bytes) != bytes.size())
        throw PlainError(QStringLiteral("Não foi possível escrever o ficheiro %1: %2").arg(path, f.writeError()));
    if (const ReportExport put = putInPlace(f); !put)
        throw PlainError(put.error);
}

QList<ProductSales> productQuantities(const Db& db, QDate from, QDate to)
{
    // A product's description and VAT come from one line: the first by document type in the order
    // TK, VD, FA, NC, then by line id. Only those four types are read, and cancelled documents are
    // left out.
    const QList<QSqlRecord> rows = db.rows(
        QStringLiteral("SELECT v.codigo, SUM(v.qtd) AS qtd, SUM(v.total) AS total, "
                       "(ARRAY_AGG(v.descricao ORDER BY POSITION(v.doc IN 'TKVDFANC'), v.id))[1] AS descricao, "
                       "(ARRAY_AGG(v.iva ORDER BY POSITION(v.doc IN 'TKVDFANC'), v.id))[1] AS iva "
                       "FROM vendas v INNER JOIN documentos d ON v.doc = d.doc AND v.numero = d.numero "
                       "WHERE d.anulado = 0 AND d.data >= ? AND d.data <= ? AND d.doc IN ('TK', 'VD', 'FA', 'NC') "
                       "GROUP BY v.codigo"),
        {from, to});
    QList<ProductSales> out;
    for (const QSqlRecord& rec : rows) {
        const DbRow r(rec);
        out << ProductSales{r.toInt(QStringLiteral("codigo")), r.toString(QStringLiteral("descricao")),
                            r.toMoney(QStringLiteral("qtd")), r.toMoney(QStringLiteral("total")),
                            r.toInt(QStringLiteral("iva"))};
    }
    // Most sold by quantity first.
    sortProductSales(out, false);
    return out;
}

void sortProductSales(QList<ProductSales>& rows, bool byValue)
{
    // Descending by total or by quantity, with ties by ascending code; being a stable sort, it
    // never reorders rows that compare equal.
    std::stable_sort(rows.begin(), rows.end(), [byValue](const ProductSales& a, const ProductSales& b) {
        const Money x = byValue ? a.total : a.qtd, y = byValue ? b.total : b.qtd;
        return x != y ? x > y : a.codigo < b.codigo;
    });
}

ReportRows toRows(const QList<ProductSales>& rows)
{
    ReportRows out({QStringLiteral("codigo"), QStringLiteral("descricao"), QStringLiteral("qtd"),
                    QStringLiteral("total"), QStringLiteral("iva")});
    for (const ProductSales& p : rows)
        out.addRow({p.codigo, p.descricao, QVariant::fromValue(p.qtd), QVariant::fromValue(p.total), p.iva});
    // Cents reconciled on the total column.
    return summaryInCents(out, QStringLiteral("total"));
}

ReportRows productLines(const Db& db, int product, QDate from, QDate to, ProductLineOrder order)
{
    // Indexed by the enum's integer value, so this array must follow ProductLineOrder's order;
    // v.id breaks ties.
    static const char* orders[] = {"v.data", "v.punit", "v.qtd", "v.total"};
    // Filtered on the line's date. No anulado condition is applied, so lines of cancelled
    // documents are listed too.
    return ReportRows::fromQuery(
        db,
        QStringLiteral("SELECT v.data, '(' || v.doc || ') ' || v.numero AS documento, v.punit, v.iva, v.total, v.qtd "
                       "FROM vendas v INNER JOIN documentos d ON d.doc = v.doc AND d.numero = v.numero "
                       "WHERE v.codigo = ? AND v.data >= ? AND v.data <= ? ORDER BY ") +
            QLatin1String(orders[int(order)]) + QStringLiteral(", v.id"),
        {product, from, to});
}
