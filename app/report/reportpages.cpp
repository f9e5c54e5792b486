#include "app/report/reportpages.h"

#include <QElapsedTimer>
#include <QImage>

ReportPages::ReportPages(ReportDocument doc) : m_doc(std::move(doc)) {}

ReportPages::ReportPages() : m_complete(false) {}

ReportPages::~ReportPages() = default;

const ReportPage* ReportPages::page(int index)
{
    if (index < 0)
        return nullptr;
    while (index >= m_doc.pageCount() && !m_complete)
        next();
    return index < m_doc.pageCount() ? &m_doc.pages[size_t(index)] : nullptr;
}

bool ReportPages::layOutMore(int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (!m_complete) {
        next();
        if (clock.elapsed() >= milliseconds)
            break;
    }
    return !m_complete;
}

const ReportDocument& ReportPages::whole()
{
    while (!m_complete)
        next();
    return m_doc;
}

QImage ReportPages::pageImage(int index, double dotsPerInch)
{
    return page(index) ? m_doc.pageImage(index, dotsPerInch) : QImage();
}
