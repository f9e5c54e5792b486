/*
 * Keeps each SUM or COUNT text's running figures: the constructor indexes the texts, accumulate()
 * adds the active row, and resetAfter() clears a printed band's figures. A text's position in
 * m_texts also addresses its column and figure.
 */
#include "app/report/reporttotals.h"

#include "app/report/report.h"
#include "app/report/reportformat.h"

#include <algorithm>

ReportTotals::ReportTotals(Report& report) : m_r(report)
{
    report.forEachBand([this](ReportBand& b) {
        for (const auto& e : b.elements())
            if (e->kind() == ReportElement::Kind::Text &&
                static_cast<ReportText&>(*e).aggregate() != ReportText::Aggregate::None) {
                m_index.emplace(static_cast<ReportText*>(e.get()), m_texts.size());
                m_texts.push_back(static_cast<ReportText*>(e.get()));
                // Texts of one band come together, so checking only the last entry lists that band
                // once per visit.
                if (m_summing.empty() || m_summing.back() != &b)
                    m_summing.push_back(&b);
            }
    });
    m_figures.resize(m_texts.size());
}

const ReportTotals::Figure* ReportTotals::find(const ReportText& t) const
{
    auto it = m_index.find(&t);
    return it == m_index.end() ? nullptr : &m_figures[it->second];
}

Money ReportTotals::sum(const ReportText& t) const
{
    const Figure* f = find(t);
    return f ? f->sum : Money();
}

qint64 ReportTotals::count(const ReportText& t) const
{
    const Figure* f = find(t);
    return f ? f->count : 0;
}

std::optional<Money> ReportTotals::amountAt(int column) const
{
    // A value left unread in the lazy rows is parsed from the server's text; otherwise, or when
    // that text gives no amount, the read value is converted.
    if (m_r.m_lazyRows)
        if (const std::string_view text = m_r.m_lazyRows->unreadText(m_r.m_activeRow, column); text.data())
            if (const std::optional<Money> amount = m_r.m_lazyRows->amount(m_r.m_activeRow, column, text))
                return amount;
    return ReportFormat::toMoney(m_r.valueAt(column));
}

void ReportTotals::accumulate()
{
    m_r.findColumns(
        m_texts.size(), [this](size_t i) -> const QString& { return m_texts[i]->source().field; }, m_columns,
        m_columnsVersion);
    const QVariantList* row = m_r.m_activeRow;
    // A column summed by several texts (a group's footer, the summary) is read as an amount once a row.
    int read = -1;
    std::optional<Money> amount;
    for (size_t i = 0; i < m_texts.size(); ++i) {
        const ReportText* t = m_texts[i];
        Figure& f = m_figures[i];
        ++f.count;
        if (t->aggregate() != ReportText::Aggregate::Sum)
            continue;
        // A text's own value function takes precedence over its column; a column outside the row,
        // or an unreadable amount, adds nothing.
        if (t->sumValue()) {
            f.sum += t->sumValue()();
        } else if (const int c = m_columns[i]; row && c >= 0 && c < row->size()) {
            // Texts summing the same column one after another read it once: with columns 3, 3, 5
            // the row's column 3 is converted once.
            if (c != read) {
                amount = amountAt(c);
                read = c;
            }
            if (amount)
                f.sum += *amount;
        }
    }
}

void ReportTotals::resetAfter(const ReportBand& band)
{
    // Most bands printed (every row's) hold no figure.
    if (std::find(m_summing.begin(), m_summing.end(), &band) == m_summing.end())
        return;
    for (const auto& e : band.elements()) {
        if (!e->isEnabled() || e->kind() != ReportElement::Kind::Text)
            continue;
        const auto& t = static_cast<const ReportText&>(*e);
        // A text without its own reset setting starts again after a group footer prints and keeps
        // running after any other band.
        if (t.aggregate() != ReportText::Aggregate::None &&
            t.resetAfterPrint().value_or(band.kind() == ReportBandKind::GroupFooter))
            if (auto it = m_index.find(&t); it != m_index.end())
                m_figures[it->second] = Figure();
    }
}
