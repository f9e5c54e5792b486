#pragma once

#include "app/db.h"
#include "app/report/report.h"
#include "backoffice/periodicresults.h"

#include <QDate>

#include <memory>

// The accounting listings of the sales documents and the cash closings listing, on A4 with the listing frame:
// "Orvane Tavix" and the page number above, the company below.

// "Listagem de Documentos Anulados": every cancelled document of the range, receipts included.
std::unique_ptr<Report> CancelledDocumentsReport(const Db& db, const QDate& from, const QDate& to);
// "Listagem de Resultados Periódicos" over the session's resperiodicos rows, with the period's rates.
std::unique_ptr<Report> PeriodicResultsReport(const Db& db, int session, const QDate& from, const QDate& to,
                                              const QList<PeriodicRate>& summary);
// "Listagem de Fecho de Caixa": the sessions of the range with their totals.
std::unique_ptr<Report> CashClosingsReport(const Db& db, const QDate& from, const QDate& to);
