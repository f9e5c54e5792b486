#pragma once

#include "app/db.h"
#include "app/money.h"
#include "app/report/reportrows.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

// Data of the employee listings, the commissions, the time clock and the monthly sales.

// The name of an employee (or customer) by code; nothing when there is none.
std::optional<QString> employeeName(const Db& db, int code);
std::optional<QString> customerName(const Db& db, int code);
// First and last employee (or customer above code 1) by code, for the dialogs' ranges.
std::optional<std::pair<int, int>> codeRange(const Db& db, const QString& table);

// Products sold per line employee on the documents of employees [empFrom, empTo] (receipts and
// cancelled documents never): codigo, nome, produto, descricao, qtd, total (in cents that add up); by name, largest
// total first.
ReportRows employeeProducts(const Db& db, QDate from, QDate to, int empFrom, int empTo);
// Every document of the employees: codigo, nome, doc, numero, total (its cents), data (moment); by name and
// moment.
ReportQuery employeeDocumentsQuery(const Db& db, QDate from, QDate to, int empFrom, int empTo);
ReportRows employeeDocuments(const Db& db, QDate from, QDate to, int empFrom, int empTo);
// The total of each document employee, in cents that add up: codigo, nome, total; by name. Without a range: every
// date and employee. Receipts and cancelled documents never count.
ReportRows employeeTotals(const Db& db, std::optional<std::pair<QDate, QDate>> dates = {},
                          std::optional<std::pair<int, int>> employees = {});

// Value without VAT of the lines an employee sold on documents not cancelled, and its commission.
struct Commission
{
    Money sales;
    Money commission;
};
Commission employeeCommission(const Db& db, int employee, QDate from, QDate to, int percent);
// The 40-column ticket of a commission, with the texts the dialog shows.
void printCommissionTicket(const QString& fromText, const QString& toText, const QString& name,
                           const QString& percentText, const QString& salesText, const QString& commissionText);

// Time-clock records of the days [from, to] for employees [empFrom, empTo]: by name and moment, or by
// day, name and moment.
ReportRows timeClock(const Db& db, QDate from, QDate to, int empFrom, int empTo, bool byDate);

// First and last day of a month.
std::pair<QDate, QDate> monthRange(int year, int month);
struct MonthTotal
{
    int codmes = 0;
    QString mes;
    Money total;
};
// Documents not cancelled, receipts aside, of each month from `first` to `last` of `year`.
QList<MonthTotal> monthlySales(const Db& db, int year, int first, int last);
