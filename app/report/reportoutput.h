#pragma once

#include "app/report/reportdocument.h"
#include "app/report/reportpages.h"

#include <functional>

// Where previews and print jobs go. The window system's handlers live in app/controls
// (installReportOutput); without them a preview or a print is only reported on the console.
// Tests install their own handlers to look at what would have been shown or printed.
namespace ReportOutput {

// A preview takes the pages as it shows them (ReportPages lays them out as they are asked for).
using PreviewHandler = std::function<void(ReportPages&)>;
// Prints on the named printer (empty: the default one) without a dialog, taking the pages in order; false when it
// failed.
using PrintHandler = std::function<bool(ReportPages&, const QString& printerName)>;

// Each returns the previous handler; an empty handler puts the console one back.
PreviewHandler setPreviewHandler(PreviewHandler h);
// A handler that looks at the whole document, laid out to its last page first.
PreviewHandler setPreviewHandler(std::function<void(const ReportDocument&)> h);
PrintHandler setPrintHandler(PrintHandler h);
// A handler that looks at the whole document, laid out to its last page first.
PrintHandler setPrintHandler(std::function<bool(const ReportDocument&, const QString& printerName)> h);

void preview(ReportPages& pages);
bool print(ReportPages& pages, const QString& printerName);

} // namespace ReportOutput
