#pragma once

#include "app/db.h"
#include "app/report/reportrows.h"

#include <functional>
#include <optional>
#include <vector>

// A report's query read in batches through a server-side cursor, so that the link is free between batches
// (a preview lays out pages while the user reads the first). A scrollable cursor holds the query's rows as they were
// when it was opened, outside any transaction; a forward one reads them as the query runs, in the link's
// transaction. A cursor lives in the server's session that declared it: once the link to that session is lost,
// every read of it says so (DbError::Kind::ConnectionLost), and nothing more is asked of the link for it.
class ReportCursor
{
public:
    // Whether the query's link can hold a cursor (the shop's server; not a local file).
    static bool isAvailable(const ReportQuery& q);
    // Hands every row of the query to `row`, read in batches through a cursor of the link's transaction (one opened
    // for the read when there is none): libpq makes one result a batch instead of one a row. Throws DbError.
    static void readAll(const ReportQuery& q, const std::function<void(const DbStreamRow&)>& row);

    // Opens the cursor (throws DbError). A scrollable one: the server runs the query now and keeps its rows, which
    // can be read again from any of them (seek); it stays open to its end. A forward one lives in the link's
    // transaction (one of its own when there is none, ended once the last row is read or the cursor goes): the
    // server keeps no copy of the rows, but the link stays in a transaction while they are read.
    explicit ReportCursor(const ReportQuery& q, bool scrollable);
    ~ReportCursor();
    ReportCursor(const ReportCursor&) = delete;
    ReportCursor& operator=(const ReportCursor&) = delete;

    // Rows fetched at a time, each batch a round trip and a result libpq holds whole: for a preview a few pages' worth
    // at first (and after a seek: a page laid out again needs only those), more as a whole reading goes on.
    static constexpr int FirstBatch = 500;
    static constexpr int LargestBatch = 2000;

    // The next rows, up to `count`, held in `rows` as the server sent them; false when none were left.
    bool fetch(int count, DbHeldRows& rows);
    // How the rows fetched are read: set once a row was fetched.
    const ReportRecordReader* reader() const { return m_reader ? &*m_reader : nullptr; }
    bool isScrollable() const { return m_scrollable; }
    // The next row fetched is `row` (from 0). Throws DbError.
    void seek(qint64 row);
    // The columns as ReportRecordReader names them; empty until a row was read.
    QStringList columns() const;

private:
    void close();
    // A name of the program's own, never from outside; a different one for each cursor on the link.
    static QString nextName();
    // Runs a statement on the cursor's session; throws the lost link when that session is gone or goes meanwhile.
    template <typename Statement> auto onSession(Statement statement);

    QString m_connection;
    QString m_name;
    DbSession m_session; // the session the cursor was declared in
    bool m_lost = false;
    std::optional<Transaction> m_own;
    bool m_open = false;
    bool m_scrollable = false;
    std::optional<ReportRecordReader> m_reader;
};
