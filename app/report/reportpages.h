#pragma once

#include "app/report/reportdocument.h"

// A report's pages, laid out as they are asked for: a preview shows the first page of a long listing
// while the rest is still being laid out. Pages already laid out are kept.
class ReportPages
{
public:
    // Pages that are already whole.
    explicit ReportPages(ReportDocument doc);
    virtual ~ReportPages();
    ReportPages(const ReportPages&) = delete;
    ReportPages& operator=(const ReportPages&) = delete;

    const QString& title() const { return m_doc.title; }
    const QSizeF& pageSizeMm() const { return m_doc.pageSizeMm; }
    // Every page is laid out: the count is known.
    bool isComplete() const { return m_complete; }
    // Pages laid out so far.
    int laidOut() const { return m_doc.pageCount(); }

    // The page, laid out first when it is not yet; null when the report has fewer pages.
    const ReportPage* page(int index);
    // Lays out further pages for about `milliseconds` (at least one more page); false once complete.
    bool layOutMore(int milliseconds);
    // Every page, laid out to the end.
    const ReportDocument& whole();
    // An image of one page (laid out first when needed); null when there is no such page.
    QImage pageImage(int index, double dotsPerInch);

protected:
    ReportPages();
    // Lays out at least one more page; false when the last one is done. Sets m_complete at the end.
    virtual bool next() { return false; }

    ReportDocument m_doc;
    bool m_complete = true;
};
