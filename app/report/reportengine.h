#pragma once

#include "app/report/reportbandlayout.h"
#include "app/report/reportdocument.h"
#include "app/report/reportrows.h"
#include "app/report/reporttotals.h"

#include "app/money.h"

#include <QVariant>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class Report;
class ReportTableSink;

// What laying out needs to carry on from the start of a row: where the page in progress stands, the groups, the
// totals, and the report's own running figures (Report::keepAtPageStart). Kept where each page begins, so that a
// page can be laid out again, the same, without the pages before it.
struct ReportEngineState
{
    int pageNumber = 0;
    double y = 0, bottom = 0, bodyStart = 0, rowH = 0;
    int col = 0;
    bool pageOpen = false, started = false, hasPrev = false;
    qint64 detailCount = 0;
    std::vector<char> open;
    std::vector<QVariant> prevKeys;
    std::vector<ReportTotals::Figure> totals;
    std::vector<Money> kept;
};

// Runs the bands over the rows and places them on pages. Each finished page goes to `pageDone` and is let go; the
// detail rows as printed go to a table sink when one is given.
class ReportEngine
{
public:
    using PageSink = std::function<void(ReportPage&& page, int pageNumber)>;

    // `tableOnly`: only the table is wanted; texts are not placed where that cannot move a page break.
    ReportEngine(Report& report, PageSink pageDone, ReportTableSink* table = nullptr, bool tableOnly = false);
    ReportEngine(const ReportEngine&) = delete;
    ReportEngine& operator=(const ReportEngine&) = delete;

    // The moment its date and time texts show (by default when the engine was made).
    void setNow(const QDateTime& now) { m_bands.setNow(now); }
    void begin();
    // One more row (null for reports fed by a callback): group breaks, headers and its detail band.
    // `values` must stay valid until the next row is handed over, as group footers print on it.
    void row(const QVariantList* values);
    // Rows handed may be of `rows`, whose values are read as they are asked for.
    void setLazyRows(const ReportLazyRows* rows) { m_lazy = rows; }
    // After the last row: the last footers, the summary and the last page footer.
    void finish();

    // Tells `begun` of each page that begins; with `rowStarts`, keeps the state at the start of each row (and of the
    // finish) too, for laying pages out again from there.
    void keepPageStarts(std::function<void(int pageNumber)> begun, bool rowStarts = true);
    // The state at the start of the current row, as kept.
    const ReportEngineState& rowStart() const { return m_rowStart; }
    // Carries on from a state kept at a row's start; `previous` is the row before that one (null when none) and
    // must stay valid as `values` above. The page then in progress is not whole: its items before the row are gone.
    void restore(const ReportEngineState& state, const QVariantList* previous);

private:
    // The row whose values fields print.
    void activate(const QVariantList* row);
    void readGroupKeys();
    void keepKeyText(size_t i);
    void printFooter(size_t level);
    void decorate(const ReportBand& band, const QColor& colour, double x, double width, double height);
    void put(ReportLaid& laid, double x);
    static bool split(ReportLaid& laid, double cut, ReportLaid& rest);
    QColor bandColour(const ReportBand& band) const;
    bool printBand(ReportBand& band, bool mayBreak);
    void printDetail();
    void flushColumns();
    void recordRow(ReportLaid& laid);
    static QStringList columnCaptions(const ReportBand& columnHeader, const ReportLaid& laid);
    void newPage();
    void closePage(bool last);
    void markRowStart();

    Report& m_r;
    PageSink m_pageDone;
    ReportTableSink* m_table;
    ReportTotals m_totals;
    ReportBandLayout m_bands;
    double m_pageW = 0, m_pageH = 0, m_left = 0, m_top = 0, m_bodyW = 0, m_bottomMargin = 0, m_colW = 0;
    ReportEngineState m_s;
    ReportPage m_page;
    size_t m_lastPageItems = 0;
    bool m_headerWritten = false;
    const QVariantList* m_prevRow = nullptr;
    const ReportLazyRows* m_lazy = nullptr;
    bool m_keepStarts = false;
    ReportEngineState m_rowStart;
    std::function<void(int)> m_begun;
    // Kept from row to row so that their storage is too: this row's group keys, and one laid-out band for each
    // band being printed at once (a page's header and footer print inside a band's printing).
    std::vector<QVariant> m_keys;
    // Each group's key in this row: in the row itself, or in m_keys for a key made by code.
    std::vector<const QVariant*> m_keyOf;
    // Each key's text in this row when its value was not read (without data if read), and the text of each key kept
    // (none: not known).
    std::vector<std::string_view> m_keyText;
    std::vector<std::optional<std::string>> m_keptText;
    std::vector<int> m_keyColumns;
    quint64 m_keyColumnsVersion = 0;
    std::deque<ReportLaid> m_laid;
    size_t m_printing = 0;
};
