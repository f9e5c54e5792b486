#include "app/report/reportcursor.h"

#include "app/db.h"

#include <atomic>

bool ReportCursor::isAvailable(const ReportQuery& q)
{
    return Db(q.connection).libpq() != nullptr;
}

ReportCursor::ReportCursor(const ReportQuery& q) : m_connection(q.connection)
{
    // A name of the program's own, never from outside; a different one for each cursor on the link.
    static std::atomic<quint64> serial{0};
    m_name = QStringLiteral("tavix_listagem_%1").arg(++serial);
    // WITH HOLD: the cursor outlives the statement's own transaction, so no transaction stays open
    // while the pages are read.
    Db(m_connection).exec(QStringLiteral("DECLARE %1 NO SCROLL CURSOR WITH HOLD FOR ").arg(m_name) + q.sql, q.params);
    m_open = true;
}

ReportCursor::~ReportCursor()
{
    try {
        close();
    } catch (const DbError&) {
        // The link is gone, and the server dropped the cursor with its session.
    }
}

void ReportCursor::close()
{
    if (!m_open)
        return;
    m_open = false;
    Db(m_connection).exec(QStringLiteral("CLOSE ") + m_name);
}

bool ReportCursor::fetch(int count, std::vector<QVariantList>& rows)
{
    size_t n = 0;
    if (m_open) {
        Db(m_connection)
            .forEachRow(
                QStringLiteral("FETCH FORWARD %1 FROM %2").arg(count).arg(m_name), {},
                [&](const DbStreamRow& row) {
                    if (!m_reader)
                        m_reader.emplace(row);
                    if (n == rows.size())
                        rows.emplace_back();
                    m_reader->read(row, rows[n++]);
                },
                true);
        if (n < size_t(count))
            close();
    }
    rows.resize(n);
    return n > 0;
}

QStringList ReportCursor::columns() const
{
    return m_reader ? m_reader->columns() : QStringList();
}
