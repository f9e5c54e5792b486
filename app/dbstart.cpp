#include "app/connectionfailure.h"
#include "app/db.h"
#include "app/dblink.h"

#include <QDeadlineTimer>

#include <poll.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

using namespace DbLink;

const char* const DbLink::SharedServerSession =
    "A sessão do servidor de base de dados não é só deste posto: um agrupador de ligações (PgBouncer) em modo de "
    "transacção passa-a de posto para posto. O agrupador tem de funcionar em modo de sessão (pool_mode = session).";

namespace {

// A link of libpq's own beside the driver's, to the same server with the same options, on which a statement waits
// no longer than the connection's time-out.
class OwnLink
{
public:
    explicit OwnLink(const ConnectionParams& p) : m_params(p)
    {
        std::vector<QByteArray> keys, values;
        const auto add = [&](const QString& key, const QString& value) {
            if (value.isEmpty())
                return;
            keys.push_back(key.toLatin1());
            values.push_back(value.toLocal8Bit());
        };
        add(QStringLiteral("host"), p.host);
        add(QStringLiteral("port"), p.port > 0 ? QString::number(p.port) : QString());
        add(QStringLiteral("dbname"), p.database);
        add(QStringLiteral("user"), p.user);
        add(QStringLiteral("password"), p.password);
        for (const QString& option : p.connectOptions().split(u';', Qt::SkipEmptyParts))
            add(option.section(u'=', 0, 0), option.section(u'=', 1));
        std::vector<const char*> k, v;
        for (size_t i = 0; i < keys.size(); ++i) {
            k.push_back(keys[i].constData());
            v.push_back(values[i].constData());
        }
        k.push_back(nullptr);
        v.push_back(nullptr);
        m_link = PQconnectdbParams(k.data(), v.data(), 0);
        if (PQstatus(m_link) != CONNECTION_OK)
            throw openFailure(QString::fromLocal8Bit(PQerrorMessage(m_link)), QString(), p);
        // A pooler may refuse the link between statements, just after letting it in: libpq hands what it said then
        // to the link's notices, and the next statement finds only a closed link.
        PQsetNoticeReceiver(
            m_link,
            [](void* self, const PGresult* r) {
                const char* primary = PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY);
                if (primary)
                    static_cast<OwnLink*>(self)->m_notice = QString::fromUtf8(primary).trimmed();
            },
            this);
    }
    ~OwnLink() { PQfinish(m_link); }
    OwnLink(const OwnLink&) = delete;
    OwnLink& operator=(const OwnLink&) = delete;

    // The process libpq was told of at login: the server's own, or one a pooler makes up.
    int loginPid() const { return PQbackendPID(m_link); }

    // The server process that runs this link's statement.
    int serverPid()
    {
        ++g_roundTrips;
        if (!PQsendQuery(m_link, "SELECT pg_backend_pid()"))
            throw refused(QString::fromLocal8Bit(PQerrorMessage(m_link)));
        const QDeadlineTimer deadline = m_params.timeoutSeconds > 0
                                            ? QDeadlineTimer(qint64(m_params.timeoutSeconds) * 1000)
                                            : QDeadlineTimer(QDeadlineTimer::Forever);
        int pid = 0;
        QString error;
        for (;;) {
            while (PQisBusy(m_link)) {
                pollfd socket{PQsocket(m_link), POLLIN, 0};
                const int waited = poll(&socket, 1, int(deadline.remainingTime()));
                if (waited < 0 && errno == EINTR)
                    continue;
                if (waited == 0)
                    throw DbError(DbError::Kind::ConnectionLost,
                                  ConnectionFailure::poolerCannotReachServer(m_params, m_params.timeoutSeconds),
                                  QString());
                if (waited < 0 || !PQconsumeInput(m_link))
                    break;
            }
            PGresult* r = PQgetResult(m_link);
            if (!r)
                break;
            if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1) {
                pid = std::atoi(PQgetvalue(r, 0, 0));
            } else if (const char* primary = PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY);
                       primary && PQresultErrorField(r, PG_DIAG_SQLSTATE)) {
                error = QString::fromUtf8(primary).trimmed(); // the other end's words, not libpq's
            } else if (error.isEmpty()) {
                error = m_notice.isEmpty() ? QString::fromUtf8(PQresultErrorMessage(r)).trimmed() : m_notice;
            }
            PQclear(r);
            if (PQstatus(m_link) == CONNECTION_BAD)
                break;
        }
        if (pid > 0 && error.isEmpty())
            return pid;
        if (error.isEmpty())
            error = m_notice.isEmpty() ? QString::fromLocal8Bit(PQerrorMessage(m_link)).trimmed() : m_notice;
        throw refused(error);
    }

private:
    DbError refused(const QString& words) const
    {
        const ConnectionFailure f = ConnectionFailure::read(words, m_params);
        return DbError(DbError::Kind::ConnectionLost,
                       f.explanation.isEmpty() ? QStringLiteral("Não foi possível ligar ao servidor de base de dados.")
                                               : f.explanation,
                       words);
    }

    ConnectionParams m_params;
    PGconn* m_link = nullptr;
    QString m_notice; // the last the other end said outside a statement
};

} // namespace

Db Db::openAtStart(const ConnectionParams& params, const QString& connectionName)
{
    // The driver's own first statements would wait for as long as a pooler keeps them waiting: a link of our own
    // asks first, bounded, and tells a pooler from the server by the process each names.
    OwnLink own(params);
    const int first = own.serverPid();
    if (first == own.loginPid())
        return open(params, connectionName);
    // Through a pooler in session mode each link keeps the server session it got for as long as it is open. In
    // transaction mode a session goes back to the pool after each statement and the next link that asks gets the
    // one just given back: the two links meet on one session, or one link moves from one to another. A pooler that
    // gives the session idle longest (server_round_robin) lets two links taking turns each meet their own: one link
    // asking twice in a row moves then.
    Db db = open(params, connectionName);
    const auto serverPid = [&db] { return db.scalar(QStringLiteral("SELECT pg_backend_pid()")).toInt(); };
    const int mine = serverPid();
    const int ownAgain = own.serverPid();
    const int ownInARow = own.serverPid();
    const int mineAgain = serverPid();
    if (ownAgain == first && ownInARow == first && mineAgain == mine && mine != first)
        return db;
    remove(connectionName);
    throw DbError(DbError::Kind::Other, QString::fromUtf8(SharedServerSession),
                  QStringLiteral("Duas ligações deste posto, uma após outra, nos processos do servidor %1, %2, %3, %4 "
                                 "e %5.")
                      .arg(first)
                      .arg(mine)
                      .arg(ownAgain)
                      .arg(ownInARow)
                      .arg(mineAgain));
}
