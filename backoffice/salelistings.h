#pragma once

#include "app/db.h"
#include "app/dockind.h"
#include "app/money.h"
#include "app/report/reportrows.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

// Data of the sales listings: totals per day and VAT rate, the documents of a period, totals by payment
// type, the VAT summary, internal consumption, customer accounts, documents issued and the detailed
// sales of one document type. Everything is computed in memory from the documents, so two workstations
// listing at once never share rows.

// The four kinds of sales document of the listings, the ones with lines, in their order.
inline const QList<DocKind> SalesDocTypes = {DocKind::Ticket, DocKind::CashSale, DocKind::Invoice, DocKind::CreditNote};

// The base of an amount with VAT at `rate` per cent: total / ((rate + 100) / 100), four decimals.
Money vatBase(Money total, int rate);

// A summary of stored amounts as it prints (the rule beside Money): the amounts of `column` in cents that add up to
// the cents of their whole, the total the listing prints under them.
ReportRows summaryInCents(const ReportRows& rows, const QString& column);

struct DayTotals
{
    QDate data;
    Money TK, VD, FA, NC, total;
};

struct RateTotals
{
    int rate = 0;
    QString ivadesc; // "TAXA 23%"
    Money total, incid, iva;
};

struct SalesTotals
{
    QList<DayTotals> days;   // every day of the range, also without sales
    QList<RateTotals> rates; // by rate
};

// Line totals of the documents not cancelled, per day of the line and type, and per VAT rate.
SalesTotals salesTotals(const Db& db, QDate from, QDate to);
// The 40-column ticket of the totals.
void printSalesTotals(const SalesTotals& t, const QString& fromText, const QString& toText);

struct SalesDetailRow
{
    int numero = 0;
    QString doc;
    QDate data;
    Money total;
    QString tipo; // "CC", "CI" or two blanks
    QString pago; // "P" or a blank
    QString anul; // "X" or a blank
};

// The documents of the range but receipts: paid ones, unpaid ones unless on account (`accounts`) or
// internal consumption (`internal`), cancelled ones only with `cancelled`. By number and type.
QList<SalesDetailRow> salesDetail(const Db& db, QDate from, QDate to, bool cancelled, bool accounts, bool internal);
void printSalesDetail(const QList<SalesDetailRow>& rows);

// Name of a payment code ("DINHEIRO" ... "CONSUMO INTERNO"; empty for the others).
QString paymentName(int code);
// Document totals not cancelled per payment code within [codeFrom, codeTo], in cents that add up: codigo,
// descricao, total; by name.
ReportRows paymentTotals(const Db& db, QDate from, QDate to, int codeFrom, int codeTo);

// Every VAT rate of the table with the sales of `docs` at that rate: taxa, descricao, incidencia, iva,
// total; by rate.
ReportRows vatSummary(const Db& db, QDate from, QDate to, const QList<DocKind>& docs);

// Orders of the internal consumption listing and of the customer accounts.
enum class ConsumptionOrder { Number, Name, Date, Total, Paid, Unpaid };

// The listings of documents below give each document's total in its cents, so that their totals add up the rows
// they print.

// Internal consumption (payment 6) not cancelled of employees [empFrom, empTo]: codigo, nome, data,
// total, numero, pago.
ReportRows internalConsumption(const Db& db, QDate from, QDate to, int empFrom, int empTo, ConsumptionOrder order);

// Documents on customer account (payment 5) not cancelled: codigo, nome, tipodoc, numero, total, data,
// pago. With dates and codes; `data` is the document's day.
ReportRows customerAccounts(const Db& db, QDate from, QDate to, int custFrom, int custTo, ConsumptionOrder order);

// Documents issued of `docs` (receipts never), not cancelled: data, doc, numero, total.
ReportQuery documentsIssuedQuery(const Db& db, QDate from, QDate to, const QList<DocKind>& docs);
ReportRows documentsIssued(const Db& db, QDate from, QDate to, const QList<DocKind>& docs);

// Lines of the documents of one type, not cancelled: data, doc, numero, id, codigo, descricao, iva, qtd,
// punit, valor, desconto, total (line), unidade1, unidade2, qtd2, nome, liquido, total_1 (document),
// descricao_1 (unit 1), descricao_2 (unit 2). A line whose units are unknown keeps its place.
// `paid`: -1 either, 1 paid, 0 unpaid.
ReportQuery detailedSalesQuery(const Db& db, DocKind doc, QDate from, QDate to, int custFrom, int custTo, int paid);
ReportRows detailedSales(const Db& db, DocKind doc, QDate from, QDate to, int custFrom, int custTo, int paid);
