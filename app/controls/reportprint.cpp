/*
 * Sends laid-out report pages to a printer or to a PDF file, and installs these routines as the
 * report output's preview and print handlers. printReportPages first checks that the first page
 * exists. It then paints straight to the printer or, for a file, paints to a partial path and
 * hands the file to putInPlace. The overloads that take a printer name pick a printer and pass a
 * QPrinter to the overloads that take one.
 */
#include "app/controls/reportprint.h"

#include "app/controls/reportpreview.h"
#include "app/report/reportoutput.h"
#include "app/wholefile.h"

#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScopeGuard>

namespace {

QPageLayout layoutFor(const QSizeF& pageSizeMm)
{
    // A page wider than tall is described as its portrait size turned to landscape: 297 by 210 mm
    // becomes 210 by 297 with Landscape orientation.
    const bool turned = pageSizeMm.width() > pageSizeMm.height();
    const QSizeF portrait = turned ? pageSizeMm.transposed() : pageSizeMm;
    // A4 and the other standard sheets go by name, so the driver picks the right tray.
    const QPageSize size(portrait, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch);
    return QPageLayout(size, turned ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF());
}

bool paintPages(ReportPages& pages, QPrinter& printer, int from, int to)
{
    const ReportPage* page = pages.page(from - 1);
    printer.setFullPage(true);
    printer.setPageLayout(layoutFor(pages.pageSizeMm()));
    if (printer.docName().isEmpty())
        printer.setDocName(pages.title());
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    // Converts the document's own dots per inch to the printer's, so each page is drawn at the
    // printer's resolution.
    const double scale = printer.logicalDpiX() / ReportDocument::DotsPerInch;
    // Pages are fetched one at a time as the loop advances. From 2 to 3, it prints index 1, then
    // index 2, and stops because 3 < 3 fails. With to at 0, it runs until page() returns null.
    for (int i = from - 1; page; page = (to <= 0 || i + 1 < to) ? pages.page(++i) : nullptr) {
        // Every page after the first starts a new sheet, and a refused new page ends the job as
        // failed.
        if (i > from - 1 && !printer.newPage())
            return false;
        ReportDocument::paintPage(painter, *page, scale);
    }
    return painter.end();
}

} // namespace

ReportExport printReportPages(ReportPages& pages, QPrinter& printer, int from, int to)
{
    // An empty range, or a first page past the end, counts as printed with nothing sent.
    if (!pages.page(from - 1))
        return {true, QString(), 0};
    const QString name = printer.outputFileName();
    if (name.isEmpty()) {
        if (!paintPages(pages, printer, from, to))
            return {false, QStringLiteral("A impressora não aceitou a impressão."), 0};
        return {true, QString(), 0};
    }
    // A print to a file is written beside the file's name, which it takes only when whole: the printer tells of a
    // failed write only at a page's end, so the PDF is read back.
    WholeFile file(name, WholeFile::Access::AsBefore, WholeFile::Content::Pdf);
    if (!file.isOpen())
        return putInPlace(file);
    // The printer writes to the partial path by name itself, so the handle WholeFile opened is
    // closed first.
    file.file().close();
    printer.setOutputFileName(file.partialPath());
    // The caller's printer gets its file name back on every return, failed or not.
    const auto named = qScopeGuard([&] { printer.setOutputFileName(name); });
    if (!paintPages(pages, printer, from, to))
        return {false, QStringLiteral("Não foi possível escrever o PDF."), 0};
    return putInPlace(file);
}

ReportExport printReportDocument(const ReportDocument& doc, QPrinter& printer)
{
    ReportPages pages(doc);
    return printReportPages(pages, printer);
}

namespace {

template <typename Print> bool onNamedPrinter(const QString& printerName, Print print)
{
    // An empty or unknown name falls back to the default printer; with no printer at all the
    // result is false.
    QPrinterInfo info = printerName.isEmpty() ? QPrinterInfo::defaultPrinter() : QPrinterInfo::printerInfo(printerName);
    if (info.isNull())
        info = QPrinterInfo::defaultPrinter();
    if (info.isNull())
        return false;
    QPrinter printer(info, QPrinter::HighResolution);
    return print(printer);
}

} // namespace

bool printReportDocument(const ReportDocument& doc, const QString& printerName)
{
    // Only whether the job was written is passed on; the reason is dropped.
    return onNamedPrinter(printerName, [&doc](QPrinter& printer) { return printReportDocument(doc, printer).written; });
}

bool printReportPages(ReportPages& pages, const QString& printerName)
{
    return onNamedPrinter(printerName,
                          [&pages](QPrinter& printer) { return printReportPages(pages, printer).written; });
}

void installReportOutput()
{
    ReportOutput::setPreviewHandler([](ReportPages& pages) { showReportPreview(pages); });
    ReportOutput::setPrintHandler(
        [](ReportPages& pages, const QString& printerName) { return printReportPages(pages, printerName); });
}
