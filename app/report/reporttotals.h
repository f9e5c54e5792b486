#pragma once

#include "app/money.h"

#include <optional>
#include <unordered_map>
#include <vector>

class Report;
class ReportBand;
class ReportText;

// The SUM and COUNT texts' running figures: what each has counted since it last started again.
class ReportTotals
{
public:
    struct Figure
    {
        Money sum;
        qint64 count = 0;
    };

    // Finds the report's SUM and COUNT texts.
    explicit ReportTotals(Report& report);

    Money sum(const ReportText& t) const;
    qint64 count(const ReportText& t) const;
    // One more detail row, the report's current one.
    void accumulate();
    // Starts again the texts of the band that start again once printed.
    void resetAfter(const ReportBand& band);

    // Every figure, to lay a page out again from where it began.
    const std::vector<Figure>& figures() const { return m_figures; }
    void setFigures(const std::vector<Figure>& figures) { m_figures = figures; }

private:
    // The current row's column as an amount: from the server's text when the value was not read.
    std::optional<Money> amountAt(int column) const;
    const Figure* find(const ReportText& t) const;

    Report& m_r;
    std::vector<const ReportText*> m_texts;
    // Each text's column, found again when the report's columns change.
    std::vector<int> m_columns;
    quint64 m_columnsVersion = 0;
    std::unordered_map<const ReportText*, size_t> m_index;
    std::vector<Figure> m_figures;
    // The bands holding a figure.
    std::vector<const ReportBand*> m_summing;
};
