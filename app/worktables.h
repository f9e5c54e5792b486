#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

class Db;

// The listings the main window's menu produces itself: each fills its work table for this run's session
// (two workstations never see each other's rows) and names the query whose rows the report prints.
namespace WorkTables {

// A statement with its parameters: what a report prints, in its order.
struct Selection
{
    QString sql;
    QVariantList params;
};

enum class StockListing {
    InStock,      // existencia above 0
    Negative,     // existencia below 0
    WithinLimits, // stkmin <= existencia <= stkmax
    BelowMinimum, // existencia < stkmin
    AboveMaximum, // existencia > stkmax
};

// existenciatemp from every row of existencias (the limit listings keep the rows that meet their condition).
// False when existencias has no row at all: nothing to process.
bool FillStock(const Db& db, int sessao, StockListing which);
Selection StockSelection(int sessao, StockListing which);

// stocktemp: every stock row valued at the product's purchase price. False when existencias is empty.
bool FillStockTotal(const Db& db, int sessao);
Selection StockTotalSelection(int sessao);

// extclitemp: every account sale (payment kind 5) not cancelled, any type and date.
void FillCustomerAccounts(const Db& db, int sessao);
Selection CustomerAccountsSelection(int sessao);

// resempgeraltemp: one row per employee with the total of the documents he issued, cancelled ones and
// receipts left out (a receipt settles invoices already counted), in cents that add up.
void FillEmployeeTotals(const Db& db, int sessao);
Selection EmployeeTotalsSelection(int sessao);

// The general product listing, by description or by code.
Selection ProductsSelection(bool byCode);

// Removes the session's rows from every listing work table, when the run ends.
void ClearSession(const Db& db, int sessao);

} // namespace WorkTables

// The first and last rows of a master table by code, for a filter form's code range; empty when the table is.
struct CodeRange
{
    QString codigoinicial, nomeinicial, codigofinal, nomefinal;
};
enum class RangeTable { Customers, Employees, Suppliers };
CodeRange FirstAndLastByCode(const Db& db, RangeTable table);

// Suppliers by name, with their codes in the same order, for a filter form's supplier combo.
struct SupplierList
{
    QStringList names;
    QStringList codes;
};
SupplierList SuppliersByName(const Db& db);
