/*
 * Tests the data-link file: its encoding as 16-bit little-endian text with a byte-order mark, and
 * writing and reading back its initialisation string. It also covers how
 * ConnectionParams::fromInitString turns that string into host, port, database and user for libpq.
 * That includes lists of servers passed as libpq host lists, and refusing strings that are damaged
 * or lack a server or database. A final test checks which characters DataLink::canHold accepts as
 * a single Windows-1252 code.
 */
#include "app/datalink.h"
#include "app/db.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(DataLink, WritesTheExactBytes)
{
    // Each character becomes two bytes, low byte first, and the line ends with CR LF in the same
    // form.
    const QByteArray line1 = DataLink::toUtf16Line(QStringLiteral("[oledb]"));
    EXPECT_EQ(line1.toHex(' '), QByteArray("5b 00 6f 00 6c 00 65 00 64 00 62 00 5d 00 0d 00 0a 00"));

    const QString init =
        DataLink::postgresInitString(QStringLiteral("loja"), QStringLiteral("Tavix"), QStringLiteral("localhost:5433"));
    EXPECT_EQ(init, QStringLiteral("Provider=PostgreSQL;Persist Security Info=True;User ID=loja;"
                                   "Initial Catalog=Tavix;Data Source=localhost:5433"));
    const QByteArray bytes = DataLink::encode(init);
    ASSERT_TRUE(bytes.startsWith("\xFF\xFE"));
    EXPECT_TRUE(bytes.endsWith(QByteArray("\r\0\n\0", 4)));
    const QString comment = QStringLiteral("; Everything after this line is an OLE DB initstring");
    // The size is 2 bytes for the mark, then "[oledb]" with its 7 characters plus CR LF, 9 units
    // or 18 bytes, then the comment line and the init line, each with CR LF at two bytes a unit;
    // so the file holds exactly three lines.
    EXPECT_EQ(bytes.size(), 2 + (7 + 2) * 2 + (comment.size() + 2) * 2 + (init.size() + 2) * 2);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Tavix.UDL"));
    ASSERT_TRUE(DataLink::write(path, QStringLiteral("old")));
    // The second write replaces the first, so reading returns only the new string.
    ASSERT_TRUE(DataLink::write(path, init)); // replaces the file
    EXPECT_EQ(DataLink::readInitString(path).value_or(QString()), init);
}

TEST(DataLink, ReportsAFileThatCannotBeWritten)
{
    QString err;
    // The optional error text is filled when the write fails.
    EXPECT_FALSE(DataLink::write(QStringLiteral("/nonexistent-folder/x.udl"), QStringLiteral("a"), &err));
    EXPECT_FALSE(err.isEmpty());
    // An unreadable file gives an empty optional rather than a string.
    EXPECT_FALSE(DataLink::readInitString(QStringLiteral("/nonexistent-folder/x.udl")).has_value());
}

TEST(DataLink, ParsesInitStringsIntoConnectionParameters)
{
    struct Case
    {
        QString init;
        QString host;
        int port;
        QString db;
        QString user;
    };
    // Keys match regardless of case; a double-quoted value may hold a semicolon and a
    // single-quoted one uses a doubled quote for a single one; the non-PostgreSQL string yields no
    // host and no user.
    const Case cases[] = {
        {QStringLiteral("Provider=PostgreSQL;User ID=loja;Initial Catalog=Tavix;Data Source=srv:5433"),
         QStringLiteral("srv"), 5433, QStringLiteral("Tavix"), QStringLiteral("loja")},
        {QStringLiteral("provider=PostgreSQL;user id=a;initial catalog=b;data source=/var/run/postgresql"),
         QStringLiteral("/var/run/postgresql"), -1, QStringLiteral("b"), QStringLiteral("a")},
        {QStringLiteral("Provider=PostgreSQL;User ID=\"o;ne\";Initial Catalog='x''y';Data Source=host"),
         QStringLiteral("host"), -1, QStringLiteral("x'y"), QStringLiteral("o;ne")},
        {QStringLiteral("Provider=SQLOLEDB.1;Integrated Security=SSPI;Initial Catalog=T;Data Source=(local)"),
         QString(), -1, QStringLiteral("T"), QString()},
        // IPv6: a bare address carries no port; a port follows the address in brackets
        {QStringLiteral("User ID=u;Initial Catalog=d;Data Source=::1"), QStringLiteral("::1"), -1, QStringLiteral("d"),
         QStringLiteral("u")},
        {QStringLiteral("User ID=u;Initial Catalog=d;Data Source=[::1]:5433"), QStringLiteral("::1"), 5433,
         QStringLiteral("d"), QStringLiteral("u")},
        {QStringLiteral("User ID=u;Initial Catalog=d;Data Source=[fe80::1:2]"), QStringLiteral("fe80::1:2"), -1,
         QStringLiteral("d"), QStringLiteral("u")},
        // a socket folder with the server's port
        {QStringLiteral("User ID=u;Initial Catalog=d;Data Source=/tmp/pg.x:5433"), QStringLiteral("/tmp/pg.x"), 5433,
         QStringLiteral("d"), QStringLiteral("u")},
    };
    for (const auto& c : cases) {
        const auto p = ConnectionParams::fromInitString(c.init);
        EXPECT_EQ(p.host, c.host) << c.init.toStdString();
        EXPECT_EQ(p.port, c.port) << c.init.toStdString();
        EXPECT_EQ(p.database, c.db) << c.init.toStdString();
        EXPECT_EQ(p.user, c.user) << c.init.toStdString();
        // The init string never supplies a password.
        EXPECT_TRUE(p.password.isEmpty());
    }
    // A user or database name with a quote or separator survives the round trip.
    const QString init =
        DataLink::postgresInitString(QStringLiteral("o\"n;e"), QStringLiteral("d b"), QStringLiteral("h"));
    const auto p = ConnectionParams::fromInitString(init);
    EXPECT_EQ(p.user, QStringLiteral("o\"n;e"));
    EXPECT_EQ(p.database, QStringLiteral("d b"));
}

// A list of servers (a server and its standby) goes to libpq as its list of hosts, with one port for all or, where
// they differ, one each among the options the link opens with.
TEST(DataLink, AListOfServersIsLibpqsListOfHosts)
{
    struct Case
    {
        const char* source;
        const char* host;
        int port;
        QList<int> ports;
    };
    // When every server has the same port it becomes the single port with an empty list; when the
    // ports differ, each server's port goes into ports and the connect options.
    const Case cases[] = {
        {"srvA,srvB", "srvA,srvB", -1, {}},
        {"srvA:5433, srvB:5433", "srvA,srvB", 5433, {}},
        {"srvA:5432,srvB:5433", "srvA,srvB", -1, {5432, 5433}},
        {"[::1]:5433,/tmp/pg:5434,10.0.0.2:5435", "::1,/tmp/pg,10.0.0.2", -1, {5433, 5434, 5435}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const auto p = ConnectionParams::fromInitString(QStringLiteral("User ID=u;Initial Catalog=d;Data Source=") +
                                                        QLatin1String(c.source));
        EXPECT_EQ(p.host, QLatin1String(c.host));
        EXPECT_EQ(p.port, c.port);
        EXPECT_EQ(p.ports, c.ports);
        QStringList ports;
        for (int each : c.ports)
            ports << QString::number(each);
        // The ";port=" list appears in the connect options exactly when ports is not empty.
        EXPECT_EQ(p.connectOptions().contains(QStringLiteral(";port=") + ports.join(u',')), !c.ports.isEmpty())
            << p.connectOptions().toStdString();
        EXPECT_FALSE(ConnectionParams::dataSourceRefusal(QLatin1String(c.source)));
    }
    // A server without a port takes libpq's default in a list whose others have theirs.
    qputenv("PGPORT", "5439");
    EXPECT_EQ(ConnectionParams::fromInitString(QStringLiteral("Initial Catalog=d;Data Source=srvA,srvB:5433")).ports,
              (QList<int>{5439, 5433}));
    // Unset so that no later test sees it.
    qunsetenv("PGPORT");
    // An empty entry anywhere in the list, including a blank after a comma, is refused.
    for (const char* empty : {"srvA,,srvB", "srvA,", ",srvB", "srvA, "})
        EXPECT_TRUE(ConnectionParams::dataSourceRefusal(QLatin1String(empty))) << empty;
}

// A truncated file must not connect with libpq's defaults (some other database): it is reported as damaged.
TEST(DataLink, ServerAndDatabaseAreRequired)
{
    // No server, no database, and a string cut off in its middle.
    for (const char* init : {"Provider=PostgreSQL;User ID=loja;Initial Catalog=Tavix",
                             "Provider=PostgreSQL;User ID=loja;Data Source=srv", "Provider=PostgreSQL;User ID=lo"}) {
        try {
            ConnectionParams::fromInitString(QString::fromLatin1(init));
            ADD_FAILURE() << init;
        } catch (const DbError& e) {
            EXPECT_EQ(e.kind(), DbError::Kind::DataLink) << init;
            EXPECT_TRUE(e.message().contains(QStringLiteral("danificado"))) << init;
        }
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Tavix.UDL"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(DataLink::encode(QStringLiteral("Provider=PostgreSQL;User ID=loja;Initial Catalog=Tavix;Data Source=x"))
                .left(60)); // cut before the initialisation string
    f.close();
    try {
        // Opening the cut file must throw a DataLink DbError instead of connecting with defaults.
        Db::openDataLink(path, QStringLiteral("damaged"));
        ADD_FAILURE() << "opened a cut data-link file";
    } catch (const DbError& e) {
        EXPECT_EQ(e.kind(), DbError::Kind::DataLink);
    }
}

// Names are written as Windows-1252 codes, one 16-bit unit each, and read back the same.
TEST(DataLink, WindowsCharactersAreWrittenAsTheirCodes)
{
    const QString init =
        DataLink::postgresInitString(QStringLiteral("caixa€"), QStringLiteral("Loja São João"), QStringLiteral("srv"));
    const QByteArray line = DataLink::toUtf16Line(QStringLiteral("€ã"));
    // The euro sign is written as the single unit 80, its Windows-1252 code, rather than its
    // Unicode value.
    EXPECT_EQ(line.toHex(' '), QByteArray("80 00 e3 00 0d 00 0a 00"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Tavix.UDL"));
    ASSERT_TRUE(DataLink::write(path, init));
    EXPECT_EQ(DataLink::readInitString(path).value_or(QString()), init);

    struct Case
    {
        QString text;
        bool fits;
    };
    // Characters with no Windows-1252 code, and a line break, do not fit; a literal question mark
    // does.
    for (const Case& c : {Case{QStringLiteral("Loja São João €"), true}, Case{QStringLiteral("Œuvre ‰"), true},
                          Case{QStringLiteral("loja✓"), false}, Case{QStringLiteral("Ωmega"), false},
                          Case{QStringLiteral("a\nb"), false}, Case{QStringLiteral("what?"), true}})
        EXPECT_EQ(DataLink::canHold(c.text), c.fits) << c.text.toStdString();
}

} // namespace
