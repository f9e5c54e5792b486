/*
 * Sets up one PostgreSQL cluster for the test program in a temporary folder and runs it. start
 * writes a random administrator password to a file and runs initdb as the server's owner. It then
 * overwrites pg_hba.conf with the Debian rules and tries up to five free loopback ports until a
 * password login over TCP succeeds. All state sits in g_cluster, which start fills before the
 * first startOn so that admin() can read the port and password while polling. stop ends the server
 * and deletes the cluster. Under root, initdb and the server run as the postgres user.
 */
#include "tests/support/authserver.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// The rules of Debian's pg_hba.conf as pg_createcluster writes it.
const char* const DebianHba = "local   all             postgres                                peer\n"
                              "local   all             all                                     peer\n"
                              "host    all             all             127.0.0.1/32            scram-sha-256\n"
                              "host    all             all             ::1/128                 scram-sha-256\n"
                              "local   replication     all                                     peer\n"
                              "host    replication     all             127.0.0.1/32            scram-sha-256\n"
                              "host    replication     all             ::1/128                 scram-sha-256\n";

// Deleting a Cluster removes its temporary folder (data, socket, log) and its QProcess with it.
struct Cluster
{
    QTemporaryDir dir;
    QProcess postgres;
    QString adminPassword;
    // Socket folder and port; startOn sets them before the server is ready, so admin() polls the
    // port just chosen.
    TestAuthServer::Server server;
};

// Non-null once initdb succeeded; start then returns the same server on every later call.
Cluster* g_cluster = nullptr;

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // A failed open and a short write both throw.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw DbError(QStringLiteral("Não foi possível escrever %1.").arg(path));
}

// The server refuses to run as root: it runs as postgres then, as Debian's does.
struct Owner
{
    // The effective ids stay as they are unless the process is root.
    uid_t uid = geteuid();
    gid_t gid = getegid();
};

Owner owner()
{
    Owner o;
    if (o.uid == 0) {
        const passwd* pw = getpwnam("postgres");
        if (!pw)
            throw DbError(QStringLiteral("Falta o utilizador postgres para correr o servidor."));
        o.uid = pw->pw_uid;
        o.gid = pw->pw_gid;
    }
    return o;
}

void asOwner(QProcess& p, const Owner& o, bool endWithUs)
{
    p.setWorkingDirectory(QStringLiteral("/"));
    // The modifier runs in the child between fork and exec. Groups and gid are dropped before the
    // uid, because after setuid the child could no longer change them; any failure exits with 127
    // rather than run as root.
    p.setChildProcessModifier([o, endWithUs] {
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(o.gid) != 0 || setuid(o.uid) != 0))
            _exit(127);
        // An immediate stop when the test program ends, also one that crashed.
        if (endWithUs)
            prctl(PR_SET_PDEATHSIG, SIGQUIT);
    });
}

int freeLoopbackPort()
{
    // Port 0 lets the kernel pick a free port. The probe closes on return, so another process can
    // take the port before the server binds it; startOn's false result covers that.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        throw DbError(QStringLiteral("Não há nenhuma porta livre em 127.0.0.1."));
    return probe.serverPort();
}

QString log(const Cluster& c)
{
    // The server's standard error as startOn appends it; empty when the file cannot be read.
    QFile f(c.dir.filePath(QStringLiteral("log")));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Starts the server on a free port; false when it ended at once (the port was taken meanwhile).
bool startOn(Cluster& c, const Owner& o, int port)
{
    QProcess& pg = c.postgres;
    pg.setProgram(TestAuthServer::binFolder() + QStringLiteral("/postgres"));
    pg.setArguments({QStringLiteral("-D"), c.dir.filePath(QStringLiteral("data")), QStringLiteral("-k"), c.dir.path(),
                     QStringLiteral("-p"), QString::number(port), QStringLiteral("-c"),
                     QStringLiteral("listen_addresses=localhost"), QStringLiteral("-c"), QStringLiteral("fsync=off"),
                     QStringLiteral("-c"), QStringLiteral("full_page_writes=off"), QStringLiteral("-c"),
                     QStringLiteral("autovacuum=off"), QStringLiteral("-c"), QStringLiteral("max_connections=40")});
    pg.setStandardOutputFile(QProcess::nullDevice());
    // Appended, so the output of earlier failed ports stays in the log start reports.
    pg.setStandardErrorFile(c.dir.filePath(QStringLiteral("log")), QIODevice::Append);
    asOwner(pg, o, true);
    pg.start();
    // Set before the server is ready so the probe below targets this port.
    c.server = {c.dir.path(), port};
    const QDeadlineTimer deadline(30000);
    for (;;) {
        // An ended process means this port failed, and start tries another.
        if (pg.state() == QProcess::NotRunning)
            return false;
        try {
            ConnectionParams p = TestAuthServer::admin();
            p.timeoutSeconds = 2;
            // A password login over TCP proves the server is ready for scram logins.
            Db::open(p, QStringLiteral("auth-server-ready"));
            Db::remove(QStringLiteral("auth-server-ready"));
            return true;
        } catch (const DbError&) {
            // The named connection is removed on failure too, so the next attempt can reuse the
            // name.
            Db::remove(QStringLiteral("auth-server-ready"));
            if (deadline.hasExpired())
                throw DbError(QStringLiteral("O servidor de teste não arrancou.\n") + log(c));
            QThread::msleep(50);
        }
    }
}

} // namespace

QString TestAuthServer::binFolder()
{
    // Sorted by name; the loop from the end takes the last folder in that order that has initdb.
    const QStringList versions =
        QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (qsizetype i = versions.size() - 1; i >= 0; --i) {
        const QString bin = QStringLiteral("/usr/lib/postgresql/%1/bin").arg(versions[i]);
        if (QFile::exists(bin + QStringLiteral("/initdb")))
            return bin;
    }
    // Empty when no folder has initdb, which TAVIX_REQUIRE_AUTH_SERVER reads as no server
    // installed.
    return QString();
}

TestAuthServer::Server TestAuthServer::start()
{
    if (g_cluster)
        return g_cluster->server;
    auto* c = new Cluster;
    const Owner o = owner();
    // 64 random bits written in base 36, at most 13 characters.
    c->adminPassword = QString::number(QRandomGenerator::system()->generate64(), 36);
    const QString pwfile = c->dir.filePath(QStringLiteral("pw"));
    writeFile(pwfile, c->adminPassword.toUtf8());
    // initdb runs as the owner, so it must be able to write the folder and read the password file.
    if (chown(QFile::encodeName(c->dir.path()).constData(), o.uid, o.gid) != 0 ||
        chown(QFile::encodeName(pwfile).constData(), o.uid, o.gid) != 0) {
        delete c;
        throw DbError(QStringLiteral("Não foi possível dar a pasta do servidor ao utilizador postgres."));
    }
    QProcess initdb;
    initdb.setProgram(binFolder() + QStringLiteral("/initdb"));
    initdb.setArguments({QStringLiteral("-D"), c->dir.filePath(QStringLiteral("data")), QStringLiteral("-U"),
                         QStringLiteral("postgres"), QStringLiteral("--pwfile=") + pwfile, QStringLiteral("-E"),
                         QStringLiteral("UTF8"), QStringLiteral("--locale=C.UTF-8"), QStringLiteral("--no-sync"),
                         QStringLiteral("--auth-local=peer"), QStringLiteral("--auth-host=scram-sha-256")});
    initdb.setProcessChannelMode(QProcess::MergedChannels);
    asOwner(initdb, o, false);
    initdb.start();
    // A two-minute limit; a crash or nonzero exit is reported with initdb's merged output.
    if (!initdb.waitForFinished(120000) || initdb.exitStatus() != QProcess::NormalExit || initdb.exitCode() != 0) {
        const QString output = QString::fromLocal8Bit(initdb.readAll());
        delete c;
        throw DbError(QStringLiteral("O initdb falhou.\n") + output);
    }
    // Not needed once initdb has set the password.
    QFile::remove(pwfile);
    // Written over as the postgres user reads it; the file keeps its owner.
    writeFile(c->dir.filePath(QStringLiteral("data/pg_hba.conf")), QByteArray(DebianHba));
    // Set before startOn, because admin() reads the port and password from here while polling, and
    // stop() can clean up a failed start.
    g_cluster = c;
    // Attempts 0 to 4, each on a newly probed port.
    for (int attempt = 0;; ++attempt) {
        if (startOn(*c, o, freeLoopbackPort()))
            break;
        if (attempt >= 4) {
            // Read before stop(), which deletes the folder holding the log.
            const QString why = log(*c);
            stop();
            throw DbError(QStringLiteral("O servidor de teste não arrancou.\n") + why);
        }
    }
    return c->server;
}

void TestAuthServer::stop()
{
    if (!g_cluster)
        return;
    // A fast stop: links a test left open are ended too.
    if (g_cluster->postgres.state() != QProcess::NotRunning)
        ::kill(pid_t(g_cluster->postgres.processId()), SIGINT);
    // Ten seconds for the fast stop, then SIGKILL.
    if (!g_cluster->postgres.waitForFinished(10000)) {
        g_cluster->postgres.kill();
        g_cluster->postgres.waitForFinished(2000);
    }
    delete g_cluster;
    g_cluster = nullptr;
}

ConnectionParams TestAuthServer::admin(const QString& database)
{
    ConnectionParams p;
    p.host = QStringLiteral("127.0.0.1");
    // Before start, port 0 and an empty password.
    p.port = g_cluster ? g_cluster->server.port : 0;
    p.database = database;
    p.user = QStringLiteral("postgres");
    p.password = g_cluster ? g_cluster->adminPassword : QString();
    return p;
}

QString TestAuthServer::systemUser()
{
    // Empty when the effective uid has no passwd entry.
    const passwd* pw = getpwuid(geteuid());
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QString();
}
