#pragma once

#include "app/report/reportdocument.h"

#include <QString>

class QPrinter;

// Routes the reports' previews and print jobs to real windows and printers (call once at start-up,
// after the application object exists).
void installReportOutput();

// Prints on the named printer, or on the default one when the name is empty or unknown, without a
// dialog; false when there is no printer or the job failed.
bool printReportDocument(const ReportDocument& doc, const QString& printerName);
// Prints on a printer the caller has chosen (the preview's print dialog, tests writing a PDF).
bool printReportDocument(const ReportDocument& doc, QPrinter& printer);
