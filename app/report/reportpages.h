#pragma once

#include "app/report/reportdocument.h"

#include <QImage>

// A report's pages as they are asked for: a preview shows the first page of a long listing while the rest is still
// being laid out, and a printer takes them in order. These are pages laid out whole beforehand (a document); a
// report's own (Report::pagesAsAsked) are laid out as asked, and only a few are kept.
class ReportPages
{
public:
    explicit ReportPages(ReportDocument doc);
    virtual ~ReportPages();
    ReportPages(const ReportPages&) = delete;
    ReportPages& operator=(const ReportPages&) = delete;

    const QString& title() const { return m_doc.title; }
    const QSizeF& pageSizeMm() const { return m_doc.pageSizeMm; }
    // Every page is laid out: the count is known.
    bool isComplete() const { return m_complete; }
    // Pages laid out so far.
    int laidOut() const { return m_count; }

    // The page, laid out first when it is not yet; null when the report has fewer pages. Valid until the next call.
    virtual const ReportPage* page(int index);
    // Lays out further pages for about `milliseconds` (at least one more page); false once complete.
    bool layOutMore(int milliseconds);
    // Lays out to the last page: the count is then known.
    void complete();
    // Every page kept in one document: for tests and documents of a few pages.
    virtual const ReportDocument& whole();
    // An image of one page (laid out first when needed); null when there is no such page.
    QImage pageImage(int index, double dotsPerInch);

protected:
    ReportPages(const QString& title, const QSizeF& pageSizeMm, bool landscape);
    // Lays out one more page past those counted; false when the last one is done. Sets m_complete at the end.
    virtual bool next() { return false; }

    ReportDocument m_doc;
    bool m_complete = true;
    int m_count = 0;
};
