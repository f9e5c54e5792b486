#include "app/db.h"
#include "tests/support/sourcedir.h"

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
        QFile::setPermissions(tmp.path(),
                              QFile::permissions(tmp.path()) | QFileDevice::ExeOther | QFileDevice::ExeGroup);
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
        const QString cluster = QFileInfo(shop + QStringLiteral("/pg")).canonicalFilePath();
        if (cluster.isEmpty())
            return;
        if (QFile::exists(cluster + QStringLiteral("/data")))
            ctl({QStringLiteral("stop"), QStringLiteral("-m"), QStringLiteral("fast")});
        // A cluster kept outside the shop folder goes with it.
        if (!cluster.startsWith(tmp.path() + u'/'))
            QDir(cluster).removeRecursively();
    }

    // The shop's cluster, wherever the shop put it (postgres may not reach it through the shop folder).
    int ctl(const QStringList& args)
    {
        QStringList all = {pgbin + QStringLiteral("/pg_ctl"), QStringLiteral("-D"),
                           QFileInfo(shop + QStringLiteral("/pg")).canonicalFilePath() + QStringLiteral("/data")};
        all += args;
        if (geteuid() == 0)
            all = QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--")} + all;
        return QProcess::execute(geteuid() == 0 ? QStringLiteral("runuser") : all.takeFirst(), all);
    }

    int runShop(QString* out)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (script.isEmpty())
            env.insert(QStringLiteral("TAVIX_SHOP"), shop);
        else
            env.remove(QStringLiteral("TAVIX_SHOP"));
        env.insert(QStringLiteral("TAVIX_BIN"), bin);
        env.insert(QStringLiteral("TAVIX_PROBE"), tmp.filePath(QStringLiteral("probe")));
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        // As ./run starts it: from the checkout.
        if (!script.isEmpty())
            p.setWorkingDirectory(QFileInfo(script).absolutePath() + QStringLiteral("/.."));
        p.start(QStringLiteral("bash"),
                {script.isEmpty() ? sourcePath(QStringLiteral("scripts/shop.sh")) : script, QStringLiteral("--x")});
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
    QString script; // shop.sh of a clone, which then keeps its shop in var/shop; empty: this tree's, in shop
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

// A fresh clone in a folder only its owner may enter, as in /root or a folder from mktemp -d: the first start
// makes the shop there, also as root, whose cluster must run as postgres, and says nothing of folders postgres
// cannot enter.
TEST_F(ShopFolder, FirstRunInAPrivateFolder)
{
    ASSERT_TRUE(
        QFile::setPermissions(tmp.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    const QString clone = tmp.filePath(QStringLiteral("tavix"));
    ASSERT_EQ(QProcess::execute(QStringLiteral("git"), {QStringLiteral("clone"), QStringLiteral("-q"),
                                                        QString::fromUtf8(tavixSourceDir), clone}),
              0);
    script = clone + QStringLiteral("/scripts/shop.sh");
    shop = clone + QStringLiteral("/var/shop");
    QString out;
    ASSERT_EQ(runShop(&out), 0) << out.toStdString();
    EXPECT_EQ(probeText, shop + QStringLiteral(" --x"));
    EXPECT_FALSE(out.contains(QStringLiteral("could not change directory"))) << out.toStdString();
    {
        const Db db = Db::openDataLink(shop + QStringLiteral("/Tavix.UDL"), QStringLiteral("shop"));
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT current_user")).toString(), QStringLiteral("tavix"));
    }
    Db::remove(QStringLiteral("shop"));
    // A later start, with the cluster stopped, is as quiet.
    ASSERT_EQ(ctl({QStringLiteral("stop"), QStringLiteral("-m"), QStringLiteral("fast")}), 0);
    ASSERT_EQ(runShop(&out), 0) << out.toStdString();
    EXPECT_FALSE(out.contains(QStringLiteral("could not change directory"))) << out.toStdString();
}

} // namespace
