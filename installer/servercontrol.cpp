/*
 * Queries and drives the local PostgreSQL server by running external programs: the pg_lsclusters
 * and pg_ctlcluster tools when lsclusters is found, otherwise systemctl. State reads go through
 * runQuick, which blocks for up to ten seconds. Starting the server, setting the administrator
 * password and waiting for setup go through runBounded, timers and callbacks on the event loop.
 * StartServiceAndWait chains a start command into pollUntilRunning, which rechecks the state every
 * 250 ms until a deadline. m_setup is the single setup process shared by RunSetup, setupRunning,
 * WaitForSetup and the destructor.
 */
#include "installer/servercontrol.h"

#include <QDateTime>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>

#include <memory>
#include <unistd.h>

namespace {
// A name containing a slash is treated as a path and returned only if it is executable. A bare
// name is looked up on PATH. An empty result means not found.
QString findProgram(const QString& name)
{
    if (name.contains(u'/'))
        return QFileInfo(name).isExecutable() ? name : QString();
    return QStandardPaths::findExecutable(name);
}

// Blocks the caller for up to 10 s. On timeout the process is killed and empty text is returned,
// which parseClusters turns into no clusters and stateOfService into None. Error output is not
// read.
QString runQuick(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished(1000);
        return QString();
    }
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

// Gives the administrator login its password; the values come from the environment, psql quotes them.
const char* const AdministratorScript =
    "\\getenv login NERBIX_ADMIN_LOGIN\n"
    "\\getenv password NERBIX_ADMIN_PASSWORD\n"
    "SELECT format(CASE WHEN EXISTS (SELECT 1 FROM pg_roles WHERE rolname = :'login')\n"
    "    THEN 'ALTER ROLE %I WITH SUPERUSER LOGIN PASSWORD %L'\n"
    "    ELSE 'CREATE ROLE %I WITH SUPERUSER LOGIN PASSWORD %L' END, :'login', :'password') \\gexec\n";
} // namespace

ServerControl::ServerControl(QObject* parent) : QObject(parent) {}

ServerControl::~ServerControl()
{
    // A package installation is left to finish on its own.
    if (m_setup) {
        // Disconnected and unparented, the process is no longer destroyed along with this object's
        // children, so it keeps running, and its signals no longer reach this object.
        m_setup->disconnect();
        m_setup->setParent(nullptr);
    }
}

QList<ClusterInfo> ServerControl::parseClusters(const QString& output)
{
    QList<ClusterInfo> out;
    for (const QString& line : output.split(u'\n')) {
        // simplified collapses runs of spaces so the columns split on single spaces. Blank lines
        // and the header row starting "Ver" are skipped. Example: "16 main 5432 online postgres
        // ..." gives version 16, name main, port 5432, status online, owner postgres.
        const QStringList f = line.simplified().split(u' ', Qt::SkipEmptyParts);
        if (f.size() < 5 || f[0] == QLatin1String("Ver"))
            continue;
        out.append({f[0], f[1], f[2], f[3], f[4]});
    }
    return out;
}

ServerState ServerControl::stateOfClusters(const QList<ClusterInfo>& clusters)
{
    if (clusters.isEmpty())
        return ServerState::None;
    // Any cluster whose status starts with "online", including "online,recovery", counts as
    // running. Clusters that are all in other states give Stopped, and no clusters at all gives
    // None.
    for (const ClusterInfo& c : clusters)
        if (c.status.startsWith(QLatin1String("online")))
            return ServerState::Running;
    return ServerState::Stopped;
}

ServerState ServerControl::stateOfService(const QString& output)
{
    QString load, active;
    for (const QString& line : output.split(u'\n')) {
        if (line.startsWith(QLatin1String("LoadState=")))
            load = line.mid(10).trimmed();
        else if (line.startsWith(QLatin1String("ActiveState=")))
            active = line.mid(12).trimmed();
    }
    // An empty LoadState means systemctl printed nothing or was cut off by runQuick. Any
    // ActiveState other than the four named, such as inactive or failed, falls through to Stopped.
    if (load.isEmpty() || load == QLatin1String("not-found"))
        return ServerState::None;
    if (active == QLatin1String("active") || active == QLatin1String("reloading"))
        return ServerState::Running;
    if (active == QLatin1String("activating"))
        return ServerState::StartPending;
    if (active == QLatin1String("deactivating"))
        return ServerState::StopPending;
    return ServerState::Stopped;
}

bool ServerControl::hasClusterTools() const
{
    return !findProgram(tools.lsclusters).isEmpty();
}

QList<ClusterInfo> ServerControl::clusters() const
{
    return parseClusters(runQuick(findProgram(tools.lsclusters), {QStringLiteral("--no-header")}));
}

ServerState ServerControl::GetServiceState()
{
    if (hasClusterTools())
        return stateOfClusters(clusters());
    const QString systemctl = findProgram(tools.systemctl);
    if (systemctl.isEmpty())
        return ServerState::None;
    return stateOfService(
        runQuick(systemctl, {QStringLiteral("show"), QStringLiteral("-p"), QStringLiteral("LoadState"),
                             QStringLiteral("-p"), QStringLiteral("ActiveState"), tools.service}));
}

void ServerControl::runBounded(const QString& program, const QStringList& args, int seconds,
                               std::function<void(int, QString)> done, const QByteArray& input,
                               const QProcessEnvironment& env)
{
    // The process is a child of this object and schedules its own deletion once finished. The
    // timer is the process's child, so it goes with it. The shared flag lets finish run just once,
    // whichever of finished, FailedToStart or the timeout arrives first.
    auto* p = new QProcess(this);
    auto* timer = new QTimer(p);
    auto finished = std::make_shared<bool>(false);
    auto finish = [p, finished, done](int code) {
        if (*finished)
            return;
        *finished = true;
        const QString errors = QString::fromLocal8Bit(p->readAllStandardError()).trimmed();
        p->deleteLater();
        done(code, errors);
    };
    if (!env.isEmpty())
        p->setProcessEnvironment(env);
    p->setWorkingDirectory(QStringLiteral("/")); // also when it runs as another user
    connect(p, &QProcess::finished, p,
            [p, finish](int code, QProcess::ExitStatus status) { finish(status == QProcess::NormalExit ? code : -1); });
    // Only FailedToStart is handled here, because no finished signal follows it. A crash still
    // ends in finished with CrashExit, which is mapped to -1.
    connect(p, &QProcess::errorOccurred, p, [finish](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            finish(-1);
    });
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, p, [p, finish] {
        // If finished fires during waitForFinished, it calls finish first and this -1 call does
        // nothing. A killed process ends with CrashExit, so the result is -1 either way.
        p->kill();
        p->waitForFinished(1000);
        finish(-1);
    });
    timer->setTimerType(Qt::PreciseTimer); // a bound is a bound
    // The bound is in seconds: 60 becomes 60000 ms.
    timer->start(seconds * 1000);
    p->start(program, args);
    // Input is queued just after start and the channel is then closed, so a reader such as "psql
    // -f -" sees end of file. With empty input, stdin is left open.
    if (!input.isEmpty()) {
        p->write(input);
        p->closeWriteChannel();
    }
}

void ServerControl::pollUntilRunning(qint64 deadline, std::function<void(bool)> done)
{
    // The state is checked before the deadline, so a server that is already up reports true even
    // past it. With waitSeconds 60 this makes roughly 240 checks before giving up.
    if (GetServiceState() == ServerState::Running) {
        done(true);
        return;
    }
    if (QDateTime::currentMSecsSinceEpoch() >= deadline) {
        done(false);
        return;
    }
    QTimer::singleShot(250, this, [this, deadline, done] { pollUntilRunning(deadline, done); });
}

void ServerControl::StartServiceAndWait(std::function<void(bool)> done)
{
    // The deadline is fixed before the start command runs, so the command's own duration counts
    // against waitSeconds.
    const qint64 deadline = QDateTime::currentMSecsSinceEpoch() + qint64(waitSeconds) * 1000;
    auto afterStart = [this, deadline, done](int code, const QString&) {
        if (code != 0) { // the start command gave up: the server is either up or not coming
            done(GetServiceState() == ServerState::Running);
            return;
        }
        pollUntilRunning(deadline, done);
    };
    if (hasClusterTools()) {
        const QList<ClusterInfo> all = clusters();
        if (stateOfClusters(all) == ServerState::Running) {
            // done is deferred to the event loop, so callers get it asynchronously on this path as
            // on the others.
            QTimer::singleShot(0, this, [done] { done(true); });
            return;
        }
        // Only the first cluster whose status starts with "down" is started. If there is none, and
        // none is online, done(false) follows.
        for (const ClusterInfo& c : all) {
            if (c.status.startsWith(QLatin1String("down"))) {
                runBounded(findProgram(tools.ctlcluster), {c.version, c.name, QStringLiteral("start")}, waitSeconds,
                           afterStart);
                return;
            }
        }
        QTimer::singleShot(0, this, [done] { done(false); });
        return;
    }
    const QString systemctl = findProgram(tools.systemctl);
    if (systemctl.isEmpty()) {
        QTimer::singleShot(0, this, [done] { done(false); });
        return;
    }
    runBounded(systemctl, {QStringLiteral("start"), tools.service}, waitSeconds, afterStart);
}

void ServerControl::RunSetup(const QString& command)
{
    if (setupRunning())
        return;
    // Any earlier, finished setup process is deleted before the new one replaces it.
    delete m_setup;
    m_setup = new QProcess(this);
    // Its output goes where the installer's goes, for whoever watches a console.
    m_setup->setProcessChannelMode(QProcess::ForwardedChannels);
    m_setup->start(tools.shell, {QStringLiteral("-c"), command});
}

bool ServerControl::setupRunning() const
{
    return m_setup && m_setup->state() != QProcess::NotRunning;
}

void ServerControl::WaitForSetup(std::function<void()> done)
{
    if (!setupRunning()) {
        QTimer::singleShot(0, this, done);
        return;
    }
    // The shared flag lets whichever comes first, finished or the setupWaitSeconds timeout, call
    // done, and makes the later one do nothing.
    auto called = std::make_shared<bool>(false);
    auto once = [called, done] {
        if (!*called) {
            *called = true;
            done();
        }
    };
    connect(m_setup, &QProcess::finished, this, once);
    QTimer::singleShot(setupWaitSeconds * 1000, this, once);
}

void ServerControl::SetAdministrator(const QString& login, const QString& password,
                                     std::function<void(bool, QString)> done)
{
    // Defaults are the postgres user and psql's default port. With cluster tools, the first online
    // cluster's owner and port are used instead.
    QString owner = QStringLiteral("postgres");
    QStringList args = {
        QStringLiteral("-X"), QStringLiteral("-q"),       QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
        QStringLiteral("-d"), QStringLiteral("postgres"), QStringLiteral("-f"), QStringLiteral("-")};
    if (hasClusterTools()) {
        for (const ClusterInfo& c : clusters()) {
            if (c.status.startsWith(QLatin1String("online"))) {
                owner = c.owner;
                args << QStringLiteral("-p") << c.port;
                break;
            }
        }
    }
    QString program = findProgram(tools.psql);
    // As root, the command becomes "runuser -u owner -- psql -X -q ...", so psql connects as the
    // cluster owner. Otherwise psql runs as the current user.
    if (geteuid() == 0) {
        args.prepend(program);
        args = QStringList{QStringLiteral("-u"), owner, QStringLiteral("--")} + args;
        program = findProgram(QStringLiteral("runuser"));
    }
    // Login and password go in the environment rather than in the arguments, for the script's
    // \getenv to read. The whole run is bounded at 30 s.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("NERBIX_ADMIN_LOGIN"), login);
    env.insert(QStringLiteral("NERBIX_ADMIN_PASSWORD"), password);
    runBounded(
        program, args, 30, [done](int code, const QString& errors) { done(code == 0, errors); },
        QByteArray(AdministratorScript), env);
}
