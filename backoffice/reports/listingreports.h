#pragma once

#include "app/report/listingframe.h"
#include "app/report/report.h"
#include "backoffice/productlistings.h"

#include <memory>

// The A4 reports of the listings, each on the rows its data routine gives and with the texts the dialog
// shows in its title band.
using ReportPtr = std::unique_ptr<Report>;

// Master tables: by code or description ("Código"/"Descrição" in the order line). `family` names the
// family of the subfamilies-of-one-family listing.
ReportPtr masterTableReport(ListedTable table, ReportSource rows, const QString& orderText, const QString& family = {});

// Product catalogues grouped by supplier, family, subfamily or characteristic.
ReportPtr productGroupReport(ProductGroup g, ReportSource rows);
// Every product, by description or by code.
ReportPtr allProductsReport(ReportSource rows, bool byCode);
// Products grouped by VAT code with the prices chosen (0 none, 1 purchase, 2 sale, 3 both).
ReportPtr productsByVatReport(ReportSource rows, const QString& orderText, int prices);

// Totals by payment type, VAT summary, internal consumption.
ReportPtr paymentTotalsReport(ReportSource rows, const QString& from, const QString& to, const QString& payment);
ReportPtr vatSummaryReport(ReportSource rows, const QString& from, const QString& to, const QString& docs);
ReportPtr internalConsumptionReport(ReportSource rows, const QString& from, const QString& to, const QString& order);
// Customer current accounts (`general`: the listing of every account, totals as plain numbers).
ReportPtr customerAccountsReport(ReportSource rows, bool general);
// Documents issued grouped by day and type with day, type and period totals.
ReportPtr documentsIssuedReport(ReportSource rows, const QString& from, const QString& to, const QString& docs);
// Lines of the documents of one type with each document's total and the grand total.
ReportPtr detailedSalesReport(ReportSource rows, const ListingLines& filters);

// Stock on a date, plain or grouped by VAT code.
ReportPtr stockOnDateReport(ReportSource rows, const QString& dateText, bool byVat);
// Colour and size balances grouped by product.
ReportPtr colourSizeReport(ReportSource rows);
// Sales by VAT rate and family.
ReportPtr vatFamilyReport(ReportSource rows, const QString& from, const QString& to, const QString& rates,
                          const QString& family);
// Product sales by family.
ReportPtr familySalesReport(ReportSource rows, const QString& from, const QString& to, const QString& order);
// Product sales quantities.
ReportPtr productQuantitiesReport(ReportSource rows, const QString& from, const QString& to, const QString& order);
// Sales lines of one product.
ReportPtr productLinesReport(ReportSource rows, const QString& product);

// Employee listings: products sold, documents, totals (`general`: the unfiltered title).
ReportPtr employeeProductsReport(ReportSource rows);
ReportPtr employeeDocumentsReport(ReportSource rows);
ReportPtr employeeTotalsReport(ReportSource rows, bool general);
// One page of a commission, with the dialog's texts.
ReportPtr commissionReport(const QString& from, const QString& to, const QString& employee, const QString& percent,
                           const QString& sales, const QString& commission);
// Time-clock records grouped by employee, or by day and employee.
ReportPtr timeClockReport(ReportSource rows, const QString& from, const QString& to, bool byDate);
