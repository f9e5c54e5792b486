#include "app/connectionfailure.h"
#include "app/db.h"
#include "app/dblink.h"
#include "app/dbownlink.h"

using namespace DbLink;

const char* const DbLink::SharedServerSession =
    "A sessão do servidor de base de dados não é só deste posto: um agrupador de ligações (PgBouncer) em modo de "
    "transacção passa-a de posto para posto. O agrupador tem de funcionar em modo de sessão (pool_mode = session).";

namespace {

// Through a pooler in session mode each link keeps the server session it got for as long as it is open. In
// transaction mode a session goes back to the pool after each statement and the next link that asks gets the one
// just given back: the two links meet on one session, or one link moves from one to another. A pooler that gives the
// session idle longest (server_round_robin) lets two links taking turns each meet their own: one link asking twice in
// a row moves then. Throws unless each link keeps its own.
void refuseSharedSessions(OwnLink& first, int firstPid, const ConnectionParams& params)
{
    OwnLink second(params);
    const std::optional<int> mine = second.serverPid();
    // The first link holds a server session, so the pooler reaches the server: it has no other one to give.
    if (!mine)
        throw DbError(DbError::Kind::ConnectionLost,
                      ConnectionFailure::poolerHasNoSessionLeft(params, params.timeoutSeconds), QString());
    const auto again = [&params](OwnLink& link) {
        const std::optional<int> pid = link.serverPid();
        if (!pid)
            throw noAnswer(params);
        return *pid;
    };
    const int firstAgain = again(first);
    const int firstInARow = again(first);
    const int mineAgain = again(second);
    if (firstAgain == firstPid && firstInARow == firstPid && mineAgain == *mine && *mine != firstPid)
        return;
    throw DbError(DbError::Kind::Other, QString::fromUtf8(SharedServerSession),
                  QStringLiteral("Duas ligações deste posto, uma após outra, nos processos do servidor %1, %2, %3, %4 "
                                 "e %5.")
                      .arg(firstPid)
                      .arg(*mine)
                      .arg(firstAgain)
                      .arg(firstInARow)
                      .arg(mineAgain));
}

} // namespace

Db Db::openAtStart(const ConnectionParams& params, const QString& connectionName)
{
    // Links of our own ask first, every wait bounded, and tell a pooler from the server by the process each names.
    // Nothing is set on any server session until the pooler is known to keep each link's own: in transaction mode
    // the session is the next workstation's too.
    {
        OwnLink first(params);
        const std::optional<int> firstPid = first.serverPid();
        if (!firstPid)
            throw noAnswer(params);
        if (*firstPid != first.loginPid())
            refuseSharedSessions(first, *firstPid, params);
    }
    // Our links have handed their server sessions back: the link the program keeps takes one, so the driver's own
    // first statements, which no time-out bounds, find it free.
    return open(params, connectionName);
}
