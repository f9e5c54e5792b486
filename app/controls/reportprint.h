#pragma once

#include "app/report/reportdocument.h"
#include "app/report/reportpages.h"

#include <QString>

class QPrinter;

// Routes the reports' previews and print jobs to real windows and printers (call once at start-up,
// after the application object exists).
void installReportOutput();

// Prints on the named printer, or on the default one when the name is empty or unknown, without a
// dialog; false when there is no printer or the job failed.
bool printReportDocument(const ReportDocument& doc, const QString& printerName);
// Prints on a printer the caller has chosen (the preview's print dialog, tests writing a PDF): printed (a file whole
// under its name), or why not.
ReportExport printReportDocument(const ReportDocument& doc, QPrinter& printer);
// Prints pages `from` to `to` (from 1; 0: to the last) as they are laid out, each let go once printed; printed when
// there is none.
ReportExport printReportPages(ReportPages& pages, QPrinter& printer, int from = 1, int to = 0);
bool printReportPages(ReportPages& pages, const QString& printerName);
