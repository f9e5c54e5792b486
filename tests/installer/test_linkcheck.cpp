// What the database step reports done opens in the program: before it says so it logs in as the program will,
// with the data-link file and the password file it wrote, and where that fails it says why and leaves both files
// as they were. On a server set up as Debian installs it.
#include "app/datalink.h"
#include "installer/databasestep.h"
#include "tests/support/accesslist.h"
#include "tests/support/authserver.h"
#include "tests/support/pooler.h"
#include "tests/support/scriptedui.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

const QByteArray LinkScript = "CREATE TABLE IF NOT EXISTS produtos (codigo INTEGER PRIMARY KEY, descricao TEXT)\nGO\n";

std::optional<QByteArray> contents(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return f.readAll();
}

class LinkCheck : public ::testing::Test
{
protected:
    static void TearDownTestSuite()
    {
        TestPooler::stop();
        TestAuthServer::stop();
    }

    void SetUp() override
    {
        TAVIX_REQUIRE_AUTH_SERVER();
        server = TestAuthServer::start();
        qputenv("PGPASSFILE", pgpass().toUtf8());
        qunsetenv("PGHOST");
        qunsetenv("PGPORT");
        admin = Db::open(TestAuthServer::admin(), QStringLiteral("nx-admin"));
        // The cluster lives as long as the suite: every test names its own database and login.
        static int n = 0;
        database = QStringLiteral("loja_%1").arg(++n);
        user = QStringLiteral("caixa_%1").arg(n);
    }

    void TearDown() override
    {
        Db::remove(QStringLiteral("nx-user"));
        Db::remove(QStringLiteral("nx-admin"));
    }

    QString pgpass() const { return dir.filePath(QStringLiteral("pgpass")); }
    QString udl() const { return dir.filePath(QStringLiteral("Tavix.UDL")); }
    // The server by its address, where Debian asks for the password, and by its socket folder.
    QString address() const { return QStringLiteral("localhost:%1").arg(server.port); }
    QString socket() const { return QStringLiteral("%1:%2").arg(server.socketFolder).arg(server.port); }

    DatabaseInputs byAddress(const QString& password) const
    {
        return {address(), QStringLiteral("postgres"), TestAuthServer::admin().password, database, user, password};
    }

    bool create(DatabaseStep& s)
    {
        QFile f(dir.filePath(QStringLiteral("DBScript.inf")));
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(LinkScript);
        f.close();
        s.scriptPath = f.fileName();
        return s.CreateDatabase();
    }

    QTemporaryDir dir;
    TestAuthServer::Server server;
    Db admin;
    QString database, user;
};

// The login is there already with its own password: the new one would open nothing, the workstations keep
// theirs.
TEST_F(LinkCheck, ASecondRunWithAnotherPasswordSaysSoAndLeavesTheFilesAsTheyWere)
{
    ScriptedUi ui;
    QString why;
    {
        DatabaseStep first(byAddress(QStringLiteral("Primeira1")));
        ASSERT_TRUE(create(first));
        ASSERT_TRUE(first.WriteDataLink(udl(), &why)) << why.toStdString();
    }
    const std::optional<QByteArray> link = contents(udl()), passwords = contents(pgpass());
    ASSERT_TRUE(link && passwords);

    DatabaseStep second(byAddress(QStringLiteral("Segunda2")));
    ASSERT_TRUE(create(second));
    EXPECT_FALSE(second.WriteDataLink(udl(), &why));
    EXPECT_TRUE(why.contains(QStringLiteral("\"%1\" já existia no servidor com outra password").arg(user)))
        << why.toStdString();
    EXPECT_TRUE(why.contains(QStringLiteral("ficaram como estavam"))) << why.toStdString();
    EXPECT_EQ(contents(udl()), link);
    EXPECT_EQ(contents(pgpass()), passwords);
    EXPECT_EQ(Db::openDataLink(udl(), QStringLiteral("nx-user")).scalar(QStringLiteral("SELECT current_user")), user);
    EXPECT_TRUE(ui.shown().isEmpty());
}

// What a file is, to the last change: its inode, owner, group, mode, access list, the moment it last changed in any
// way, and its bytes; a link's, of the link itself.
QString fileState(const QString& path)
{
    struct stat st = {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("(nenhum)");
    return QStringLiteral("%1 %2:%3 %4 %5 %6.%7 %8")
        .arg(st.st_ino)
        .arg(st.st_uid)
        .arg(st.st_gid)
        .arg(st.st_mode, 0, 8)
        .arg(S_ISLNK(st.st_mode) ? QFileInfo(path).symLinkTarget() : aclText(path))
        .arg(st.st_ctim.tv_sec)
        .arg(st.st_ctim.tv_nsec)
        .arg(QString::fromLatin1(
            QCryptographicHash::hash(contents(path).value_or(QByteArray()), QCryptographicHash::Sha256).toHex()));
}

// Run again and refused, the step has written nothing, and nothing was put back: the data-link file, a link to the
// file the workstations share (its group's, and a second user's through an access list), stays that link to that very
// file, untouched, and so does the password file; no file of the step's is left beside them. The login that worked
// still works.
TEST_F(LinkCheck, ARefusedSecondRunWritesNothing)
{
    TAVIX_REQUIRE_ACLS(dir.path());
    ScriptedUi ui;
    QString why;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("partilha")));
    const QString shared = dir.filePath(QStringLiteral("partilha/Tavix.UDL"));
    {
        DatabaseStep first(byAddress(QStringLiteral("Primeira1")));
        ASSERT_TRUE(create(first));
        ASSERT_TRUE(first.WriteDataLink(shared, &why)) << why.toStdString();
    }
    ASSERT_EQ(::symlink("partilha/Tavix.UDL", QFile::encodeName(udl()).constData()), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0640), 0);
    ASSERT_EQ(setAcl(shared, QStringLiteral("u::rw,u:4242:r,g::r,m::r,o::-")), QString());
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(QFile::encodeName(shared).constData(), 4242, 4343), 0);
    }
    const auto everything = [&] {
        QStringList out;
        for (const QString& f : {udl(), shared, pgpass()})
            out << fileState(f);
        for (const QString& folder : {dir.path(), dir.filePath(QStringLiteral("partilha"))})
            out << QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                          QDir::Name);
        return out.join(u'\n').toStdString();
    };
    const std::string before = everything();

    DatabaseStep second(byAddress(QStringLiteral("Segunda2")));
    ASSERT_TRUE(create(second));
    EXPECT_FALSE(second.WriteDataLink(udl(), &why));
    EXPECT_TRUE(why.contains(QStringLiteral("\"%1\" já existia no servidor com outra password").arg(user)))
        << why.toStdString();
    EXPECT_TRUE(why.endsWith(QStringLiteral("O ficheiro de ligação e o ficheiro de passwords ficaram como estavam.")))
        << why.toStdString();
    EXPECT_EQ(everything(), before);
    EXPECT_EQ(Db::openDataLink(udl(), QStringLiteral("nx-user")).scalar(QStringLiteral("SELECT current_user")), user);
    EXPECT_TRUE(ui.shown().isEmpty());
}

// Debian admits the local socket by the peer rule: the program's login cannot come in there, and the step says
// so; named by its address the same server opens.
TEST_F(LinkCheck, OnTheLocalSocketThePeerRuleIsNamedAndTheAddressOpens)
{
    ScriptedUi ui;
    // The administrator comes in through the socket as the peer rule admits it: a login named as this system user.
    const QString self = TestAuthServer::systemUser();
    if (!admin.scalar(QStringLiteral("SELECT 1 FROM pg_roles WHERE rolname = ?"), {self}).isValid())
        admin.exec(QStringLiteral("CREATE ROLE %1 SUPERUSER LOGIN").arg(admin.quoteName(self)));
    QString why;
    {
        DatabaseStep s({socket(), self, QString(), database, user, QStringLiteral("Segredo1")});
        ASSERT_TRUE(create(s));
        EXPECT_FALSE(s.WriteDataLink(udl(), &why));
        EXPECT_TRUE(why.contains(QStringLiteral("peer"))) << why.toStdString();
        EXPECT_TRUE(why.contains(QStringLiteral("localhost"))) << why.toStdString();
        EXPECT_FALSE(QFile::exists(udl()));
        EXPECT_FALSE(QFile::exists(pgpass()));
    }
    DatabaseStep s(byAddress(QStringLiteral("Segredo1")));
    ASSERT_TRUE(create(s));
    ASSERT_TRUE(s.WriteDataLink(udl(), &why)) << why.toStdString();
    EXPECT_EQ(Db::openDataLink(udl(), QStringLiteral("nx-user")).scalar(QStringLiteral("SELECT current_user")), user);
    EXPECT_TRUE(ui.shown().isEmpty()) << ui.texts().join(u'\n').toStdString();
}

// A server and its standby named together, as libpq takes them: here the one server by two names, each with a
// password line of its own, and a list whose first server is down. The step makes the database, writes the list
// into the data-link file and a password line for each server, and the program opens it, on each server alone too.
TEST_F(LinkCheck, AListOfServersOpensOnEachOfThem)
{
    ScriptedUi ui;
    int closedPort = 0;
    {
        QTcpServer probe; // a port nothing listens on once the probe is gone
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    struct Case
    {
        const char* name;
        QString servers;
        bool portFromEnvironment; // one port for both, libpq's default
        QStringList answering;    // each server alone that the program opens
    };
    const QString port = QString::number(server.port);
    const Case cases[] = {
        {"one port for both",
         QStringLiteral("localhost,127.0.0.1"),
         true,
         {QStringLiteral("localhost"), QStringLiteral("127.0.0.1")}},
        {"a port each",
         QStringLiteral("localhost:%1,127.0.0.1:%1").arg(port),
         false,
         {QStringLiteral("localhost:") + port, QStringLiteral("127.0.0.1:") + port}},
        {"the first one down",
         QStringLiteral("127.0.0.1:%1,localhost:%2").arg(closedPort).arg(port),
         false,
         {QStringLiteral("localhost:") + port}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(pgpass());
        QFile::remove(udl());
        SetUp(); // a database and login of its own
        if (c.portFromEnvironment)
            qputenv("PGPORT", port.toUtf8());
        DatabaseStep s({c.servers, QStringLiteral("postgres"), TestAuthServer::admin().password, database, user,
                        QStringLiteral("Segredo1")});
        ASSERT_TRUE(create(s)) << (s.refusal() ? s.refusal()->text.toStdString() : std::string());
        QString why;
        ASSERT_TRUE(s.WriteDataLink(udl(), &why)) << why.toStdString();
        EXPECT_EQ(ConnectionParams::fromInitString(*DataLink::readInitString(udl())).servers().size(), 2);
        EXPECT_EQ(Db::openDataLink(udl(), QStringLiteral("nx-user")).scalar(QStringLiteral("SELECT current_user")),
                  user);
        Db::remove(QStringLiteral("nx-user"));
        for (const QString& alone : c.answering) {
            SCOPED_TRACE(alone.toStdString());
            try {
                const Db one =
                    Db::open(DatabaseStep::serverParams(alone, database, user, QString()), QStringLiteral("nx-user"));
                EXPECT_EQ(one.scalar(QStringLiteral("SELECT current_user")), user);
            } catch (const DbError& e) {
                ADD_FAILURE() << e.message().toStdString();
            }
            Db::remove(QStringLiteral("nx-user"));
        }
        qunsetenv("PGPORT");
    }
    EXPECT_TRUE(ui.shown().isEmpty()) << ui.texts().join(u'\n').toStdString();
}

// Through a pooler set up as the README says in front of such a server: the step makes the database through it and
// the program's login comes in by its password; a second run with another one is refused by the pooler in its own
// words, and named as the server's refusal is.
TEST_F(LinkCheck, ThroughThePoolerTheReadmeSetsUp)
{
    if (TestPooler::program().isEmpty()) {
        if (qEnvironmentVariableIsSet("CI"))
            FAIL() << "pgbouncer is not installed (scripts/bootstrap installs it)";
        GTEST_SKIP() << "no pgbouncer (scripts/bootstrap installs it)";
    }
    ScriptedUi ui;
    const QString adminPassword = TestAuthServer::admin().password;
    const ConnectionParams pooler = TestPooler::startAsTheReadmeSays(
        server.port, {{QStringLiteral("postgres"), adminPassword}, {user, QStringLiteral("Segredo1")}});
    const QString through = QStringLiteral("%1:%2").arg(pooler.host).arg(pooler.port);
    QString why;
    {
        DatabaseStep s(
            {through, QStringLiteral("postgres"), adminPassword, database, user, QStringLiteral("Segredo1")});
        ASSERT_TRUE(create(s));
        ASSERT_TRUE(s.WriteDataLink(udl(), &why)) << why.toStdString();
    }
    EXPECT_EQ(Db::openDataLink(udl(), QStringLiteral("nx-user")).scalar(QStringLiteral("SELECT current_user")), user);
    Db::remove(QStringLiteral("nx-user"));

    DatabaseStep again({through, QStringLiteral("postgres"), adminPassword, database, user, QStringLiteral("Outra2")});
    ASSERT_TRUE(create(again));
    EXPECT_FALSE(again.WriteDataLink(udl(), &why));
    EXPECT_TRUE(why.contains(QStringLiteral("\"%1\" já existia no servidor com outra password").arg(user)))
        << why.toStdString();
    EXPECT_TRUE(ui.shown().isEmpty()) << ui.texts().join(u'\n').toStdString();
}

} // namespace
