/*
 * Holds one preview handler and one print handler in function-local statics, each starting as a
 * console handler that only writes a line to stderr. The setters swap a handler in and return the
 * one before, and preview() and print() hand the pages to whichever is installed.
 */
#include "app/report/reportoutput.h"

#include <QTextStream>

namespace {

void consolePreview(ReportPages& pages)
{
    // The pages are laid out to the last one first, so laidOut() gives the full count in the
    // message.
    pages.complete();
    QTextStream(stderr) << "Pré-visualização sem janelas: " << pages.title() << " (" << pages.laidOut()
                        << " páginas)\n";
}

bool consolePrint(ReportPages& pages, const QString& printerName)
{
    QTextStream(stderr) << "Impressão sem impressora instalada: " << pages.title() << " -> " << printerName << '\n';
    return false;
}

ReportOutput::PreviewHandler& previewHandler()
{
    // Built on first use, so a setter called before any preview still finds the console handler to
    // hand back.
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
    // An empty std::function throws std::bad_function_call when called, so the console handler is
    // put back instead.
    previewHandler() = h ? std::move(h) : PreviewHandler(consolePreview);
    return old;
}

ReportOutput::PreviewHandler ReportOutput::setPreviewHandler(std::function<void(const ReportDocument&)> h)
{
    if (!h)
        return setPreviewHandler(PreviewHandler());
    // whole() lays out every page before the document handler sees it.
    return setPreviewHandler([h = std::move(h)](ReportPages& pages) { h(pages.whole()); });
}

ReportOutput::PrintHandler ReportOutput::setPrintHandler(PrintHandler h)
{
    PrintHandler old = printHandler();
    printHandler() = h ? std::move(h) : PrintHandler(consolePrint);
    return old;
}

ReportOutput::PrintHandler
ReportOutput::setPrintHandler(std::function<bool(const ReportDocument&, const QString& printerName)> h)
{
    if (!h)
        return setPrintHandler(PrintHandler());
    return setPrintHandler(
        [h = std::move(h)](ReportPages& pages, const QString& printerName) { return h(pages.whole(), printerName); });
}

void ReportOutput::preview(ReportPages& pages)
{
    previewHandler()(pages);
}

bool ReportOutput::print(ReportPages& pages, const QString& printerName)
{
    return printHandler()(pages, printerName);
}
