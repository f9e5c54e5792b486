/*
 * Starts PgBouncer processes for the tests, at most one per slot of g_poolers, each in a temporary
 * folder that holds its configuration, its login file, its log and its socket. launch() writes
 * those files, starts the process (dropping to the postgres user when run as root) and waits until
 * the socket accepts links. through() then turns the server's parameters into ones that reach the
 * pooler. start() and startAsTheReadmeSays() fill their slot on the first call and reuse it
 * afterwards, and stop() ends every started pooler and empties its slot.
 */
#include "tests/support/pooler.h"

#include "tests/support/daemon.h"
#include "tests/support/testdb.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <cstring>

#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// With listen_addr left empty the pooler takes no network links, so this port only names its
// socket file, .s.PGSQL.6432. Each pooler's folder is its own, so all of them can share the
// number.
constexpr int Port = 6432;

struct Pooler
{
    QTemporaryDir dir;
    // Declared after dir so that it is destroyed first: the QProcess destructor kills a running
    // process before the folder it uses is removed.
    QProcess process;
};

// By mode, then the one set up as the README says.
Pooler* g_poolers[6] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
// The slot after the five Mode values, which take slots 0 to 4.
constexpr int AsTheReadmeSays = 5;

void write(const QString& path, const QString& text)
{
    QFile f(path);
    // Throws DbError when the file cannot be opened or written; an empty text writes an empty
    // file.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text.toUtf8()) < 0)
        throw DbError(QStringLiteral("Não foi possível escrever %1.").arg(path));
}

QString logOf(const Pooler* pooler)
{
    // Empty for a slot with no pooler, so log() can be asked for a mode that was never started.
    return pooler ? DaemonLog(pooler->dir.filePath(QStringLiteral("pgbouncer.log"))) : QString();
}

// Whether something listens on the unix socket at `path`.
bool accepts(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    // The address is zeroed, so a shorter name keeps a terminating null; a name that would fill
    // sun_path is taken as not listening.
    if (size_t(name.size()) >= sizeof address.sun_path)
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    // A refused connect means nothing listens there yet; the probe's socket is closed either way.
    const bool listening = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return listening;
}

// Starts a pooler in a folder of its own with the [databases] line, the settings beside its socket and log, and
// the logins of userlist.txt; it listens on its socket there alone.
Pooler* launch(const QString& databases, const QString& settings, const QString& userlist)
{
    auto* pooler = new Pooler;
    const QTemporaryDir& dir = pooler->dir;
    write(dir.filePath(QStringLiteral("userlist.txt")), userlist);
    write(dir.filePath(QStringLiteral("pgbouncer.ini")),
          QStringLiteral("[databases]\n%1\n\n[pgbouncer]\nlisten_addr =\nlisten_port = %2\nunix_socket_dir = %3\n"
                         "auth_file = %3/userlist.txt\nlogfile = %3/pgbouncer.log\n%4")
              .arg(databases)
              .arg(Port)
              .arg(dir.path(), settings));
    // It refuses to run as root: as the server does, it runs as postgres then, in a folder of its own.
    uid_t uid = geteuid();
    gid_t gid = getegid();
    if (uid == 0) {
        const passwd* pw = getpwnam("postgres");
        if (!pw)
            throw DbError(QStringLiteral("Falta o utilizador postgres para correr o pgbouncer."));
        uid = pw->pw_uid;
        gid = pw->pw_gid;
        // The folder is handed to postgres so that the pooler, once it runs as that user, can
        // create its log and socket in it.
        if (chown(QFile::encodeName(dir.path()).constData(), uid, gid) != 0)
            throw DbError(QStringLiteral("Não foi possível dar a pasta do pgbouncer ao utilizador postgres."));
    }
    pooler->process.setProgram(TestPooler::program());
    pooler->process.setArguments({dir.filePath(QStringLiteral("pgbouncer.ini"))});
    pooler->process.setStandardOutputFile(QProcess::nullDevice());
    pooler->process.setStandardErrorFile(QProcess::nullDevice());
    // Runs in the child between fork and exec. It drops the groups, then the group, then the user,
    // in that order because after setuid the process could no longer change its group. A failure
    // ends the child with 127, which the wait loop below sees as NotRunning and reports together
    // with the log.
    pooler->process.setChildProcessModifier([uid, gid] {
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0))
            _exit(127);
        // Ends with the test program, also one that crashed.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
    });
    pooler->process.start();
    const QString socket = dir.filePath(QStringLiteral(".s.PGSQL.%1").arg(Port));
    // Polls every 20 ms for up to ten seconds. The log is read before the pooler is deleted,
    // because deleting it removes the folder that holds the log.
    const QDeadlineTimer deadline(10000);
    // The socket's file comes before the pooler listens on it: a link in between is refused.
    while (!accepts(socket)) {
        if (pooler->process.state() == QProcess::NotRunning || deadline.hasExpired()) {
            const QString why = logOf(pooler);
            delete pooler;
            throw DbError(QStringLiteral("O pgbouncer não arrancou.\n") + why);
        }
        QThread::msleep(20);
    }
    return pooler;
}

ConnectionParams through(const Pooler* pooler, ConnectionParams p)
{
    // The folder holding the socket stands as the host, and the port names the socket file in it;
    // user, database and the other parameters pass unchanged.
    p.host = pooler->dir.path();
    p.port = Port;
    return p;
}

} // namespace

QString TestPooler::unreachable()
{
    // Carries the process id, so two test programs running at once against one server use
    // different names.
    return QStringLiteral("tavix_pooled_%1").arg(QCoreApplication::applicationPid());
}

QString TestPooler::program()
{
    return FindDaemon(QStringLiteral("pgbouncer"));
}

QString TestPooler::log(Mode mode)
{
    return logOf(g_poolers[int(mode)]);
}

std::optional<ConnectionParams> TestPooler::start(Mode mode)
{
    const std::optional<ConnectionParams> server = TestDb::server();
    // Having no server or no pooler program gives nothing rather than an exception, so the caller
    // can skip the test.
    if (!server || program().isEmpty())
        return std::nullopt;
    Pooler*& slot = g_poolers[int(mode)];
    if (!slot) {
        QString settings = QStringLiteral("auth_type = trust\n");
        QString logins = QStringLiteral("\"postgres\" \"\"\n");
        if (mode == Mode::Transaction)
            settings += QStringLiteral("pool_mode = transaction\ndefault_pool_size = 1\n");
        if (mode == Mode::RoundRobin)
            settings += QStringLiteral("pool_mode = transaction\ndefault_pool_size = 2\nserver_round_robin = 1\n");
        if (mode == Mode::SmallPool)
            settings += QStringLiteral("default_pool_size = 2\nquery_wait_timeout = 30\n");
        if (mode == Mode::RetryingLate) {
            settings += QStringLiteral("server_login_retry = 600\n");
            logins += QStringLiteral("\"%1\" \"\"\n").arg(unreachable());
        }
        // The * entry sends every database name to the throwaway server as given. Settings are
        // added only for the mode asked; Session uses the trusted postgres login alone, and
        // RetryingLate also lets in unreachable() with an empty password.
        slot = launch(QStringLiteral("* = host=%1 port=%2").arg(server->host).arg(server->port), settings, logins);
    }
    return through(slot, *server);
}

ConnectionParams TestPooler::startAsTheReadmeSays(int serverPort, const QList<std::pair<QString, QString>>& logins)
{
    Pooler*& slot = g_poolers[AsTheReadmeSays];
    if (!slot) {
        QString userlist;
        for (const auto& [login, password] : logins)
            userlist += QStringLiteral("\"%1\" \"%2\"\n").arg(login, password);
        // Only the first call's port and logins are used; a later call returns the same pooler
        // whatever it is given.
        slot = launch(QStringLiteral("* = host=127.0.0.1 port=%1").arg(serverPort),
                      QStringLiteral("pool_mode = session\nauth_type = scram-sha-256\ndefault_pool_size = 60\n"),
                      userlist);
    }
    ConnectionParams p;
    p.user = QStringLiteral("postgres");
    p.database = QStringLiteral("postgres");
    return through(slot, p);
}

void TestPooler::stop()
{
    for (Pooler*& pooler : g_poolers) {
        if (!pooler)
            continue;
        pooler->process.terminate();
        // A pooler still running five seconds after SIGTERM is killed; emptying the slot lets a
        // later start launch a new one.
        if (!pooler->process.waitForFinished(5000))
            pooler->process.kill();
        delete pooler;
        pooler = nullptr;
    }
}
