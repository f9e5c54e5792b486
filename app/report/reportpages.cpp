/*
 * Holds pages in one ReportDocument. Built from a finished document, every page is there and the
 * count is known; built from a title and a page size, it starts incomplete, and a subclass's
 * next() adds pages as layOutMore() or complete() asks.
 */
#include "app/report/reportpages.h"

#include <QElapsedTimer>

ReportPages::ReportPages(ReportDocument doc) : m_doc(std::move(doc)), m_count(m_doc.pageCount()) {}

ReportPages::ReportPages(const QString& title, const QSizeF& pageSizeMm, bool landscape) : m_complete(false)
{
    m_doc.title = title;
    m_doc.pageSizeMm = pageSizeMm;
    m_doc.landscape = landscape;
}

ReportPages::~ReportPages() = default;

const ReportPage* ReportPages::page(int index)
{
    return index >= 0 && index < m_doc.pageCount() ? &m_doc.pages[size_t(index)] : nullptr;
}

bool ReportPages::layOutMore(int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (!m_complete) {
        // next() runs before the clock is read, so even zero milliseconds makes one call.
        next();
        if (clock.elapsed() >= milliseconds)
            break;
    }
    return !m_complete;
}

void ReportPages::complete()
{
    while (!m_complete)
        next();
}

const ReportDocument& ReportPages::whole()
{
    return m_doc;
}

QImage ReportPages::pageImage(int index, double dotsPerInch)
{
    const ReportPage* p = page(index);
    return p ? ReportDocument::pageImage(*p, m_doc.pageSizeMm, dotsPerInch) : QImage();
}
