/*
 * Checks what DatabaseStep writes when it saves a connection: a UTF-16 data-link file that names
 * the login but holds no password, and a line in the libpq password file named by PGPASSFILE,
 * which the fixture points into a fresh temporary folder for each test. Several tests start a
 * libpq connection only far enough to read the password libpq picked, so the line written is
 * checked against libpq's own lookup and not only as text. A list of servers in the data source is
 * split with ConnectionParams::servers and each server is looked up on its own.
 */
#include "app/db.h"
#include "installer/databasestep.h"
#include "installer/passwordfile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <libpq-fe.h>

#include <utility>
#include <vector>

namespace {

// Widens ASCII text to UTF-16 little-endian by following each byte with a zero byte, e.g. "ab"
// gives 61 00 62 00; it is used only for the plain ASCII lines of the expected data-link file.
QByteArray utf16(const char* text)
{
    QByteArray out;
    for (const char* p = text; *p; ++p)
        out.append(*p).append('\0');
    return out;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// What libpq itself finds in the password file for a connection opened with these parameters, as the program
// hands them to it; the connection need not succeed, libpq looks the password up first.
QString passwordLibpqFinds(const ConnectionParams& p)
{
    // The database and user are always given; host and port only when set, so otherwise libpq
    // falls back to PGHOST, PGPORT or its own defaults, as it would for the program.
    std::vector<std::pair<const char*, QByteArray>> given = {{"dbname", p.database.toUtf8()},
                                                             {"user", p.user.toUtf8()}};
    if (!p.host.isEmpty())
        given.emplace_back("host", p.host.toUtf8());
    if (p.port > 0)
        given.emplace_back("port", QByteArray::number(p.port));
    // PQconnectStartParams takes two parallel arrays ended by a null entry; the value pointers
    // point into given, which must outlive the call.
    std::vector<const char*> keys, values;
    for (const auto& [key, value] : given) {
        keys.push_back(key);
        values.push_back(value.constData());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    // With expand_dbname 0, a database name is taken as it stands and is never parsed as a
    // connection string.
    PGconn* c = PQconnectStartParams(keys.data(), values.data(), 0);
    // PQpass returns a string owned by the connection, so it is copied into a QString before
    // PQfinish frees it.
    const QString found = QString::fromUtf8(PQpass(c));
    PQfinish(c);
    return found;
}

// The same for each server of a list, on its own as libpq looks it up.
QStringList passwordsLibpqFinds(const ConnectionParams& p)
{
    QStringList found;
    // Each copy keeps the database and user but carries one server's host and port, with the port
    // list cleared so the copy describes that server alone.
    for (const ConnectionParams::Server& s : p.servers()) {
        ConnectionParams one = p;
        one.host = s.host;
        one.port = s.port;
        one.ports.clear();
        found << passwordLibpqFinds(one);
    }
    return found;
}

class DataLinkFile : public ::testing::Test
{
protected:
    // Only the variable is set; the file itself does not exist until something writes it, which
    // the domain-user test relies on.
    void SetUp() override { qputenv("PGPASSFILE", pgpass().toUtf8()); }
    void TearDown() override { qunsetenv("PGPASSFILE"); }
    QString pgpass() const { return dir.filePath(QStringLiteral("pgpass")); }
    QTemporaryDir dir;
};

TEST_F(DataLinkFile, IsWrittenByteForByteWithoutThePassword)
{
    // The old file is 4000 bytes, longer than the new contents, so the exact comparison below also
    // shows the file was truncated and not overwritten in place.
    const QString udl = dir.filePath(QStringLiteral("Tavix.UDL"));
    {
        QFile old(udl);
        old.open(QIODevice::WriteOnly);
        old.write(QByteArray(4000, 'x'));
    }
    // The inputs are, in order: server, administrator login, administrator password, database,
    // program login and program password.
    const DatabaseStep s({QStringLiteral("LOCALHOST"), QStringLiteral("sa"), QStringLiteral("ADMINPW"),
                          QStringLiteral("Tavix"), QStringLiteral("caixa"), QStringLiteral("Kimbraed")});
    QString why;
    ASSERT_TRUE(s.writeLinkFiles(udl, &why)) << why.toStdString();
    // FF FE is the little-endian byte-order mark and lines end in CRLF; the init string names the
    // login caixa, but the password Kimbraed appears only in the password file.
    const QByteArray expected = QByteArray("\xFF\xFE", 2) + utf16("[oledb]\r\n") +
                                utf16("; Everything after this line is an OLE DB initstring\r\n") +
                                utf16("Provider=PostgreSQL;Persist Security Info=True;User ID=caixa;"
                                      "Initial Catalog=Tavix;Data Source=LOCALHOST\r\n");
    EXPECT_EQ(readAll(udl), expected);
    // The host is written as typed, the port as "*" since none was given, then the database, the
    // login and the password.
    EXPECT_EQ(readAll(pgpass()), QByteArray("LOCALHOST:*:Tavix:caixa:Kimbraed\n"));
}

TEST_F(DataLinkFile, DomainUserUsesTheServersOwnAuthenticationAndNoPasswordFile)
{
    // A login with a backslash gets Integrated Security=SSPI in the init string, and no password
    // file is written even though "pw" was given.
    const DatabaseStep s({QStringLiteral("SRV:5433"), QStringLiteral("sa"), QString(), QStringLiteral("Tavix"),
                          QStringLiteral("LOJA\\caixa"), QStringLiteral("pw")});
    EXPECT_EQ(s.initString(), QStringLiteral("Provider=PostgreSQL;Integrated Security=SSPI;Persist Security Info=False;"
                                             "Initial Catalog=Tavix;Data Source=SRV:5433"));
    QString why;
    ASSERT_TRUE(s.writeLinkFiles(dir.filePath(QStringLiteral("a.udl")), &why));
    EXPECT_FALSE(QFile::exists(pgpass()));
}

TEST_F(DataLinkFile, PasswordFileLineIsReplacedOrAddedAndTheRestKept)
{
    {
        QFile f(pgpass());
        f.open(QIODevice::WriteOnly);
        // The file starts out readable by others, so the permission check after the rewrite shows
        // that the step also narrows the mode.
        f.write("# mine\nother:*:*:bob:x\nSRV:5433:Tavix:caixa:old\n");
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    }
    const DatabaseStep s({QStringLiteral("SRV:5433"), QStringLiteral("sa"), QString(), QStringLiteral("Tavix"),
                          QStringLiteral("caixa"), QStringLiteral("new")});
    QString why;
    ASSERT_TRUE(s.writeLinkFiles(dir.filePath(QStringLiteral("a.udl")), &why));
    EXPECT_EQ(readAll(pgpass()), QByteArray("# mine\nother:*:*:bob:x\nSRV:5433:Tavix:caixa:new\n"));
    const auto others =
        QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
    EXPECT_EQ((QFile(pgpass()).permissions() & others).toInt(), 0); // libpq refuses a file others may read

    // PasswordFile is driven directly here: an empty port is written as "*", and a colon or
    // backslash in a field gets a backslash before it, so "a:b" becomes "a\:b" and "c\d" becomes
    // "c\\d"; a line that matches nothing is added at the end.
    const std::optional<QByteArray> before = PasswordFile::read(pgpass(), &why);
    ASSERT_TRUE(before) << why.toStdString();
    ASSERT_TRUE(PasswordFile::write(pgpass(),
                                    PasswordFile::withPassword(*before, QStringLiteral("/run/pg"), QString(),
                                                               QStringLiteral("a:b"), QStringLiteral("c\\d"),
                                                               QStringLiteral("e")),
                                    &why));
    EXPECT_TRUE(readAll(pgpass()).endsWith("SRV:5433:Tavix:caixa:new\n/run/pg:*:a\\:b:c\\\\d:e\n"));
}

// An older line that libpq would reach first for the program's connection does not hide the new password: the
// line goes before it, and every other line stays.
TEST_F(DataLinkFile, TheLineWrittenIsTheOneLibpqFinds)
{
    // With both variables unset, libpq uses its default host and port, so a bare LOCALHOST means
    // port 5432.
    qunsetenv("PGHOST");
    qunsetenv("PGPORT"); // libpq's default port, 5432
    struct Case
    {
        const char* name;
        const char* before;
        const char* after;
    };
    // Each case gives the file before and after. Where an older line would match first, the new
    // line goes before it; "its own line further down" drops the old LOCALHOST:*:Tavix:caixa line
    // and puts the new one above the wildcard; a line for port 5433 cannot match port 5432, so the
    // new line is appended after it.
    const Case cases[] = {
        {"any database, any port", "# mine\nLOCALHOST:*:*:caixa:old\nother:*:*:bob:x\n",
         "# mine\nLOCALHOST:*:Tavix:caixa:new\nLOCALHOST:*:*:caixa:old\nother:*:*:bob:x\n"},
        {"any server", "*:*:*:*:old\n", "LOCALHOST:*:Tavix:caixa:new\n*:*:*:*:old\n"},
        {"the default port", "LOCALHOST:5432:Tavix:caixa:old\n",
         "LOCALHOST:*:Tavix:caixa:new\nLOCALHOST:5432:Tavix:caixa:old\n"},
        {"its own line further down", "*:*:*:caixa:any\nLOCALHOST:*:Tavix:caixa:old\n",
         "LOCALHOST:*:Tavix:caixa:new\n*:*:*:caixa:any\n"},
        {"another port is another server", "LOCALHOST:5433:*:caixa:other\n",
         "LOCALHOST:5433:*:caixa:other\nLOCALHOST:*:Tavix:caixa:new\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            QFile f(pgpass());
            f.open(QIODevice::WriteOnly | QIODevice::Truncate);
            f.write(c.before);
        }
        QString why;
        ASSERT_TRUE(DatabaseStep::StorePassword(QStringLiteral("LOCALHOST"), QStringLiteral("Tavix"),
                                                QStringLiteral("caixa"), QStringLiteral("new"), &why))
            << why.toStdString();
        EXPECT_EQ(readAll(pgpass()), QByteArray(c.after));
        // libpq takes the first matching line, so finding "new" shows that no earlier line shadows
        // it.
        EXPECT_EQ(passwordLibpqFinds(DatabaseStep::serverParams(QStringLiteral("LOCALHOST"), QStringLiteral("Tavix"),
                                                                QStringLiteral("caixa"), QString())),
                  QStringLiteral("new"));
    }
}

// The line is written under the name libpq looks up for the program's connection: its default socket folder,
// or none at all, as "localhost"; any other folder, a host name or an address as written. A list of servers gets a
// line for each, which libpq looks up on its own.
TEST_F(DataLinkFile, LibpqFindsThePasswordForTheConnectionTheProgramMakes)
{
    // Covers the "(local)" name, the default socket folder and other folders, with and without a
    // port, names, IPv4 and bracketed IPv6 addresses, and comma lists.
    const char* servers[] = {"(local)",
                             "/var/run/postgresql",
                             "/var/run/postgresql:5433",
                             "/tmp/loja",
                             "/tmp/loja:5433",
                             "localhost",
                             "127.0.0.1:5433",
                             "[::1]:5433",
                             "SRVA,SRVB",
                             "/var/run/postgresql:5433,[::1]:5434,srvb"};
    // A colon and a backslash in the password exercise the field escaping.
    const QString password = QStringLiteral("Se:gre\\do");
    for (const char* server : servers) {
        SCOPED_TRACE(server);
        QFile::remove(pgpass());
        const DatabaseStep s({QString::fromLatin1(server), QStringLiteral("postgres"), QString(),
                              QStringLiteral("Tavix"), QStringLiteral("caixa"), password});
        QString why;
        ASSERT_TRUE(s.writeLinkFiles(dir.filePath(QStringLiteral("Tavix.UDL")), &why)) << why.toStdString();
        // The connection is rebuilt from the init string the program will read, so the lookup uses
        // exactly the servers in the data-link file.
        const ConnectionParams program = ConnectionParams::fromInitString(s.initString());
        const qsizetype count = program.servers().size();
        EXPECT_EQ(count, QByteArray(server).count(',') + 1);
        EXPECT_EQ(passwordsLibpqFinds(program), QStringList(count, password));
        // The administrator's password, for any database.
        ASSERT_TRUE(DatabaseStep::StorePassword(QString::fromLatin1(server), QStringLiteral("*"),
                                                QStringLiteral("postgres"), QStringLiteral("Admin"), &why));
        EXPECT_EQ(passwordsLibpqFinds(DatabaseStep::serverParams(
                      QString::fromLatin1(server), QStringLiteral("postgres"), QStringLiteral("postgres"), QString())),
                  QStringList(count, QStringLiteral("Admin")));
    }
}

// One line for each server of a list, under the name and port libpq looks that server up by.
TEST_F(DataLinkFile, AListOfServersGetsALineForEach)
{
    // With PGPORT unset, a server with no port gets 5432 in its line: SRVB becomes SRVB:5432, and
    // the default socket folder with port 5434 becomes localhost:5434, while the data source keeps
    // the list as typed.
    qunsetenv("PGPORT");
    const DatabaseStep s({QStringLiteral("SRVA:5433,/var/run/postgresql:5434,SRVB"), QStringLiteral("sa"), QString(),
                          QStringLiteral("Tavix"), QStringLiteral("caixa"), QStringLiteral("Segredo")});
    QString why;
    ASSERT_TRUE(s.writeLinkFiles(dir.filePath(QStringLiteral("Tavix.UDL")), &why)) << why.toStdString();
    EXPECT_EQ(readAll(pgpass()), QByteArray("SRVA:5433:Tavix:caixa:Segredo\nlocalhost:5434:Tavix:caixa:Segredo\n"
                                            "SRVB:5432:Tavix:caixa:Segredo\n"));
    EXPECT_TRUE(s.initString().endsWith(QStringLiteral(";Data Source=SRVA:5433,/var/run/postgresql:5434,SRVB")));
}

} // namespace
