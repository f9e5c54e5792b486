// A report's outputs: every one lays the report out a page at a time.
#include "app/report/report.h"
#include "app/report/reportcursor.h"
#include "app/report/reportengine.h"
#include "app/report/reportfeed.h"
#include "app/report/reportoutput.h"
#include "app/report/reporttable.h"

#include "app/db.h"

#include <QScopeGuard>

#include <algorithm>

void Report::layOut(const std::function<void(ReportPage&&, int)>& page, ReportTableSink* table, bool tableOnly)
{
    // The rows read here go with this call, a failure's included: none stays current for code that asks later.
    const auto noRow = qScopeGuard([this] {
        m_activeRow = nullptr;
        m_lazyRows = nullptr;
    });
    if (m_beforePrint)
        m_beforePrint();
    // The spreadsheet takes the first copy's rows, and nothing of the others.
    const int copies = tableOnly ? std::min(m_copies, 1) : m_copies;
    // Copies of a query read the same rows, through one cursor the server keeps for them all: one moment.
    std::optional<ReportRowFeed> shared;
    if (m_query && copies > 1)
        shared.emplace(*this, true);
    for (int copy = 0; copy < copies; ++copy) {
        // A copy begins with no row current.
        m_activeRow = nullptr;
        m_lazyRows = nullptr;
        if (m_beforeCopy)
            m_beforeCopy(copy);
        ReportEngine engine(*this, page, copy == 0 ? table : nullptr, tableOnly);
        engine.begin();
        if (m_needData) {
            while (m_needData())
                engine.row(nullptr);
        } else if (shared) {
            if (copy > 0)
                shared->seek(0);
            engine.setLazyRows(&*shared);
            for (const QVariantList* values = nullptr; shared->next(values);)
                engine.row(values);
        } else if (m_query) {
            // Rows as the Db layer reads them: two buffers, as the previous row stays current for the
            // group footers that close on the next one.
            std::optional<ReportRecordReader> reader;
            QVariantList values[2];
            int k = 0;
            ReportCursor::readAll(*m_query, [&](const DbStreamRow& row) {
                if (!reader) {
                    reader.emplace(row);
                    setColumnNames(reader->columns());
                }
                reader->read(row, values[k]);
                engine.row(&values[k]);
                k ^= 1;
            });
        } else {
            for (int i = 0; i < m_rows.rowCount(); ++i)
                engine.row(&m_rows.row(i));
        }
        engine.finish();
    }
}

ReportDocument Report::prepare()
{
    ReportDocument doc;
    doc.title = m_title;
    doc.pageSizeMm = pageSizeMm();
    doc.landscape = m_landscape;
    ReportTableKeeper table(doc.table);
    layOut([&doc](ReportPage&& page, int) { doc.pages.push_back(std::move(page)); }, &table);
    return doc;
}

ReportExport Report::exportPdf(const QString& path)
{
    std::optional<ReportPdfWriter> pdf;
    layOut([&](ReportPage&& page, int) {
        if (!pdf)
            pdf.emplace(path, m_title, pageSizeMm());
        pdf->write(page);
    });
    return pdf ? pdf->finish() : ReportExport{true, QString(), 0};
}

// A spreadsheet takes the rows as printed, not the pages: they are dropped as they are laid out.
ReportExport Report::exportCsv(const QString& path)
{
    ReportCsvWriter csv(path);
    layOut([](ReportPage&&, int) {}, &csv, true);
    return csv.finish();
}

ReportExport Report::exportXlsx(const QString& path)
{
    ReportXlsxWriter xlsx(path, m_title);
    layOut([](ReportPage&&, int) {}, &xlsx, true);
    return xlsx.finish();
}

void Report::preview()
{
    const std::unique_ptr<ReportPages> pages = pagesAsAsked();
    ReportOutput::preview(*pages);
}

// The printer takes the pages in order, each laid out as it is printed.
bool Report::print(const QString& printerName)
{
    const std::unique_ptr<ReportPages> pages = pagesInOrder();
    return ReportOutput::print(*pages, printerName);
}
