#include "app/db.h"
#include "app/dm.h"
#include "app/globals.h"
#include "tests/support/testdb.h"

#include <QSqlDatabase>

#include <future>
#include <set>

namespace {

class DbLayer : public DbTest
{
};

TEST_F(DbLayer, BindsMoneyDatesAndTextExactly)
{
    Db d = db();
    d.exec(QStringLiteral("CREATE TEMP TABLE t (m NUMERIC(19,4), d DATE, ts TIMESTAMP, s VARCHAR(50))"));
    const QDateTime moment(QDate(2026, 3, 29), QTime(1, 30, 15, 250)); // local time, non-UTC zone
    const QString evil = QStringLiteral("O'Neil\"; DROP TABLE t; --");
    d.exec(QStringLiteral("INSERT INTO t VALUES (?, ?, ?, ?)"),
           {QVariant::fromValue(*Money::parse(u"1234567,8912")), QDate(2026, 12, 31), moment, evil});
    QSqlQuery q = d.query(QStringLiteral("SELECT m, d, ts, s FROM t"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(Money::fromSql(q.value(0)), *Money::parse(u"1234567,8912"));
    EXPECT_EQ(q.value(1).toDate(), QDate(2026, 12, 31));
    EXPECT_EQ(q.value(2).toDateTime(), moment);
    EXPECT_EQ(q.value(3).toString(), evil);
}

TEST_F(DbLayer, ReportsErrorsAndRollsBackUncommittedWork)
{
    Db d = db();
    EXPECT_THROW(d.exec(QStringLiteral("SELECT * FROM no_such_table")), DbError);
    d.exec(QStringLiteral("CREATE TEMP TABLE r (x INTEGER)"));
    {
        Transaction t(d);
        d.exec(QStringLiteral("INSERT INTO r VALUES (1)"));
    } // not committed
    EXPECT_EQ(d.scalar(QStringLiteral("SELECT count(*) FROM r")).toInt(), 0);
    {
        Transaction t(d);
        d.exec(QStringLiteral("INSERT INTO r VALUES (2)"));
        t.commit();
    }
    EXPECT_EQ(d.scalar(QStringLiteral("SELECT count(*) FROM r")).toInt(), 1);
}

TEST(DbConnect, AFailedConnectionIsAClearError)
{
    ConnectionParams p;
    p.host = QStringLiteral("/nonexistent-socket-dir");
    p.database = QStringLiteral("x");
    p.user = QStringLiteral("x");
    p.timeoutSeconds = 2;
    try {
        Db::open(p, QStringLiteral("bad"));
        FAIL() << "opened a connection to nowhere";
    } catch (const DbError& e) {
        EXPECT_FALSE(e.message().isEmpty());
    }
    Db::remove(QStringLiteral("bad"));
    EXPECT_THROW(Db::openDataLink(QStringLiteral("/nonexistent/Tavix.UDL"), QStringLiteral("bad2")), DbError);
}

// Document numbers and server-wide numbers taken by several connections at once.
TEST_F(DbLayer, NumbersAreUniqueAndGapFreeAcrossConnections)
{
    constexpr int workers = 4, each = 25;
    auto work = [](int w) {
        const QString name = QStringLiteral("worker%1").arg(w);
        std::vector<int> docs, idx;
        {
            Db c = TestDb::open(databaseName(), name);
            for (int i = 0; i < each; ++i) {
                Transaction t(c);
                docs.push_back(nextDocumentNumber(c, QStringLiteral("TK")));
                t.commit();
                idx.push_back(c.scalar(QStringLiteral("INSERT INTO idxserver (sessao) VALUES (?) RETURNING idx"),
                                       {1000 + w})
                                  .toInt());
                c.exec(QStringLiteral("DELETE FROM idxserver WHERE sessao = ?"), {1000 + w});
            }
            // a rolled-back sale gives its number back
            Transaction t(c);
            nextDocumentNumber(c, QStringLiteral("TK"));
        }
        Db::remove(name);
        return std::make_pair(docs, idx);
    };
    std::vector<std::future<std::pair<std::vector<int>, std::vector<int>>>> fs;
    for (int w = 0; w < workers; ++w)
        fs.push_back(std::async(std::launch::async, work, w));
    std::set<int> docs, idx;
    for (auto& f : fs) {
        auto [d, i] = f.get();
        docs.insert(d.begin(), d.end());
        idx.insert(i.begin(), i.end());
    }
    EXPECT_EQ(docs.size(), size_t(workers * each));
    EXPECT_EQ(*docs.begin(), 1);
    EXPECT_EQ(*docs.rbegin(), workers * each);
    EXPECT_EQ(idx.size(), size_t(workers * each));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM idxserver")).toInt(), 0);
    EXPECT_THROW(nextDocumentNumber(db(), QStringLiteral("tk; DROP TABLE numdoc")), DbError);
}

class DataModule : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        m_dm.cn = db();
    }
    Tdm m_dm;
};

TEST_F(DataModule, NextIdxServerIncreasesAndLeavesNoRows)
{
    run().SessionId = 7;
    const int a = m_dm.NextIdxServer();
    const int b = m_dm.NextIdxServer();
    EXPECT_GT(b, a);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM idxserver")).toInt(), 0);
}

TEST_F(DataModule, SessionRowLivesWhileTheRunDoes)
{
    const int id = m_dm.RegisterSession(3, QStringLiteral("ana"));
    EXPECT_EQ(run().SessionId, id);
    EXPECT_TRUE(db().scalar(QStringLiteral("SELECT saida FROM sessoes WHERE sessao = ?"), {id}).isNull());
    m_dm.ttpingTimer();
    EXPECT_FALSE(db().scalar(QStringLiteral("SELECT saida FROM sessoes WHERE sessao = ?"), {id}).isNull());
    EXPECT_EQ(m_dm.ttping()->interval(), 60000);
    m_dm.DeleteSession();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM sessoes WHERE sessao = ?"), {id}).toInt(), 0);
}

TEST_F(DataModule, UpgradeAddsThePromotionColumnsOnce)
{
    Db d = db();
    EXPECT_FALSE(d.tableHasColumn(QStringLiteral("produtos"), QStringLiteral("promocao")));
    // a user without the right to alter the table gets false
    d.exec(QStringLiteral("DROP ROLE IF EXISTS tavix_ro"));
    d.exec(QStringLiteral("CREATE ROLE tavix_ro"));
    d.exec(QStringLiteral("GRANT SELECT ON ALL TABLES IN SCHEMA public TO tavix_ro"));
    d.exec(QStringLiteral("SET ROLE tavix_ro"));
    EXPECT_FALSE(m_dm.UpgradeProductSchema());
    d.exec(QStringLiteral("RESET ROLE"));
    d.exec(QStringLiteral("DROP OWNED BY tavix_ro"));
    d.exec(QStringLiteral("DROP ROLE tavix_ro"));

    EXPECT_TRUE(m_dm.UpgradeProductSchema());
    for (const char* c : {"promocao", "inicioprom", "fimprom", "percentprom"})
        EXPECT_TRUE(d.tableHasColumn(QStringLiteral("produtos"), QString::fromLatin1(c))) << c;
    EXPECT_TRUE(m_dm.UpgradeProductSchema()); // already there: unchanged, true
}

} // namespace
