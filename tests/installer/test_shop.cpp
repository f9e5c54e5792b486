#include "app/db.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// ./run's shop folder on a machine where it does not exist yet, then again with its cluster stopped.
class ShopFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pgbin = QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).value(0);
        if (pgbin.isEmpty())
            GTEST_SKIP() << "no PostgreSQL server installed";
        pgbin = QStringLiteral("/usr/lib/postgresql/%1/bin").arg(pgbin);
        ASSERT_TRUE(tmp.isValid());
        QFile::setPermissions(tmp.path(), QFile::permissions(tmp.path()) | QFileDevice::ExeOther | QFileDevice::ExeGroup);
        shop = tmp.filePath(QStringLiteral("shop"));
        bin = tmp.filePath(QStringLiteral("bin"));
        QDir().mkpath(bin);
        const QString nerbix = QCoreApplication::applicationDirPath() + QStringLiteral("/../nerbix");
        ASSERT_TRUE(QFile::exists(nerbix)) << "build nerbix first";
        QFile::link(QFileInfo(nerbix).canonicalFilePath(), bin + QStringLiteral("/nerbix"));
        // Tavix itself needs a screen; a stand-in notes where it was started and with what.
        QFile fake(bin + QStringLiteral("/tavix"));
        fake.open(QIODevice::WriteOnly);
        fake.write("#!/bin/sh\necho \"$PWD $*\" > \"$TAVIX_PROBE\"\n");
        fake.close();
        fake.setPermissions(fake.permissions() | QFileDevice::ExeOwner);
    }

    void TearDown() override
    {
        Db::remove(QStringLiteral("shop"));
        if (QFile::exists(shop + QStringLiteral("/pg/data")))
            ctl({QStringLiteral("stop"), QStringLiteral("-m"), QStringLiteral("fast")});
    }

    int ctl(const QStringList& args)
    {
        QStringList all = {pgbin + QStringLiteral("/pg_ctl"), QStringLiteral("-D"), shop + QStringLiteral("/pg/data")};
        all += args;
        if (geteuid() == 0)
            all = QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--")} + all;
        return QProcess::execute(geteuid() == 0 ? QStringLiteral("runuser") : all.takeFirst(), all);
    }

    int runShop(QString* out)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TAVIX_SHOP"), shop);
        env.insert(QStringLiteral("TAVIX_BIN"), bin);
        env.insert(QStringLiteral("TAVIX_PROBE"), tmp.filePath(QStringLiteral("probe")));
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("bash"), {QStringLiteral(TAVIX_SOURCE_DIR "/scripts/shop.sh"), QStringLiteral("--x")});
        p.waitForFinished(180000);
        *out = QString::fromLocal8Bit(p.readAll());
        QFile probe(tmp.filePath(QStringLiteral("probe")));
        probe.open(QIODevice::ReadOnly);
        probeText = QString::fromLocal8Bit(probe.readAll()).trimmed();
        probe.close();
        probe.remove();
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    QTemporaryDir tmp;
    QString pgbin, shop, bin, probeText;
};

TEST_F(ShopFolder, FirstRunMakesTheShopAndLaterRunsReuseIt)
{
    QString out;
    ASSERT_EQ(runShop(&out), 0) << out.toStdString();
    EXPECT_EQ(probeText, shop + QStringLiteral(" --x"));
    for (const char* f : {"Tavix.UDL", "DBScript.inf", "Config.ini"})
        EXPECT_TRUE(QFile::exists(shop + u'/' + QLatin1String(f))) << f;

    {
        // What Tavix opens: the shop's database, as its own login, with rights on the schema's tables.
        const Db db = Db::openDataLink(shop + QStringLiteral("/Tavix.UDL"), QStringLiteral("shop"));
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT current_user")).toString(), QStringLiteral("tavix"));
        // The server looks for a deadlock after a moment, not after the default second.
        EXPECT_EQ(db.scalar(QStringLiteral("SHOW deadlock_timeout")).toString(), QStringLiteral("100ms"));
        db.exec(QStringLiteral("INSERT INTO sessoes (username) VALUES ('loja')"));
    }
    Db::remove(QStringLiteral("shop"));
    QFile udl(shop + QStringLiteral("/Tavix.UDL"));
    udl.open(QIODevice::ReadOnly);
    const QByteArray link = udl.readAll();
    udl.close();

    ASSERT_EQ(ctl({QStringLiteral("stop"), QStringLiteral("-m"), QStringLiteral("fast")}), 0);
    ASSERT_EQ(runShop(&out), 0) << out.toStdString();
    EXPECT_EQ(probeText, shop + QStringLiteral(" --x"));
    udl.open(QIODevice::ReadOnly);
    EXPECT_EQ(udl.readAll(), link);
    const Db db = Db::openDataLink(shop + QStringLiteral("/Tavix.UDL"), QStringLiteral("shop"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM sessoes WHERE username = 'loja'")).toInt(), 1);
}

} // namespace
