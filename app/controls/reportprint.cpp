#include "app/controls/reportprint.h"

#include "app/controls/reportpreview.h"
#include "app/report/reportoutput.h"

#include <QPageLayout>
#include <QPrinter>
#include <QPrinterInfo>

namespace {

QPageLayout layoutFor(const ReportDocument& doc)
{
    const bool turned = doc.pageSizeMm.width() > doc.pageSizeMm.height();
    const QSizeF portrait = turned ? doc.pageSizeMm.transposed() : doc.pageSizeMm;
    // A4 and the other standard sheets go by name, so the driver picks the right tray.
    const QPageSize size(portrait, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch);
    return QPageLayout(size, turned ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF());
}

} // namespace

bool printReportDocument(const ReportDocument& doc, QPrinter& printer)
{
    if (doc.isEmpty())
        return true;
    printer.setFullPage(true);
    printer.setPageLayout(layoutFor(doc));
    if (printer.docName().isEmpty())
        printer.setDocName(doc.title);
    return doc.render(printer);
}

bool printReportDocument(const ReportDocument& doc, const QString& printerName)
{
    QPrinterInfo info = printerName.isEmpty() ? QPrinterInfo::defaultPrinter() : QPrinterInfo::printerInfo(printerName);
    if (info.isNull())
        info = QPrinterInfo::defaultPrinter();
    if (info.isNull())
        return false;
    QPrinter printer(info, QPrinter::HighResolution);
    return printReportDocument(doc, printer);
}

void installReportOutput()
{
    ReportOutput::setPreviewHandler([](ReportPages& pages) { showReportPreview(pages); });
    ReportOutput::setPrintHandler(
        [](const ReportDocument& doc, const QString& printerName) { return printReportDocument(doc, printerName); });
}
