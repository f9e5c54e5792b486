#include "app/report/reportcursor.h"

#include "app/db.h"

#include <QScopeGuard>

#include <atomic>

bool ReportCursor::isAvailable(const ReportQuery& q)
{
    return Db(q.connection).libpq() != nullptr;
}

QString ReportCursor::nextName()
{
    static std::atomic<quint64> serial{0};
    return QStringLiteral("tavix_listagem_%1").arg(++serial);
}

void ReportCursor::readAll(const ReportQuery& q, const std::function<void(const DbStreamRow&)>& row)
{
    const Db db(q.connection);
    if (!isAvailable(q)) {
        db.forEachRow(q.sql, q.params, row);
        return;
    }
    std::optional<Transaction> own;
    if (!db.inTransaction()) {
        own.emplace(db);
        // Planned for all its rows, as they are all read: a cursor is otherwise planned for its first tenth.
        db.exec(QStringLiteral("SET LOCAL cursor_tuple_fraction = 1"));
    }
    // Named by how deep it lies in other such reads on this thread, so that a listing read again declares its cursor
    // with the same statement, prepared once; a read inside another's row gets a name of its own.
    static thread_local int depth = 0;
    const struct Deeper
    {
        Deeper() { ++depth; }
        ~Deeper() { --depth; }
    } deeper;
    const QString name = QStringLiteral("tavix_leitura_%1").arg(depth);
    db.exec(QStringLiteral("DECLARE %1 NO SCROLL CURSOR FOR ").arg(name) + q.sql, q.params);
    // Fewer rows than asked means the last batch.
    constexpr int Batch = LargestBatch;
    const QString fetch = QStringLiteral("FETCH FORWARD %1 FROM %2").arg(Batch).arg(name);
    const QString close = QStringLiteral("CLOSE ") + name;
    try {
        for (int n = Batch; n == Batch;) {
            n = 0;
            db.forEachRow(
                fetch, {},
                [&](const DbStreamRow& r) {
                    ++n;
                    row(r);
                },
                true);
        }
    } catch (...) {
        // Its own transaction rolls back with the cursor; in the caller's, the cursor would stay and refuse the
        // next read of the same name. A transaction the server already ended refuses the CLOSE too: no matter.
        if (!own) {
            try {
                db.exec(close);
            } catch (const DbError&) {
            }
        }
        throw;
    }
    if (own)
        own->commit(); // the cursor ends with its transaction
    else
        db.exec(close);
}

ReportCursor::ReportCursor(const ReportQuery& q, bool scrollable) : m_connection(q.connection), m_scrollable(scrollable)
{
    m_name = nextName();
    const Db db(m_connection);
    // Scrollable, WITH HOLD: the cursor outlives the statement's own transaction, so no transaction stays open while
    // a preview's pages are read. The server keeps its rows as they were then, so a page laid out again reads the
    // same rows.
    if (!db.inTransaction())
        m_own.emplace(db);
    // Planned for all the rows, as all are read: a cursor is otherwise planned for its first tenth (a fast-start
    // plan, many times the cost of the whole). A forward one sets it only in a transaction of its own, not to
    // change the caller's.
    if (m_own || scrollable)
        db.exec(QStringLiteral("SET LOCAL cursor_tuple_fraction = 1"));
    db.exec(QStringLiteral("DECLARE %1 %2")
                    .arg(m_name, scrollable ? QStringLiteral("SCROLL CURSOR WITH HOLD FOR ")
                                            : QStringLiteral("NO SCROLL CURSOR FOR ")) +
                q.sql,
            q.params);
    m_session = db.session();
    if (m_own && scrollable) {
        m_own->commit();
        m_own.reset();
    }
    m_open = true;
}

template <typename Statement> auto ReportCursor::onSession(Statement statement)
{
    const auto lost = [](const QString& serverText) {
        return DbError(DbError::Kind::ConnectionLost,
                       QStringLiteral("Perdeu-se a ligação ao servidor de base de dados. A listagem tem de ser aberta "
                                      "de novo."),
                       serverText);
    };
    // A link opened again is another session, without the cursor: asked of it, the server would say only that there
    // is no such cursor.
    m_lost = m_lost || !m_session.isLive() || Db(m_connection).session() != m_session;
    if (m_lost)
        throw lost(QString());
    try {
        return statement();
    } catch (const DbError& e) {
        if (e.kind() != DbError::Kind::ConnectionLost)
            throw;
        m_lost = true;
        throw lost(e.serverText());
    }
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
    if (m_lost) {
        // The cursor went with its session, and its transaction too.
        m_own.reset();
        return;
    }
    if (m_own) {
        // The cursor ends with its transaction, committed: a statement of the link's own run meanwhile joined it.
        const auto ended = qScopeGuard([this] { m_own.reset(); });
        m_own->commit();
        return;
    }
    Db(m_connection).exec(QStringLiteral("CLOSE ") + m_name);
}

bool ReportCursor::fetch(int count, DbHeldRows& rows)
{
    rows = DbHeldRows();
    if (!m_open)
        return false;
    rows = onSession(
        [&] { return Db(m_connection).readHeld(QStringLiteral("FETCH FORWARD %1 FROM %2").arg(count).arg(m_name)); });
    const int n = rows.count();
    if (n > 0 && !m_reader)
        m_reader.emplace(rows.row(0));
    if (n < count && !m_scrollable)
        close();
    return n > 0;
}

void ReportCursor::seek(qint64 row)
{
    if (m_open)
        onSession([&] { return Db(m_connection).exec(QStringLiteral("MOVE ABSOLUTE %1 IN %2").arg(row).arg(m_name)); });
}

QStringList ReportCursor::columns() const
{
    return m_reader ? m_reader->columns() : QStringList();
}
