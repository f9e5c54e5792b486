/*
 * Tests how ServerControl reads the server's state and how it starts the server, runs a setup
 * command and sets the administrator login, using shell scripts in a temporary folder in place of
 * the cluster tools. The parsing functions are checked directly on sample text. The FakeServer
 * fixture writes an "ls" script that reports the cluster as online only once a file "up" exists,
 * points the tools at it and at a "ctl" script that each case replaces, and caps the wait at 2
 * seconds. start() runs StartServiceAndWait inside an event loop and times it.
 */
#include "installer/servercontrol.h"
#include "tests/support/testdb.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

TEST(ServerControl, ReadsTheStateFromClustersOrTheServiceManager)
{
    // Two non-empty lines give two clusters, and the empty last line adds none.
    const auto clusters = ServerControl::parseClusters(
        QStringLiteral("15  main  5432 down   postgres /var/lib/postgresql/15/main /var/log/x.log\n"
                       "16  other 5433 online,recovery postgres /d /l\n\n"));
    ASSERT_EQ(clusters.size(), 2);
    EXPECT_EQ(clusters[0].version, QStringLiteral("15"));
    EXPECT_EQ(clusters[1].port, QStringLiteral("5433"));
    // One online cluster, even "online,recovery", makes the state Running; only down clusters give
    // Stopped; no clusters give None.
    EXPECT_EQ(ServerControl::stateOfClusters(clusters), ServerState::Running);
    EXPECT_EQ(ServerControl::stateOfClusters(clusters.mid(0, 1)), ServerState::Stopped);
    EXPECT_EQ(ServerControl::stateOfClusters({}), ServerState::None);

    // Empty output counts as no server, as a unit that is not found does; "failed" counts as
    // stopped and "activating" as StartPending.
    const std::pair<const char*, ServerState> services[] = {
        {"LoadState=not-found\nActiveState=inactive\n", ServerState::None},
        {"", ServerState::None},
        {"LoadState=loaded\nActiveState=inactive\n", ServerState::Stopped},
        {"LoadState=loaded\nActiveState=failed\n", ServerState::Stopped},
        {"LoadState=loaded\nActiveState=activating\n", ServerState::StartPending},
        {"LoadState=loaded\nActiveState=active\n", ServerState::Running},
    };
    for (const auto& [text, state] : services)
        EXPECT_EQ(ServerControl::stateOfService(QString::fromLatin1(text)), state) << text;
}

// Stand-ins for the cluster tools: the cluster is up once the start tool has left a mark.
class FakeServer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Lets users other than the owner enter the folder, as the scripts inside are also made
        // runnable by others.
        QFile::setPermissions(dir.path(), QFile::permissions(dir.path()) | QFileDevice::ExeOther);
        // %1 becomes this test's folder, so only this test's "up" file makes the cluster online.
        script(QStringLiteral("ls"), "#!/bin/sh\nif [ -f '%1/up' ]; then s=online; else s=down; fi\n"
                                     "echo \"15 main 5432 $s postgres /d /l\"\n");
        control.tools.lsclusters = dir.filePath(QStringLiteral("ls"));
        control.tools.ctlcluster = dir.filePath(QStringLiteral("ctl"));
        // This bound is why the failing cases below take from 2000 to 5000 ms.
        control.waitSeconds = 2;
    }

    void script(const QString& name, const char* body)
    {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        // Every %1 in the body is replaced by the temporary folder's path before writing.
        f.write(QString::fromLatin1(body).arg(dir.path()).toUtf8());
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeOther | QFileDevice::ReadOther);
    }

    bool start(qint64* ms)
    {
        QEventLoop loop;
        bool result = false, called = false;
        QElapsedTimer t;
        t.start();
        // The callback may run before StartServiceAndWait returns; a quit() before exec() would
        // not end the later exec(), so the loop runs only if the callback has not run yet.
        control.StartServiceAndWait([&](bool ok) {
            result = ok;
            called = true;
            loop.quit();
        });
        if (!called)
            loop.exec();
        *ms = t.elapsed();
        return result;
    }

    QTemporaryDir dir;
    ServerControl control;
};

TEST_F(FakeServer, StartsTheStoppedClusterAndWaitsForItWithABound)
{
    struct Case
    {
        const char* name;
        const char* ctl;
        bool result;
        qint64 minMs, maxMs;
    };
    // A successful start ends well within the 2-second bound; the hanging case ends at the bound
    // and does not wait out the 30-second sleep.
    const Case cases[] = {
        {"starts", "#!/bin/sh\necho \"$@\" > '%1/args'; touch '%1/up'\n", true, 0, 1900},
        {"start command fails", "#!/bin/sh\nexit 1\n", false, 0, 1900},
        {"server never comes up", "#!/bin/sh\nexit 0\n", false, 2000, 5000},
        {"start command hangs", "#!/bin/sh\nsleep 30\n", false, 2000, 5000},
    };
    for (const Case& c : cases) {
        // Removing "up" reports the cluster as down again, so every case starts from Stopped.
        QFile::remove(dir.filePath(QStringLiteral("up")));
        script(QStringLiteral("ctl"), c.ctl);
        EXPECT_EQ(control.GetServiceState(), ServerState::Stopped) << c.name;
        qint64 ms = 0;
        EXPECT_EQ(start(&ms), c.result) << c.name;
        EXPECT_GE(ms, c.minMs) << c.name;
        EXPECT_LE(ms, c.maxMs) << c.name;
    }
    // Only the "starts" case writes this file, so it holds the arguments that case received:
    // version, cluster name and "start".
    QFile args(dir.filePath(QStringLiteral("args")));
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    EXPECT_EQ(args.readAll().trimmed(), QByteArray("15 main start"));
}

TEST_F(FakeServer, NoServerToolsMeansNoServer)
{
    // Without the cluster tool and the service manager, the state is None and a start reports
    // failure.
    control.tools.lsclusters = dir.filePath(QStringLiteral("missing"));
    control.tools.systemctl = dir.filePath(QStringLiteral("missing"));
    EXPECT_EQ(control.GetServiceState(), ServerState::None);
    qint64 ms = 0;
    EXPECT_FALSE(start(&ms));
}

TEST_F(FakeServer, SetupRunsThroughTheShellAndCanBeWaitedFor)
{
    // The command runs through the shell, so the sleep and the touch both run; setupRunning() is
    // still true right after the call, so RunSetup does not block.
    control.RunSetup(QStringLiteral("sleep 0.3; touch '%1/installed'").arg(dir.path()));
    EXPECT_TRUE(control.setupRunning());
    QEventLoop loop;
    control.WaitForSetup([&] { loop.quit(); });
    loop.exec();
    EXPECT_FALSE(control.setupRunning());
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("installed"))));
}

// The setup's administrator login gets its password on the real server, whatever characters the two hold.
TEST_F(FakeServer, GivesTheAdministratorLoginItsPassword)
{
    TAVIX_REQUIRE_DB();
    const ConnectionParams p = *TestDb::server();
    // Sends psql to the test server's host and port and passes every other argument on unchanged.
    script(QStringLiteral("psql"),
           qPrintable(QStringLiteral("#!/bin/sh\nexec psql -h '%1' -p %2 \"$@\"\n").arg(p.host).arg(p.port)));
    control.tools.psql = dir.filePath(QStringLiteral("psql"));
    const Db admin = Db::open(p, QStringLiteral("nx-admin"));
    // The login holds a quote, a double quote and a space; the process id keeps runs at the same
    // time apart.
    const QString login = QStringLiteral("sa'x\" %1").arg(getpid());
    // The second password is set on a login that already exists, and it holds quotes too.
    for (const QString& password : {QStringLiteral("KIMBRAED"), QStringLiteral("o'u\"tra")}) {
        QEventLoop loop;
        bool ok = false;
        QString errors;
        control.SetAdministrator(login, password, [&](bool k, const QString& e) {
            ok = k;
            errors = e;
            loop.quit();
        });
        loop.exec();
        EXPECT_TRUE(ok) << errors.toStdString();
    }
    // The login must be a superuser that can log in and has a password.
    EXPECT_TRUE(admin
                    .scalar(QStringLiteral("SELECT rolsuper AND rolcanlogin AND rolpassword IS NOT NULL "
                                           "FROM pg_authid WHERE rolname = ?"),
                            {login})
                    .toBool());
    // The role name is quoted because it holds quotes and a space.
    admin.exec(QStringLiteral("DROP ROLE ") + admin.quoteName(login));
    Db::remove(QStringLiteral("nx-admin"));
}

} // namespace
