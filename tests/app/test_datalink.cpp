#include "app/datalink.h"
#include "app/db.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(DataLink, WritesTheExactBytes)
{
    const QByteArray line1 = DataLink::toUtf16Line(QStringLiteral("[oledb]"));
    EXPECT_EQ(line1.toHex(' '), QByteArray("5b 00 6f 00 6c 00 65 00 64 00 62 00 5d 00 0d 00 0a 00"));

    const QString init = DataLink::postgresInitString(QStringLiteral("loja"), QStringLiteral("Tavix"),
                                                      QStringLiteral("localhost:5433"));
    EXPECT_EQ(init, QStringLiteral("Provider=PostgreSQL;Persist Security Info=True;User ID=loja;"
                                   "Initial Catalog=Tavix;Data Source=localhost:5433"));
    const QByteArray bytes = DataLink::encode(init);
    ASSERT_TRUE(bytes.startsWith("\xFF\xFE"));
    EXPECT_TRUE(bytes.endsWith(QByteArray("\r\0\n\0", 4)));
    const QString comment = QStringLiteral("; Everything after this line is an OLE DB initstring");
    EXPECT_EQ(bytes.size(), 2 + (7 + 2) * 2 + (comment.size() + 2) * 2 + (init.size() + 2) * 2);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Tavix.UDL"));
    ASSERT_TRUE(DataLink::write(path, QStringLiteral("old")));
    ASSERT_TRUE(DataLink::write(path, init)); // replaces the file
    EXPECT_EQ(DataLink::readInitString(path).value_or(QString()), init);
}

TEST(DataLink, ReportsAFileThatCannotBeWritten)
{
    QString err;
    EXPECT_FALSE(DataLink::write(QStringLiteral("/nonexistent-folder/x.udl"), QStringLiteral("a"), &err));
    EXPECT_FALSE(err.isEmpty());
    EXPECT_FALSE(DataLink::readInitString(QStringLiteral("/nonexistent-folder/x.udl")).has_value());
}

TEST(DataLink, ParsesInitStringsIntoConnectionParameters)
{
    struct Case { QString init; QString host; int port; QString db; QString user; };
    const Case cases[] = {
        {QStringLiteral("Provider=PostgreSQL;User ID=loja;Initial Catalog=Tavix;Data Source=srv:5433"),
         QStringLiteral("srv"), 5433, QStringLiteral("Tavix"), QStringLiteral("loja")},
        {QStringLiteral("provider=PostgreSQL;user id=a;initial catalog=b;data source=/var/run/postgresql"),
         QStringLiteral("/var/run/postgresql"), -1, QStringLiteral("b"), QStringLiteral("a")},
        {QStringLiteral("Provider=PostgreSQL;User ID=\"o;ne\";Initial Catalog='x''y';Data Source=host"),
         QStringLiteral("host"), -1, QStringLiteral("x'y"), QStringLiteral("o;ne")},
        {QStringLiteral("Provider=SQLOLEDB.1;Integrated Security=SSPI;Initial Catalog=T;Data Source=(local)"),
         QString(), -1, QStringLiteral("T"), QString()},
    };
    for (const auto& c : cases) {
        const auto p = ConnectionParams::fromInitString(c.init);
        EXPECT_EQ(p.host, c.host) << c.init.toStdString();
        EXPECT_EQ(p.port, c.port) << c.init.toStdString();
        EXPECT_EQ(p.database, c.db) << c.init.toStdString();
        EXPECT_EQ(p.user, c.user) << c.init.toStdString();
        EXPECT_TRUE(p.password.isEmpty());
    }
    // A user or database name with a quote or separator survives the round trip.
    const QString init = DataLink::postgresInitString(QStringLiteral("o\"n;e"), QStringLiteral("d b"),
                                                      QStringLiteral("h"));
    const auto p = ConnectionParams::fromInitString(init);
    EXPECT_EQ(p.user, QStringLiteral("o\"n;e"));
    EXPECT_EQ(p.database, QStringLiteral("d b"));
}

} // namespace
