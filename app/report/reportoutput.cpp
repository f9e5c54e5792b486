#include "app/report/reportoutput.h"

#include <QTextStream>

namespace {

void consolePreview(ReportPages& pages)
{
    const ReportDocument& doc = pages.whole();
    QTextStream(stderr) << "Pré-visualização sem janelas: " << doc.title << " (" << doc.pageCount() << " páginas)\n";
}

bool consolePrint(const ReportDocument& doc, const QString& printerName)
{
    QTextStream(stderr) << "Impressão sem impressora instalada: " << doc.title << " -> " << printerName << '\n';
    return false;
}

ReportOutput::PreviewHandler& previewHandler()
{
    static ReportOutput::PreviewHandler h = consolePreview;
    return h;
}

ReportOutput::PrintHandler& printHandler()
{
    static ReportOutput::PrintHandler h = consolePrint;
    return h;
}

} // namespace

ReportOutput::PreviewHandler ReportOutput::setPreviewHandler(PreviewHandler h)
{
    PreviewHandler old = previewHandler();
    previewHandler() = h ? std::move(h) : PreviewHandler(consolePreview);
    return old;
}

ReportOutput::PreviewHandler ReportOutput::setPreviewHandler(std::function<void(const ReportDocument&)> h)
{
    if (!h)
        return setPreviewHandler(PreviewHandler());
    return setPreviewHandler([h = std::move(h)](ReportPages& pages) { h(pages.whole()); });
}

ReportOutput::PrintHandler ReportOutput::setPrintHandler(PrintHandler h)
{
    PrintHandler old = printHandler();
    printHandler() = h ? std::move(h) : PrintHandler(consolePrint);
    return old;
}

void ReportOutput::preview(ReportPages& pages)
{
    previewHandler()(pages);
}

bool ReportOutput::print(const ReportDocument& doc, const QString& printerName)
{
    return printHandler()(doc, printerName);
}
