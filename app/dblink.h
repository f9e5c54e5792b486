#pragma once

// What the Db layer's two paths to the server share: the Qt driver's (app/db.cpp) and libpq's on the same link
// (app/dblibpq.cpp, with app/dbrun.cpp, app/dbcolumns.h and app/dbstreamrow.cpp), and its opening of a link
// (app/dbstart.cpp, app/dbownlink.cpp). Only the Db layer includes it.

#include "app/db.h"

#include <QHash>
#include <QMutex>

#include <libpq-fe.h>

#include <atomic>
#include <utility>

namespace DbLink {

QString errorText(const QSqlError& e);
PGconn* pgconn(const QSqlDatabase& db);
bool broken(const QSqlDatabase& db);
bool lostState(const QString& state);

// Open transactions by connection name: a Db is only a name, so the state lives here. Connections of
// several threads share the set. A transaction whose link was lost stays in it, marked lost, until its owner ends it
// (a rollback, or a commit that then fails): its statements ran on that link or not at all, and one run on a link
// opened again meanwhile would run outside it, committed by itself.
class OpenTransactions
{
public:
    void insert(const QString& name)
    {
        QMutexLocker lock(&m_mutex);
        m_lost.insert(name, false);
    }
    // Whether one was open, lost or not.
    bool remove(const QString& name)
    {
        QMutexLocker lock(&m_mutex);
        return m_lost.remove(name);
    }
    bool contains(const QString& name)
    {
        QMutexLocker lock(&m_mutex);
        return m_lost.contains(name);
    }
    // The link of the transaction open on `name`, if one is, is gone.
    void markLost(const QString& name)
    {
        QMutexLocker lock(&m_mutex);
        if (auto it = m_lost.find(name); it != m_lost.end())
            *it = true;
    }
    bool lost(const QString& name)
    {
        QMutexLocker lock(&m_mutex);
        return m_lost.value(name, false);
    }

private:
    QMutex m_mutex;
    QHash<QString, bool> m_lost; // each open transaction: whether its link was lost
};

OpenTransactions& openTransactions();

// The server settings of each connection's sessions (ConnectionParams::sessionSettings), by connection name: a
// session the connection opens again gets them too.
class SessionSettings
{
public:
    using List = QList<std::pair<QString, QString>>;
    void set(const QString& name, const List& settings)
    {
        QMutexLocker lock(&m_mutex);
        m_byName.insert(name, settings);
    }
    List get(const QString& name)
    {
        QMutexLocker lock(&m_mutex);
        return m_byName.value(name);
    }
    void forget(const QString& name)
    {
        QMutexLocker lock(&m_mutex);
        m_byName.remove(name);
    }

private:
    QMutex m_mutex;
    QHash<QString, List> m_byName;
};

SessionSettings& sessionSettings();
// Sets the connection's settings on the session it has just opened, in one statement; closes the connection
// and throws when the server refuses them.
void applySessionSettings(QSqlDatabase& db);

// Statements prepared on each connection, by their text: parsed and planned once, then only executed. Kept
// by connection name and forgotten when that connection's link is another one (reopened, or a new backend).
// The values go into EXECUTE through the driver's own quoting, as the driver does for the statements it
// prepares itself; every call gets a query object of its own, so a result still being read is never run
// over by the next use of the same statement.
class PreparedStatements
{
public:
    static constexpr int Bound = 256; // per connection; the least recently used is dropped beyond it

    struct Lookup
    {
        QString name;       // the prepared statement's name
        bool known = false; // already prepared on this link
        QString evicted;    // a statement to deallocate first to stay within the bound
    };

    Lookup find(const QString& connection, PGconn* link, const QString& sql)
    {
        QMutexLocker lock(&m_mutex);
        Conn& c = current(connection, link);
        Lookup r;
        auto it = c.byText.find(sql);
        if (it != c.byText.end()) {
            it->lastUse = ++c.tick;
            r.name = it->name;
            r.known = true;
            return r;
        }
        r.name = QStringLiteral("tvx_%1").arg(++c.next);
        if (c.byText.size() >= Bound) {
            auto oldest = c.byText.begin();
            for (auto i = c.byText.begin(); i != c.byText.end(); ++i)
                if (i->lastUse < oldest->lastUse)
                    oldest = i;
            r.evicted = oldest->name;
            c.byText.erase(oldest);
        }
        return r;
    }
    void add(const QString& connection, PGconn* link, const QString& sql, const QString& name)
    {
        QMutexLocker lock(&m_mutex);
        Conn& c = current(connection, link);
        c.byText.insert(sql, {name, ++c.tick});
    }
    void drop(const QString& connection, const QString& sql)
    {
        QMutexLocker lock(&m_mutex);
        auto it = m_conns.find(connection);
        if (it != m_conns.end())
            it->byText.remove(sql);
    }
    void forget(const QString& connection)
    {
        QMutexLocker lock(&m_mutex);
        m_conns.remove(connection);
    }
    int count(const QString& connection)
    {
        QMutexLocker lock(&m_mutex);
        auto it = m_conns.constFind(connection);
        return it == m_conns.cend() ? 0 : int(it->byText.size());
    }

private:
    struct Entry
    {
        QString name;
        quint64 lastUse = 0;
    };
    struct Conn
    {
        DbSession session;
        quint64 tick = 0;
        int next = 0;
        QHash<QString, Entry> byText;
    };
    Conn& current(const QString& connection, PGconn* link)
    {
        Conn& c = m_conns[connection];
        if (const DbSession now = DbSession::of(link); c.session != now) {
            c.byText.clear();
            c.session = now;
        }
        return c;
    }

    QMutex m_mutex;
    QHash<QString, Conn> m_conns;
};

PreparedStatements& preparedStatements();

// Statements sent to the server by every connection (Db::roundTrips).
extern std::atomic<quint64> g_roundTrips;

QString numberedPlaceholders(const QString& sql);
bool planForValues(const QString& sql, const QVariantList& params);
// That the link was lost, and why when the server's last words (its SQLSTATE) say: a full disk, or another of its
// processes that died.
DbError lostError(const QString& serverText, const QString& state = QString());
// Why the server ended the link, by the SQLSTATE of its last words; `otherwise` when they do not say.
QString lostCause(const QString& state, const QString& otherwise);
// Closes and opens the link again; refused, as lost, while a transaction is open on it.
void reopen(QSqlDatabase& db);
// Readies the link for a statement: opened again where it was found broken outside a transaction; inside one whose link
// was lost, even where a link of that name has been opened since, the statement is refused as lost.
void readyLink(QSqlDatabase& db);
// Why the link could not be opened, as the user should hear it: what the server or libpq refused and what to check,
// else our plain sentence, with libpq's own text beneath.
DbError openFailure(const QSqlDatabase& db);
// The same from libpq's text (else `fallback`) for a link opened with those parameters.
DbError openFailure(const QString& libpqError, const QString& fallback, const ConnectionParams& params);
// That a pooler hands this workstation's server session to others, and that it must run in session mode.
extern const char* const SharedServerSession;
// Rows go through the link on this thread as they come (DbStream).
bool streaming(const PGconn* link);
// Throws when they do.
void refuseWhileStreaming(PGconn* link);
bool isRead(const QString& sql);
void refuseNul(const QVariantList& params);
extern thread_local bool t_forwardOnly;

} // namespace DbLink
