#pragma once

#include "app/db.h"
#include "app/money.h"
#include "app/report/reportrows.h"

#include <QDate>

#include <QList>
#include <QString>
#include <QStringList>
#include <climits>

#include <utility>

// Data of the master-table, product, stock and product sales listings.

// The master tables that have a listing of their own.
enum class ListedTable { PaymentTypes, Vat, Units, Families, Subfamilies, SubfamiliesOfFamily };
// Rows by code or by description. Subfamilies: codigo, descricao (family), codigo_1, descricao_1
// (subfamily), by family description; of one family: codigo, descricao.
ReportRows masterTableRows(const Db& db, ListedTable table, bool byDescription, int family = 0);
// Code and description of a table's rows by description; `from` leaves out codes below it.
QList<std::pair<int, QString>> codeNames(const Db& db, const QString& table, int from = INT_MIN);

// Groupings of the product catalogue.
enum class ProductGroup { Supplier, Family, Subfamily, Characteristic };
// Products of the groups [from, to] that exist: codigo, descricao, iva, precovenda, precocompra, grupo,
// grupodesc; by group name and product description. A product with two characteristics comes twice.
ReportRows productsByGroup(const Db& db, ProductGroup g, int from, int to);
// Every product: codigo, descricao, iva, precocompra, precovenda.
ReportQuery allProductsQuery(const Db& db, bool byCode);
ReportRows allProducts(const Db& db, bool byCode);

// Stock at the start of `day`: today's balance less what the documents dated `day` or later moved and still
// stands (sales, credit notes, purchases, delivery and return notes, adjustments, and what moved outside them), as
// SQL rows (codigo, qty) whose values go to `params`, whatever their sign. Of every product with a balance row, or
// that a movement recorded since the day moved: one that kept stock then stays whatever its stock keeping became.
QString stockOnDateFigures(QDate day, QVariantList& params);
// Those figures listed: only a positive stock with a purchase price: codigo, descricao, iva, qty, precocompra,
// valorizacao, precovenda. `byVat` orders by VAT code first.
ReportQuery stockOnDateQuery(const Db& db, QDate day, bool byDescription, bool byVat);
ReportRows stockOnDate(const Db& db, QDate day, bool byDescription, bool byVat);

// Colour and size balances of the families [famFrom, famTo] by the sign of each balance.
enum class StockSign { Any, Negative, Positive, Zero };
// codigo, descricao, existencia, cordesc, tamdesc, stkmin, stkmax; by description and code.
ReportRows colourSizeStock(const Db& db, int famFrom, int famTo, StockSign sign);

// Sales by VAT rate and family of documents not cancelled: familia, descfamilia, iva, qtd, total,
// incidencia, valiva; by rate and family. A line whose product is unknown counts under family 0.
ReportRows vatFamilySales(const Db& db, QDate from, QDate to, int famFrom, int famTo, int vatFrom, int vatTo);

// Product sales by family: codigo, descricao, qtd, total (in cents that add up), codfamilia, descfamilia.
enum class FamilySalesOrder { Code, Description, Total, Quantity };
ReportRows familyProductSales(const Db& db, QDate from, QDate to, int famFrom, int famTo, FamilySalesOrder order);

// The sales export: one line per reference, month and unit price of the sale lines dated in the range.
struct SalesExportRow
{
    int year = 0;
    int month = 0;
    QString reference;
    Money qty;
    Money price;
};
QList<SalesExportRow> salesExportRows(const Db& db, QDate from, QDate to, int famFrom, int famTo);
// "2024,3,REF,2.5,12.5": quantity without trailing zeros, price with one or two decimals; a field with a
// comma, a quote or a line break is quoted.
QString salesExportLine(const SalesExportRow& r);
QString csvQuantity(Money m);
QString csvPrice(Money m);
// Writes the lines to `path` in the 8-bit code page with CR LF; throws PlainError, saying why, when it cannot.
void writeSalesExport(const QString& path, const QList<SalesExportRow>& rows);

// Quantity and value sold per product (tickets, cash sales, invoices, credit notes): codigo, descricao,
// qtd, total, iva; the description and rate of the first line met, tickets first.
struct ProductSales
{
    int codigo = 0;
    QString descricao;
    Money qtd, total;
    int iva = 0;
};
QList<ProductSales> productQuantities(const Db& db, QDate from, QDate to);
// Largest quantity (or value) first.
void sortProductSales(QList<ProductSales>& rows, bool byValue);
// The rows as the listing prints them, the totals in cents that add up.
ReportRows toRows(const QList<ProductSales>& rows);

// Every sale line of one product dated in the range: data, documento ("(TK) 15"), punit, iva, total, qtd.
enum class ProductLineOrder { Date, Price, Quantity, Total };
ReportRows productLines(const Db& db, int product, QDate from, QDate to, ProductLineOrder order);
