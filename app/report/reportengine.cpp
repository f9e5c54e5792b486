// Runs the bands over the rows and places them on pages, a page at a time.
#include "app/report/reportengine.h"

#include "app/report/report.h"
#include "app/report/reportformat.h"
#include "app/report/reporttable.h"

#include <algorithm>

namespace {

// Millimetres to dots, about 28.35 per mm. Eps, a hundredth of a dot, absorbs rounding when
// positions are compared.
constexpr double Dpm = ReportDocument::DotsPerMm;
constexpr double Eps = 0.01;

} // namespace

// Page geometry is converted to dots once: an A4 page is 210 × 28.35 ≈ 5953 dots wide. The column
// width shares the body among the columns once the gaps are taken out: a 5000-dot body in 3
// columns with 100-dot gaps gives (5000 − 200) / 3 = 1600 each.
ReportEngine::ReportEngine(Report& report, PageSink pageDone, ReportTableSink* table, bool tableOnly)
    : m_r(report), m_pageDone(std::move(pageDone)), m_table(table), m_totals(report),
      m_bands(report, m_totals, tableOnly)
{
    const QSizeF page = report.pageSizeMm();
    m_pageW = page.width() * Dpm;
    m_pageH = page.height() * Dpm;
    const QMarginsF m = report.margins();
    m_left = m.left() * Dpm;
    m_top = m.top() * Dpm;
    m_bodyW = m_pageW - (m.left() + m.right()) * Dpm;
    m_bottomMargin = m.bottom() * Dpm;
    m_colW = (m_bodyW - (report.columns() - 1) * report.columnGap() * Dpm) / report.columns();
}

void ReportEngine::activate(const QVariantList* row)
{
    // Points the report's expressions at this row and at the lazy reader of its batch, so values
    // are read from where they lie.
    m_r.m_activeRow = row;
    m_r.m_lazyRows = m_lazy;
}

void ReportEngine::begin()
{
    m_r.m_pageNumber = 0;
    activate(nullptr);
    m_s = ReportEngineState();
    // One open flag per group level, all closed at the start.
    m_s.open.assign(m_r.groups().size(), 0);
    m_keptText.clear();
}

void ReportEngine::keepPageStarts(std::function<void(int)> begun, bool rowStarts)
{
    // begun gets each page number as its page starts. rowStarts makes row() and finish() save the
    // state first, so a caller can later resume there with restore.
    m_keepStarts = rowStarts;
    m_begun = std::move(begun);
}

void ReportEngine::markRowStart()
{
    // Assigned in place: the vectors keep their storage from row to row.
    m_rowStart.pageNumber = m_r.m_pageNumber;
    m_rowStart.y = m_s.y;
    m_rowStart.bottom = m_s.bottom;
    m_rowStart.bodyStart = m_s.bodyStart;
    m_rowStart.rowH = m_s.rowH;
    m_rowStart.col = m_s.col;
    m_rowStart.pageOpen = m_s.pageOpen;
    m_rowStart.started = m_s.started;
    m_rowStart.hasPrev = m_s.hasPrev;
    m_rowStart.detailCount = m_s.detailCount;
    m_rowStart.open = m_s.open;
    m_rowStart.prevKeys = m_s.prevKeys;
    // Totals and the report's kept values are copied too, so a restore replays the row with the
    // figures it started with.
    m_rowStart.totals = m_totals.figures();
    const auto& kept = m_r.m_kept;
    // Resized, then assigned element by element from the pointed-to values, so storage is reused.
    m_rowStart.kept.resize(kept.size());
    for (size_t i = 0; i < kept.size(); ++i)
        m_rowStart.kept[i] = *kept[i];
}

void ReportEngine::restore(const ReportEngineState& state, const QVariantList* previous)
{
    // Rewinds to a saved row start. The page number, totals and kept values go back, the page
    // being built is dropped, and previous becomes the row that footers will read.
    m_s = state;
    // The keys kept are the state's, whose texts are not known.
    m_keptText.clear();
    m_r.m_pageNumber = state.pageNumber;
    m_totals.setFigures(state.totals);
    for (size_t i = 0; i < state.kept.size() && i < m_r.m_kept.size(); ++i)
        *m_r.m_kept[i] = state.kept[i];
    m_prevRow = previous;
    activate(previous);
    m_page = ReportPage();
}

namespace {

// Two group keys are equal as QVariant's == has it; the common kinds of key are compared without its generic path.
bool sameKey(const QVariant& a, const QVariant& b)
{
    // The fast paths run only when both keys hold the same type; any other pair, such as an Int
    // beside a LongLong, falls back to QVariant's ==.
    const QMetaType type = VariantPeek::type(a);
    if (type == VariantPeek::type(b)) {
        switch (type.id()) {
        case QMetaType::QString:
            return *static_cast<const QString*>(a.constData()) == *static_cast<const QString*>(b.constData());
        case QMetaType::Int:
            return *static_cast<const int*>(a.constData()) == *static_cast<const int*>(b.constData());
        case QMetaType::QDate:
            return *static_cast<const QDate*>(a.constData()) == *static_cast<const QDate*>(b.constData());
        default:
            break;
        }
    }
    return a == b;
}

} // namespace

// Per row, the first group level whose key changed is found. Deeper groups are closed with footers
// from the innermost out, headers are opened from that level inward, and then the detail prints.
// With groups region and city, a row with the same region but a new city gives level 1: the city
// footer prints, then the city header.
void ReportEngine::row(const QVariantList* values)
{
    if (m_keepStarts)
        markRowStart();
    activate(values);
    // The first page opens with the first row; with no rows at all, finish decides.
    if (!m_s.started) {
        m_s.started = true;
        newPage();
    }
    const auto& groups = m_r.groups();
    const size_t n = groups.size();
    readGroupKeys();
    size_t level = 0;
    if (m_s.hasPrev) {
        // A key pointing at prevKeys means its raw text matched the kept text, so it is equal
        // without any comparison.
        while (level < n && (m_keyOf[level] == &m_s.prevKeys[level] || sameKey(*m_keyOf[level], m_s.prevKeys[level])))
            ++level;
        // Footers print while the group's last row is still the current one.
        activate(m_prevRow);
        for (size_t i = n; i-- > level;)
            printFooter(i);
        activate(values);
    }
    for (size_t i = level; i < n; ++i) {
        printBand(*groups[i], true);
        // Opened headers are marked, so newPage can repeat them.
        m_s.open[i] = 1;
    }
    printDetail();
    // Only the keys that changed are kept anew: the others are equal to those kept.
    for (size_t i = level; i < n; ++i) {
        // A deeper level whose text matched still points at prevKeys. It is assigned to itself and
        // keeps its kept text.
        m_s.prevKeys[i] = *m_keyOf[i];
        if (m_keyOf[i] != &m_s.prevKeys[i])
            keepKeyText(i);
    }
    m_prevRow = values;
    m_s.hasPrev = true;
}

void ReportEngine::finish()
{
    if (m_keepStarts)
        markRowStart();
    // With no rows, nothing prints unless printIfEmpty, which opens one page for the summary.
    // Otherwise every group closes while the last row is active.
    if (!m_s.started) {
        if (!m_r.printIfEmpty())
            return;
        newPage();
    } else {
        activate(m_prevRow);
        for (size_t i = m_r.groups().size(); i-- > 0;)
            printFooter(i);
    }
    if (m_r.summaryBand())
        printBand(*m_r.summaryBand(), true);
    // last decides whether the page footer prints on the final page.
    closePage(true);
    activate(nullptr);
}

void ReportEngine::readGroupKeys()
{
    const auto& groups = m_r.groups();
    m_keys.resize(groups.size());
    m_keyOf.resize(groups.size());
    m_s.prevKeys.resize(groups.size());
    // When findColumns changes m_keyColumnsVersion, the kept texts belong to other columns and are
    // dropped.
    const quint64 version = m_keyColumnsVersion;
    m_r.findColumns(
        groups.size(), [&groups](size_t i) -> const QString& { return groups[i]->groupField(); }, m_keyColumns,
        m_keyColumnsVersion);
    if (version != m_keyColumnsVersion)
        m_keptText.clear();
    m_keyText.resize(groups.size());
    m_keptText.resize(groups.size());
    // A column's key is read where it lies in the row, not copied; not read at all when the server wrote it as it
    // wrote the key kept (a listing's keys change every so many rows), which is then the key.
    for (size_t i = 0; i < groups.size(); ++i) {
        m_keyText[i] = {};
        // A group with its own key function is evaluated on every row and compared by value.
        if (groups[i]->groupKey()) {
            m_keys[i] = groups[i]->groupKey()();
            m_keyOf[i] = &m_keys[i];
            continue;
        }
        if (m_lazy)
            m_keyText[i] = m_lazy->unreadText(m_r.m_activeRow, m_keyColumns[i]);
        // A null data() means no raw text was available, so the value is read from the row. A byte
        // match with the previous row's kept text reuses that row's key instead.
        if (m_keyText[i].data() && m_s.hasPrev && m_keptText[i] && sameBytes(*m_keptText[i], m_keyText[i]))
            m_keyOf[i] = &m_s.prevKeys[i];
        else
            m_keyOf[i] = &m_r.valueAt(m_keyColumns[i]);
    }
}

void ReportEngine::keepKeyText(size_t i)
{
    // Keeps the raw text of a freshly read key for the next row's comparison; with no text, the
    // kept one is cleared, so the next row reads its value.
    if (m_keyText[i].data())
        m_keptText[i].emplace(m_keyText[i]);
    else
        m_keptText[i].reset();
}

void ReportEngine::printFooter(size_t level)
{
    ReportBand* header = m_r.groups()[level].get();
    // The level closes even when the group has no footer.
    if (header->footer())
        printBand(*header->footer(), true);
    m_s.open[level] = 0;
}

// Background and frame of a band (or of the piece of it on this page).
void ReportEngine::decorate(const ReportBand& band, const QColor& colour, double x, double width, double height)
{
    // The background is added before the frame, so the frame is drawn over it; both start at the
    // current y.
    if (colour.isValid()) {
        ReportItem& bg = m_page.items.emplace_back();
        bg.kind = ReportItem::Kind::Box;
        bg.rect = QRectF(x, m_s.y, width, height);
        bg.fill = colour;
    }
    if (band.frame()) {
        ReportItem& f = m_page.items.emplace_back();
        f.kind = ReportItem::Kind::Box;
        f.rect = QRectF(x, m_s.y, width, height);
        f.penWidth = band.frameWidth() * Dpm;
    }
}

void ReportEngine::put(ReportLaid& laid, double x)
{
    // Each item moves from band coordinates to x and the current y on the page. Items are moved
    // out, so laid is spent afterwards.
    for (ReportItem& it : laid.items) {
        translate(it, x, m_s.y);
        m_page.items.push_back(std::move(it));
    }
}

// Cuts a band at `cut`: what lies above stays on this page, the rest moves up for the next one.
bool ReportEngine::split(ReportLaid& laid, double cut, ReportLaid& rest)
{
    std::vector<size_t> moved;
    double offset = laid.height;
    for (size_t i = 0; i < laid.items.size(); ++i) {
        const QRectF& r = laid.items[i].rect;
        // Splittable items move only when they reach below the cut. Others move when they begin at
        // or below it, so an unsplittable item straddling the cut stays on this page. Moved items
        // shift up by the smallest top among them: with tops 420 and 500, they land at 0 and 80,
        // and the rest's height is laid.height − 420.
        const bool moves = laid.splittable[i] ? r.bottom() > cut + Eps : r.top() >= cut;
        if (moves) {
            moved.push_back(i);
            offset = std::min(offset, r.top());
        }
    }
    // Nothing moving, or everything moving, is no split; the caller then moves to a new page or
    // prints as is.
    if (moved.empty() || moved.size() == laid.items.size())
        return false;
    ReportLaid first;
    rest = ReportLaid();
    for (size_t i = 0, m = 0; i < laid.items.size(); ++i) {
        if (m < moved.size() && moved[m] == i) {
            ReportItem it = std::move(laid.items[i]);
            translate(it, 0, -offset);
            rest.add(std::move(it), laid.splittable[i]);
            ++m;
        } else {
            first.add(std::move(laid.items[i]), laid.splittable[i]);
        }
    }
    rest.height = laid.height - offset;
    // The first part is as tall as the cut even when its items end above it, so y then reaches the
    // page's bottom.
    first.height = cut;
    laid = std::move(first);
    return true;
}

QColor ReportEngine::bandColour(const ReportBand& band) const
{
    // Colours alternate with the number of detail rows printed so far; an even count gives the
    // first colour.
    if (band.alternateColors())
        return (m_s.detailCount % 2 == 0) ? band.alternateColors()->first : band.alternateColors()->second;
    return band.color();
}

bool ReportEngine::printBand(ReportBand& band, bool mayBreak)
{
    if (!band.isEnabled())
        return false;
    // A veto returns false, and printDetail then does not count the row.
    if (band.beforePrint() && !band.beforePrint()())
        return false;
    const bool isDetail = &band == m_r.detailBand();
    // Layouts are kept in m_laid by nesting depth, because a band prints its children and may
    // start a page that prints header bands. Each depth reuses the storage of its slot, and the
    // Printing guard lowers the depth on every return.
    if (m_printing == m_laid.size())
        m_laid.emplace_back();
    ReportLaid& laid = m_laid[m_printing];
    struct Printing
    {
        size_t& depth;
        ~Printing() { --depth; }
    } printing{++m_printing};
    m_bands.layOut(band, isDetail && m_table, laid);
    if (isDetail && m_table)
        recordRow(laid);
    const QColor colour = bandColour(band);
    // A pending row of label cells is ended before a full-width band follows it.
    flushColumns();
    // Only bands printed with mayBreak can start a page. Page header, title, column header and
    // page footer pass false, because they go at fixed places.
    if (mayBreak && m_s.y + laid.height > m_s.bottom + Eps) {
        const bool fitsOnNewPage = laid.height <= m_s.bottom - m_s.bodyStart + Eps;
        // A band that fits on a whole page, or cannot be cut, moves to a new page unless y is
        // already at the body's top; there it prints and overflows.
        if (fitsOnNewPage || !laid.canSplit()) {
            if (m_s.y > m_s.bodyStart + Eps)
                newPage();
        } else {
            // Taller than a whole page: print what fits here and carry on over the next pages.
            while (m_s.y + laid.height > m_s.bottom + Eps) {
                ReportLaid rest;
                // If nothing can be cut here, the loop tries a fresh page; at the body's top it
                // gives up and the band prints whole.
                if (!split(laid, m_s.bottom - m_s.y, rest)) {
                    if (m_s.y > m_s.bodyStart + Eps) {
                        newPage();
                        continue;
                    }
                    break;
                }
                decorate(band, colour, m_left, m_bodyW, laid.height);
                put(laid, m_left);
                newPage();
                laid = std::move(rest);
            }
        }
    }
    decorate(band, colour, m_left, m_bodyW, laid.height);
    put(laid, m_left);
    m_s.y += laid.height;
    // Totals that this band resets start again after it prints.
    m_totals.resetAfter(band);
    // Children print after their parent, each with its own break check.
    for (const auto& child : band.children())
        printBand(*child, mayBreak);
    return true;
}

void ReportEngine::printDetail()
{
    ReportBand* detail = m_r.detailBand();
    // Without a detail band, rows still count toward the totals.
    if (!detail) {
        m_totals.accumulate();
        return;
    }
    if (m_r.columns() <= 1) {
        // With one column, a row counts only if its band printed.
        if (printBand(*detail, true)) {
            ++m_s.detailCount;
            m_totals.accumulate();
        }
        return;
    }
    // Label sheets: the detail band and its children make one cell of the grid.
    if (!detail->isEnabled() || (detail->beforePrint() && !detail->beforePrint()()))
        return;
    // Each cell is laid out whole, with the children stacked below the detail.
    ReportLaid cell = m_bands.layOut(*detail, m_table != nullptr);
    if (m_table)
        recordRow(cell);
    const QColor colour = bandColour(*detail);
    for (const auto& child : detail->children()) {
        if (!child->isEnabled() || (child->beforePrint() && !child->beforePrint()()))
            continue;
        ReportLaid c = m_bands.layOut(*child);
        cell.append(std::move(c), cell.height);
    }
    // A page breaks only at a row's first column, so the cells of one row stay on the same page.
    if (m_s.col == 0 && m_s.y + cell.height > m_s.bottom + Eps && m_s.y > m_s.bodyStart + Eps)
        newPage();
    // Column 2 (from 0), with 1600-dot columns and a 100-dot gap, starts 2 × 1700 = 3400 dots
    // right of the left margin.
    const double x = m_left + m_s.col * (m_colW + m_r.columnGap() * Dpm);
    decorate(*detail, colour, x, m_colW, cell.height);
    put(cell, x);
    // The row is as tall as its tallest cell; flushColumns advances y by that height when the row
    // fills or a band follows.
    m_s.rowH = std::max(m_s.rowH, cell.height);
    if (++m_s.col == m_r.columns())
        flushColumns();
    ++m_s.detailCount;
    m_totals.accumulate();
    m_totals.resetAfter(*detail);
}

void ReportEngine::flushColumns()
{
    if (m_s.col > 0) {
        m_s.y += m_s.rowH;
        m_s.col = 0;
        m_s.rowH = 0;
    }
}

void ReportEngine::recordRow(ReportLaid& laid)
{
    const auto leftOf = [](const auto& a, const auto& b) { return a.first.left() < b.first.left(); };
    // Cells mostly come left to right already.
    if (!std::is_sorted(laid.cells.begin(), laid.cells.end(), leftOf))
        std::sort(laid.cells.begin(), laid.cells.end(), leftOf);
    std::vector<ReportCell> row;
    row.reserve(laid.cells.size());
    for (auto& [rect, cell] : laid.cells)
        row.push_back(std::move(cell));
    if (!m_headerWritten) {
        m_headerWritten = true;
        m_table->header(m_r.columnHeaderBand() ? columnCaptions(*m_r.columnHeaderBand(), laid) : QStringList());
    }
    // The cells are cleared once their values have been moved out.
    laid.cells.clear();
    m_table->row(row);
}

// Each column header caption names the column it overlaps most.
QStringList ReportEngine::columnCaptions(const ReportBand& columnHeader, const ReportLaid& laid)
{
    QStringList header;
    for (size_t i = 0; i < laid.cells.size(); ++i)
        header << QString();
    for (const auto& e : columnHeader.elements()) {
        // Only enabled text elements count. Each goes to the cell it overlaps most horizontally,
        // and a cell keeps the first caption that claims it; a caption overlapping no cell is
        // unused.
        if (e->kind() != ReportElement::Kind::Text || !e->isEnabled())
            continue;
        const QRectF h = toDots(e->geometry());
        double bestOverlap = 0;
        int best = -1;
        for (size_t i = 0; i < laid.cells.size(); ++i) {
            const QRectF& c = laid.cells[i].first;
            const double overlap = std::min(h.right(), c.right()) - std::max(h.left(), c.left());
            if (overlap > bestOverlap) {
                bestOverlap = overlap;
                best = int(i);
            }
        }
        if (best >= 0 && header[best].isEmpty())
            header[best] = static_cast<const ReportText&>(*e).text().trimmed();
    }
    return header;
}

void ReportEngine::newPage()
{
    // On each new page, the previous page closes and y goes back to the top margin. Then come the
    // page header (on page 1 only if allowed), the title on page 1, the column header, and the
    // headers of open groups marked to repeat.
    if (m_s.pageOpen)
        closePage(false);
    m_page = ReportPage();
    // Pages of a listing hold about as many items as the fullest before: no regrowing of large items.
    m_page.items.reserve(m_lastPageItems);
    m_s.pageOpen = true;
    ++m_r.m_pageNumber;
    if (m_begun)
        m_begun(m_r.m_pageNumber);
    m_s.y = m_top;
    m_s.col = 0;
    m_s.rowH = 0;
    ReportBand* footer = m_r.pageFooterBand();
    // bottom leaves room for the page footer. On A4 (≈ 8419 dots) with a 10 mm bottom margin and a
    // 15 mm footer: 8419 − 283 − 425 ≈ 7710.
    m_s.bottom = m_pageH - m_bottomMargin - (footer && footer->isEnabled() ? footer->height() * Dpm : 0);
    const bool first = m_r.pageNumber() == 1;
    if (m_r.pageHeaderBand() && (!first || m_r.pageHeaderOnFirstPage()))
        printBand(*m_r.pageHeaderBand(), false);
    if (first && m_r.titleBand())
        printBand(*m_r.titleBand(), false);
    if (m_r.columnHeaderBand())
        printBand(*m_r.columnHeaderBand(), false);
    if (!first)
        for (size_t i = 0; i < m_s.open.size(); ++i)
            if (m_s.open[i] && m_r.groups()[i]->repeatOnNewPage())
                printBand(*m_r.groups()[i], false);
    // bodyStart is where rows begin, and it marks a page that has nothing on it yet.
    m_s.bodyStart = m_s.y;
}

void ReportEngine::closePage(bool last)
{
    // Pending label cells are flushed first. The footer is then placed at a fixed spot at the
    // page's foot and printed without breaks.
    flushColumns();
    m_s.pageOpen = false;
    ReportBand* footer = m_r.pageFooterBand();
    if (footer && footer->isEnabled() && (!last || m_r.pageFooterOnLastPage())) {
        m_s.y = m_pageH - m_bottomMargin - footer->height() * Dpm;
        printBand(*footer, false);
    }
    // The largest item count seen so far sizes the reserve for later pages.
    m_lastPageItems = std::max(m_lastPageItems, m_page.items.size());
    // The page is handed off by move, and m_page is then reset, so the next page starts empty.
    m_pageDone(std::move(m_page), m_r.m_pageNumber);
    m_page = ReportPage();
}
