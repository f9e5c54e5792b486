#include "tests/support/pooler.h"

#include "tests/support/daemon.h"
#include "tests/support/testdb.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

constexpr int Port = 6432;

struct Pooler
{
    QTemporaryDir dir;
    QProcess process;
};

Pooler* g_pooler = nullptr;

void write(const QString& path, const QString& text)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text.toUtf8()) < 0)
        throw DbError(QStringLiteral("Não foi possível escrever %1.").arg(path));
}

} // namespace

QString TestPooler::program()
{
    return FindDaemon(QStringLiteral("pgbouncer"));
}

QString TestPooler::log()
{
    return g_pooler ? DaemonLog(g_pooler->dir.filePath(QStringLiteral("pgbouncer.log"))) : QString();
}

std::optional<ConnectionParams> TestPooler::start()
{
    const std::optional<ConnectionParams> server = TestDb::server();
    if (!server || program().isEmpty())
        return std::nullopt;
    ConnectionParams p = *server;
    if (!g_pooler) {
        auto* pooler = new Pooler;
        const QTemporaryDir& dir = pooler->dir;
        write(dir.filePath(QStringLiteral("userlist.txt")), QStringLiteral("\"postgres\" \"\"\n"));
        write(dir.filePath(QStringLiteral("pgbouncer.ini")),
              QStringLiteral("[databases]\n* = host=%1 port=%2\n\n[pgbouncer]\nlisten_addr =\nlisten_port = %3\n"
                             "unix_socket_dir = %4\nauth_type = trust\nauth_file = %4/userlist.txt\n"
                             "logfile = %4/pgbouncer.log\n")
                  .arg(server->host)
                  .arg(server->port)
                  .arg(Port)
                  .arg(dir.path()));
        // It refuses to run as root: as the server does, it runs as postgres then, in a folder of its own.
        uid_t uid = geteuid();
        gid_t gid = getegid();
        if (uid == 0) {
            const passwd* pw = getpwnam("postgres");
            if (!pw)
                throw DbError(QStringLiteral("Falta o utilizador postgres para correr o pgbouncer."));
            uid = pw->pw_uid;
            gid = pw->pw_gid;
            if (chown(QFile::encodeName(dir.path()).constData(), uid, gid) != 0)
                throw DbError(QStringLiteral("Não foi possível dar a pasta do pgbouncer ao utilizador postgres."));
        }
        pooler->process.setProgram(program());
        pooler->process.setArguments({dir.filePath(QStringLiteral("pgbouncer.ini"))});
        pooler->process.setStandardOutputFile(QProcess::nullDevice());
        pooler->process.setStandardErrorFile(QProcess::nullDevice());
        pooler->process.setChildProcessModifier([uid, gid] {
            if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0))
                _exit(127);
            // Ends with the test program, also one that crashed.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
        });
        g_pooler = pooler;
        pooler->process.start();
        const QString socket = dir.filePath(QStringLiteral(".s.PGSQL.%1").arg(Port));
        const QDeadlineTimer deadline(10000);
        while (!QFile::exists(socket)) {
            if (pooler->process.state() == QProcess::NotRunning || deadline.hasExpired())
                throw DbError(QStringLiteral("O pgbouncer não arrancou.\n") + log());
            QThread::msleep(20);
        }
    }
    p.host = g_pooler->dir.path();
    p.port = Port;
    return p;
}

void TestPooler::stop()
{
    if (!g_pooler)
        return;
    g_pooler->process.terminate();
    if (!g_pooler->process.waitForFinished(5000))
        g_pooler->process.kill();
    delete g_pooler;
    g_pooler = nullptr;
}
