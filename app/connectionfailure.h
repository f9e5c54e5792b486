#pragma once

#include <QString>

struct ConnectionParams;

// Why a connection could not be opened, read from libpq's error: the server's refusal, or libpq's own on its way
// there, and what the user should check, in Portuguese.
struct ConnectionFailure
{
    enum class Refusal {
        Other,
        NoDatabase,          // the server has no database of that name
        NoLogin,             // nor a login of that name
        PasswordRefused,     // the password libpq sent is not the login's
        NoPassword,          // the server asks for one and libpq had none: no password file, or no line for it
        PasswordFileIgnored, // libpq left the password file aside because others may read it
        UnknownHost,
        PortRefused,             // nothing answers at that address and port
        NoSocket,                // no server behind that socket
        SocketDenied,            // the socket is there, but this system user may not use it
        PeerRule,                // the local socket admits only the system user of the same name (Debian's "peer")
        NoRule,                  // no line of pg_hba.conf admits this connection
        PoolerCannotReachServer, // a connection pooler let the link in but has no server session for it
        NoAnswer,                // something took the link and never answered (a hung server, a firewall)
        Unreachable,             // no route to that address from this workstation
        ClosedAtOnce,            // the other end closed the link before it answered
        NotAServer,              // what answers there does not speak PostgreSQL's protocol
        TooManyConnections,      // the server, the pooler, the login or the database takes no more links
        ServerNotReady,          // the server is starting, stopping or recovering
        LoginNotAllowed,         // the login exists but may not log in
        NoConnectRight,          // the login may not connect to that database
        DatabaseClosed,          // the database takes no connections
        ReadOnly,                // only a server taking no writes answers, and the link asks for one that does
    };

    Refusal refusal = Refusal::Other;
    // What was refused and what to check; empty for Other.
    QString explanation;

    static ConnectionFailure read(const QString& libpqError, const ConnectionParams& params);
    // libpq's text as it came, one line per host tried, without the hints it indents beneath them.
    static QString serverText(const QString& libpqError);
    // That the connection pooler at that address could not reach the database server, and what to check: in its
    // own words (waitedSeconds 0), or by keeping a link's first statement unanswered for waitedSeconds.
    static QString poolerCannotReachServer(const ConnectionParams& params, int waitedSeconds);
    // That the pooler gave this workstation one server session but no second one within waitedSeconds: every session
    // it may open is taken.
    static QString poolerHasNoSessionLeft(const ConnectionParams& params, int waitedSeconds);
};
