#include "app/report/reportfeed.h"

#include "app/report/report.h"

#include <algorithm>

ReportRowFeed::ReportRowFeed(Report& report, bool seekable) : m_r(report)
{
    m_rows[0] = &m_values[0];
    m_rows[1] = &m_values[1];
    if (!m_r.m_query)
        return;
    // Each feed runs the query anew: a report's copies share one, to read the same rows.
    if (ReportCursor::isAvailable(*m_r.m_query)) {
        m_cursor.emplace(*m_r.m_query, seekable);
        // Read forward, no page is waited for before the others: the largest batches from the first.
        if (!seekable)
            m_batchSize = ReportCursor::LargestBatch;
    } else {
        m_read = ReportRows::fromQuery(*m_r.m_query);
        m_r.setColumnNames(m_read.columns());
    }
}

bool ReportRowFeed::canSeek() const
{
    return !m_r.m_needData && (!m_cursor || m_cursor->isScrollable());
}

bool ReportRowFeed::canReread() const
{
    return !m_r.m_needData;
}

bool ReportRowFeed::next(const QVariantList*& values)
{
    values = nullptr;
    if (m_r.m_needData) {
        if (!m_r.m_needData())
            return false;
        ++m_position;
        return true;
    }
    if (!m_r.m_query || !m_cursor) {
        const ReportRows& rows = m_r.m_query ? m_read : m_r.m_rows;
        if (m_position >= rows.rowCount())
            return false;
        values = &rows.row(int(m_position++));
        return true;
    }
    if (m_next >= m_batch.count()) {
        m_next = 0;
        if (!m_cursor->fetch(m_batchSize, m_batch))
            return false;
        m_batchSize = std::min(m_batchSize * 2, ReportCursor::LargestBatch);
        if (m_r.m_fieldNames.isEmpty())
            m_r.setColumnNames(m_cursor->columns());
    }
    // The other row stays as it is: the engine's previous row, on which group footers print. This one's values
    // keep their places (and what they held) until asked for.
    m_row ^= 1;
    m_held[m_row] = m_batch;
    m_stream[m_row] = m_batch.row(m_next++);
    QVariantList& row = m_values[m_row];
    const int n = int(m_cursor->reader()->columns().size());
    row.resize(n);
    m_unread[m_row] = n >= 64 ? ~quint64(0) : (quint64(1) << n) - 1;
    for (int c = 64; c < n; ++c)
        readColumn(m_row, c);
    values = &row;
    ++m_position;
    return true;
}

void ReportRowFeed::readColumn(int k, int column) const
{
    m_cursor->reader()->read(*m_stream[k], column, m_values[k][column]);
    if (column < 64)
        m_unread[k] &= ~(quint64(1) << column);
}

std::string_view ReportRowFeed::text(int k, int column) const
{
    return m_stream[k]->text(column);
}

bool ReportRowFeed::shown(const QVariantList* row, int column, std::string_view text, const QString& mask,
                          QString& out) const
{
    const int k = slotOf(row);
    return k >= 0 && m_cursor->reader()->shown(*m_stream[k], column, text, mask, out);
}

void ReportRowFeed::seek(qint64 row)
{
    m_position = row;
    if (m_cursor) {
        m_cursor->seek(row);
        m_batchSize = ReportCursor::FirstBatch;
        // What was fetched is left behind: the next row comes from the cursor's new place.
        m_batch = DbHeldRows();
        m_next = 0;
    }
}

std::optional<Money> ReportRowFeed::amount(const QVariantList* row, int column, std::string_view text) const
{
    return slotOf(row) >= 0 ? m_cursor->reader()->amount(column, text) : std::nullopt;
}
