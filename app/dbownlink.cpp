/*
 * Opens a libpq link of its own from a connection's parameters and asks which server process runs
 * its statement, with every wait bounded by a deadline. The constructor builds libpq's keyword and
 * value arrays and sets a notice receiver that keeps the other end's last primary message in
 * m_notice. serverPid and refused prefer that notice to libpq's own error text when they word a
 * refusal. noAnswer opens one more link with a short wait to hear why, and askServer combines the
 * two into one check.
 */
#include "app/dbownlink.h"

#include "app/connectionfailure.h"
#include "app/dblink.h"

#include <QDeadlineTimer>

#include <poll.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace DbLink {

OwnLink::OwnLink(const ConnectionParams& p) : m_params(p)
{
    std::vector<QByteArray> keys, values;
    const auto add = [&](const QString& key, const QString& value) {
        // An empty value passes no keyword at all, so libpq uses its own default for that key.
        if (value.isEmpty())
            return;
        keys.push_back(key.toLatin1());
        values.push_back(value.toLocal8Bit());
    };
    add(QStringLiteral("host"), p.host);
    // A port of 0 or less passes nothing.
    add(QStringLiteral("port"), p.port > 0 ? QString::number(p.port) : QString());
    add(QStringLiteral("dbname"), p.database);
    add(QStringLiteral("user"), p.user);
    add(QStringLiteral("password"), p.password);
    // Each option is "key=value" between semicolons; section(1, -1) keeps any later '=' inside the
    // value.
    for (const QString& option : p.connectOptions().split(u';', Qt::SkipEmptyParts)) {
        // A value in quotes (a path) is the text between them, each character after a backslash as it stands.
        QString value = option.section(u'=', 1, -1);
        if (value.size() >= 2 && value.startsWith(u'\'') && value.endsWith(u'\'')) {
            QString plain;
            // For the text 'a\'b' (six characters) the loop takes a, then skips the backslash at 2
            // and takes the quote at 3, then b, giving a'b. A backslash right before the closing
            // quote fails i + 2 < size and is kept as it stands.
            for (qsizetype i = 1; i + 1 < value.size(); ++i)
                plain += value[value[i] == u'\\' && i + 2 < value.size() ? ++i : i];
            value = plain;
        }
        add(option.section(u'=', 0, 0), value);
    }
    // These pointers point into keys and values, which stay alive until PQconnectdbParams returns.
    // The trailing null pointers end both arrays, and the last argument 0 stops dbname from being
    // read as a connection string.
    std::vector<const char*> k, v;
    for (size_t i = 0; i < keys.size(); ++i) {
        k.push_back(keys[i].constData());
        v.push_back(values[i].constData());
    }
    k.push_back(nullptr);
    v.push_back(nullptr);
    m_link = PQconnectdbParams(k.data(), v.data(), 0);
    if (PQstatus(m_link) != CONNECTION_OK) {
        // The message is copied before PQfinish frees the connection that holds it.
        const QString why = QString::fromLocal8Bit(PQerrorMessage(m_link));
        PQfinish(m_link);
        throw openFailure(why, QString(), p);
    }
    // A pooler may refuse the link between statements, just after letting it in: libpq hands what it said then
    // to the link's notices, and the next statement finds only a closed link.
    PQsetNoticeReceiver(
        m_link,
        [](void* self, const PGresult* r) {
            // self is this OwnLink. It cannot be copied, so the address given to libpq stays valid
            // until the destructor runs PQfinish.
            const char* primary = PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY);
            if (primary)
                static_cast<OwnLink*>(self)->m_notice = QString::fromUtf8(primary).trimmed();
        },
        this);
}

OwnLink::~OwnLink()
{
    PQfinish(m_link);
}

int OwnLink::loginPid() const
{
    return PQbackendPID(m_link);
}

std::optional<int> OwnLink::serverPid(int waitMs)
{
    ++g_roundTrips;
    if (!PQsendQuery(m_link, "SELECT pg_backend_pid()"))
        throw refused(m_notice.isEmpty() ? QString::fromLocal8Bit(PQerrorMessage(m_link)).trimmed() : m_notice);
    // With no wait given, the connection's time-out is used: timeoutSeconds 5 gives 5000 ms, and 0
    // or less waits forever.
    if (waitMs < 0)
        waitMs = m_params.timeoutSeconds > 0 ? m_params.timeoutSeconds * 1000 : -1;
    const QDeadlineTimer deadline = waitMs >= 0 ? QDeadlineTimer(waitMs) : QDeadlineTimer(QDeadlineTimer::Forever);
    int pid = 0;
    QString error;
    for (;;) {
        while (PQisBusy(m_link)) {
            pollfd socket{PQsocket(m_link), POLLIN, 0};
            // A Forever deadline's remainingTime() is -1, which poll takes as no limit.
            const int waited = poll(&socket, 1, int(deadline.remainingTime()));
            if (waited < 0 && errno == EINTR)
                continue;
            // The deadline passed with nothing to read, so nothing is reported and the statement
            // is left unanswered on the link.
            if (waited == 0)
                return std::nullopt;
            // A poll error or a failed read ends the wait; PQgetResult then hands over whatever
            // libpq holds.
            if (waited < 0 || !PQconsumeInput(m_link))
                break;
        }
        PGresult* r = PQgetResult(m_link);
        if (!r)
            break;
        // Only a single-row answer gives a pid. Text that atoi cannot read gives 0, which later
        // counts as no pid.
        if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1) {
            pid = std::atoi(PQgetvalue(r, 0, 0));
        } else if (const char* primary = PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY);
                   primary && PQresultErrorField(r, PG_DIAG_SQLSTATE)) {
            error = QString::fromUtf8(primary).trimmed(); // the other end's words, not libpq's
        } else if (error.isEmpty()) {
            // Words without a SQLSTATE are taken only while nothing better is set; a server error
            // met later still replaces them.
            error = m_notice.isEmpty() ? QString::fromUtf8(PQresultErrorMessage(r)).trimmed() : m_notice;
        }
        PQclear(r);
        // A bad link yields no further results, so the loop stops here instead of asking again.
        if (PQstatus(m_link) == CONNECTION_BAD)
            break;
    }
    // A pid counts only when no error came alongside it.
    if (pid > 0 && error.isEmpty())
        return pid;
    if (error.isEmpty())
        error = m_notice.isEmpty() ? QString::fromLocal8Bit(PQerrorMessage(m_link)).trimmed() : m_notice;
    throw refused(error);
}

DbError OwnLink::refused(const QString& words) const
{
    // When the failure cannot be explained, a general message stands in, and the raw words go
    // along as the server's text.
    const ConnectionFailure f = ConnectionFailure::read(words, m_params);
    return DbError(DbError::Kind::ConnectionLost,
                   f.explanation.isEmpty() ? QStringLiteral("Não foi possível ligar ao servidor de base de dados.")
                                           : f.explanation,
                   words);
}

DbError noAnswer(const ConnectionParams& params)
{
    // What a pooler refuses, it refuses at once.
    constexpr int RefusalMs = 1000;
    // The words stay empty when the second link answers in time or gives no answer at all.
    QString words;
    try {
        OwnLink again(params);
        again.serverPid(RefusalMs);
    } catch (const DbError& e) {
        // A DbError thrown while opening or asking hands over its server text; it is not passed
        // on.
        words = e.serverText();
    }
    return DbError(DbError::Kind::ConnectionLost,
                   ConnectionFailure::poolerCannotReachServer(params, params.timeoutSeconds), words);
}

void askServer(const ConnectionParams& params)
{
    OwnLink link(params);
    // noAnswer runs while link is still open, so its extra link asks only after this one has
    // failed.
    if (!link.serverPid())
        throw noAnswer(params);
}

} // namespace DbLink
