// A report's pages laid out as they are asked for, a few of them kept. Where every eighth page begins is remembered
// (the row it began on, the copy, and the engine's state at that row's start), so that any page can be laid out
// again, the same, from the nearest before it: a jump to a page far back costs a few pages' layout, and what is
// remembered of a page is a few dozen bytes. Every copy reads the same rows, through the one cursor. Pages taken once
// and in order (a printer's) of a report of one copy are laid out from a query read forward, and only the last one
// asked is kept.
#include "app/report/report.h"
#include "app/report/reportengine.h"
#include "app/report/reportfeed.h"

#include "app/clock.h"

#include <QScopeGuard>

#include <list>

class ReportLazyPages final : public ReportPages
{
public:
    ReportLazyPages(Report& report, bool inOrder)
        : ReportPages(report.m_title, report.pageSizeMm(), report.m_landscape), m_r(report), m_inOrder(inOrder)
    {
        if (m_r.m_beforePrint)
            m_r.m_beforePrint();
    }

    ~ReportLazyPages() override
    {
        m_r.m_activeRow = nullptr;
        m_r.m_lazyRows = nullptr;
    }

    const ReportPage* page(int index) override
    {
        if (index < 0)
            return nullptr;
        if (const ReportPage* p = kept(index))
            return p;
        m_want = index;
        const auto wanted = qScopeGuard([this] { m_want = -1; });
        if (m_restartable) {
            // Read forward only: pages before this one are let go, and a page already passed is laid out again
            // from the first.
            m_kept.remove_if([index](const auto& kept) { return kept.first < index; });
            if (!(m_complete && index >= m_count)) {
                if (index <= m_lastDone) {
                    if (m_r.m_beforePrint)
                        m_r.m_beforePrint();
                    startCopy(0, 0);
                }
                while (!kept(index) && step()) {
                }
            }
        } else if (index >= m_count || !m_seekable) {
            while (index >= m_count && !m_complete)
                next();
        } else {
            // Laid out again: from where it began, unless the engine is laying it out from its start now.
            if (!(m_engine && m_open == index && m_openWhole))
                restart(index);
            while (!kept(index) && step()) {
            }
        }
        return kept(index);
    }

    const ReportDocument& whole() override
    {
        if (m_doc.pages.empty())
            for (int i = 0; const ReportPage* p = page(i); ++i)
                m_doc.pages.push_back(*p);
        return m_doc;
    }

protected:
    bool next() override
    {
        if (!m_complete && !m_restartable && !atFrontier()) {
            if (m_count / StartEvery < int(m_starts.size()))
                restart(m_count);
            else // the first page not counted begins the next copy
                startCopy(m_starts.back().copy + 1, m_count);
        }
        const int before = m_count;
        while (!m_complete && m_count == before)
            step();
        return !m_complete;
    }

private:
    // Pages kept for showing again without laying them out: about a screenful of thumbnails, or pages turned back.
    static constexpr size_t Kept = 16;
    // Where every so many pages begin is remembered: a page is laid out again from the nearest before it.
    static constexpr int StartEvery = 8;

    struct Start
    {
        int copy;
        int offset; // pages of the copies before
        qint64 row; // the row it began on (the rows' count: on the summary)
        ReportEngineState state;
    };

    const ReportPage* kept(int index) const
    {
        for (const auto& [i, p] : m_kept)
            if (i == index)
                return &p;
        return nullptr;
    }

    // The engine lays out the first page not yet counted, from its start (or is between copies just before it).
    bool atFrontier() const
    {
        if (!m_engine || m_copyDone)
            return m_pagesBefore + m_copyPages == m_count;
        return m_open == m_count && m_openWhole;
    }

    // One more row (or the end of a copy); false once every copy is done.
    bool step()
    {
        if (!m_engine || m_copyDone) {
            if (m_copy + 1 >= m_r.m_copies) {
                m_complete = true;
                return false;
            }
            startCopy(m_copy + 1, m_pagesBefore + m_copyPages);
            return true;
        }
        const QVariantList* values = nullptr;
        m_row = m_feed->position();
        if (m_feed->next(values)) {
            m_engine->row(values);
        } else {
            m_engine->finish();
            // The engine and the rows stay, to lay this copy's pages out again.
            m_copyPages = m_r.m_pageNumber;
            m_copyDone = true;
        }
        return true;
    }

    void startCopy(int copy, int offset)
    {
        // A copy begins with no row current, and the rows being read go with their feed.
        m_r.m_activeRow = nullptr;
        m_r.m_lazyRows = nullptr;
        m_copy = copy;
        m_pagesBefore = offset;
        m_copyPages = 0;
        m_copyDone = false;
        if (m_r.m_beforeCopy)
            m_r.m_beforeCopy(copy);
        m_engine.reset();
        // Every copy, and every page laid out again, reads the rows the first copy read: one moment, with no query
        // run again. Only rows read forward are read anew, from the first.
        if (m_feed && m_feed->canSeek()) {
            m_feed->seek(0);
        } else {
            m_feed.reset();
            m_feed = std::make_unique<ReportRowFeed>(m_r, !m_inOrder || m_r.m_copies > 1);
        }
        m_engine = std::make_unique<ReportEngine>(
            m_r, [this](ReportPage&& page, int number) { pageDone(std::move(page), number); });
        // Laid out again, a page shows the date and time it first showed.
        m_engine->setNow(m_now);
        m_engine->setLazyRows(m_feed.get());
        m_seekable = m_feed->canSeek();
        m_restartable = !m_seekable && m_feed->canReread();
        m_lastDone = offset - 1;
        if (m_seekable)
            m_engine->keepPageStarts([this](int number) { begun(number); });
        else
            m_engine->keepPageStarts(
                [this](int number) {
                    m_open = m_pagesBefore + number - 1;
                    m_openWhole = true;
                },
                false);
        m_engine->begin();
        m_open = -1;
    }

    void begun(int number)
    {
        m_open = m_pagesBefore + number - 1;
        m_openWhole = true;
        if (m_open % StartEvery == 0 && m_open / StartEvery == int(m_starts.size()))
            m_starts.push_back({m_copy, m_pagesBefore, m_row, m_engine->rowStart()});
    }

    void pageDone(ReportPage&& page, int number)
    {
        const int index = m_pagesBefore + number - 1;
        const bool whole = m_openWhole && index == m_open;
        m_openWhole = false;
        if (index >= m_count)
            m_count = index + 1;
        m_lastDone = index;
        // A report that cannot be read again keeps every page (a document's few); another keeps those asked for,
        // and one read forward those that came with it too (a band taller than a page), until a later one is asked.
        if (!whole || (m_seekable && index != m_want) || (m_restartable && (m_want < 0 || index < m_want)) ||
            kept(index))
            return;
        m_kept.emplace_front(index, std::move(page));
        if (m_seekable && m_kept.size() > Kept)
            m_kept.pop_back();
    }

    // Lays out again from where the nearest remembered page at or before `index` began: the page then in progress is
    // laid out from the row on, not whole; the pages from there on are.
    void restart(int index)
    {
        const Start& s = m_starts.at(size_t(index / StartEvery));
        if (!m_engine || m_copy != s.copy)
            startCopy(s.copy, s.offset);
        m_pagesBefore = s.offset;
        m_copyDone = false;
        const QVariantList* previous = nullptr;
        if (s.state.hasPrev) {
            m_feed->seek(s.row - 1);
            m_feed->next(previous);
        } else {
            m_feed->seek(s.row);
        }
        m_engine->restore(s.state, previous);
        m_open = s.state.pageOpen ? m_pagesBefore + s.state.pageNumber - 1 : -1;
        m_openWhole = false;
    }

    Report& m_r;
    // Taken once and in order: the rows are read forward.
    const bool m_inOrder;
    std::unique_ptr<ReportEngine> m_engine;
    std::unique_ptr<ReportRowFeed> m_feed;
    bool m_seekable = true;
    // The rows are read forward, and can be read again from the first: a passed page is laid out again from there.
    bool m_restartable = false;
    // The last page laid out in this pass.
    int m_lastDone = -1;
    int m_copy = -1;
    int m_pagesBefore = 0;
    int m_copyPages = 0;
    bool m_copyDone = false;
    const QDateTime m_now = Clock::now();
    // The row handed to the engine now, the page it lays out (-1: none), and whether from that page's start.
    qint64 m_row = 0;
    int m_open = -1;
    bool m_openWhole = false;
    // The page to keep when it is done.
    int m_want = -1;
    std::vector<Start> m_starts;
    std::list<std::pair<int, ReportPage>> m_kept;
};

std::unique_ptr<ReportPages> Report::pagesAsAsked()
{
    return std::make_unique<ReportLazyPages>(*this, false);
}

std::unique_ptr<ReportPages> Report::pagesInOrder()
{
    return std::make_unique<ReportLazyPages>(*this, true);
}
