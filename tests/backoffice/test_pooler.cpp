// The program's links through a connection pooler in session mode with its defaults (PgBouncer): they open,
// a till's sale and a back-office save go through, and each session keeps the settings the program relies on,
// also on a link opened again after it dropped.
#include "app/dm.h"
#include "masterdata/purchase.h"
#include "tests/support/pooler.h"
#include "till/recording.h"

#include <QElapsedTimer>
#include <QThread>
#include <QTimeZone>

#include <atomic>
#include <thread>
#include <vector>

namespace {

class ThroughPooler : public DbTest
{
protected:
    static inline const QDate Day = QDate(2026, 5, 14);

    static void TearDownTestSuite()
    {
        TestPooler::stop();
        DbTest::TearDownTestSuite();
    }

    void SetUp() override { TAVIX_REQUIRE_POOLER(); }

    // A link to the suite's database through the pooler, with a statement time-out as "Tempo de espera" gives.
    static Db link(const QString& name)
    {
        ConnectionParams p = *TestPooler::start();
        p.database = databaseName();
        p.statementTimeoutSeconds = 30;
        return Db::open(p, name);
    }

    static QString settingsOf(const Db& d)
    {
        return d
            .scalar(QStringLiteral("SELECT concat_ws(' ', current_setting('lock_timeout'), "
                                   "current_setting('idle_in_transaction_session_timeout'), current_setting('jit'), "
                                   "current_setting('statement_timeout'), current_setting('TimeZone'))"))
            .toString();
    }
    static QString expectedSettings()
    {
        return QStringLiteral("10s 2min off 30s ") + QString::fromUtf8(QTimeZone::systemTimeZoneId());
    }

    // Ends the server session behind a pooled link, as a server restart or a network fault does.
    static void dropServerSession(const Db& d)
    {
        const int pid = d.scalar(QStringLiteral("SELECT pg_backend_pid()")).toInt();
        // Returns once the server process has ended.
        EXPECT_TRUE(db().scalar(QStringLiteral("SELECT pg_terminate_backend(?, 30000)"), {pid}).toBool());
    }
};

TEST_F(ThroughPooler, TillSaleAndBackOfficeSaveGoThroughAndTheSessionsKeepTheirSettings)
{
    clearTables({"produtos", "consumo", "existencias", "documentos", "vendas", "CF", "CFExt", "iva", "caixa"});
    db().exec(QStringLiteral("INSERT INTO caixa (data, idcx, caixa, status) VALUES (?, 1, 1, 1)"), {Day});
    db().exec(QStringLiteral("UPDATE numdoc SET tk = 0, cf = 0"));
    db().exec(QStringLiteral("INSERT INTO iva (codigo, descricao, factor) VALUES (23, 'Normal', 23)"));
    db().exec(QStringLiteral("INSERT INTO produtos (codigo, descricao, edicoes) VALUES (1, 'Artigo', 0)"));
    db().exec(QStringLiteral("INSERT INTO existencias (codigo, existencia) VALUES (1, 100)"));
    db().exec(
        QStringLiteral("INSERT INTO consumo (sessao, codigo, descricao, qtd, preco, valor, iva, desconto, "
                       "dcomercial, preco2, unid1, unid2, qtd2, comentario, tamcor, cor, tamanho, edicoes, edicao, "
                       "empid) VALUES (1, 1, 'Artigo', 1, 5, 5, 23, 0, 0, 5, 1, 0, 0, '', 0, 0, 0, 0, 0, 1)"));

    const Db till = link(QStringLiteral("pooled-till"));
    EXPECT_EQ(settingsOf(till), expectedSettings());
    SaleInput in;
    in.SessionId = 1;
    in.WorkDate = Day;
    in.CurrentOperatorId = 1;
    in.CashSessionId = 1;
    in.PaymentCode = PaymentKind::Cash;
    SaleRecorder(till).record(in);
    EXPECT_TRUE(db().scalar(QStringLiteral("SELECT 1 FROM documentos WHERE numero = 1 AND total = 5")).isValid());

    const Db office = link(QStringLiteral("pooled-office"));
    Purchase p;
    p.cliente = 1;
    p.data = Day;
    PurchaseLine l;
    l.codigo = 1;
    l.descricao = QStringLiteral("Artigo");
    l.qtd = Money::fromUnits(10);
    p.putLine(l);
    Purchases::save(office, p);
    EXPECT_TRUE(db().scalar(QStringLiteral("SELECT 1 FROM CF WHERE numero = 1")).isValid());
    EXPECT_EQ(settingsOf(office), expectedSettings());

    // The till's link drops; its next statement opens it again with the same settings.
    dropServerSession(till);
    EXPECT_EQ(settingsOf(till), expectedSettings());
    Db::remove(QStringLiteral("pooled-till"));
    Db::remove(QStringLiteral("pooled-office"));
}

// A starting workstation tells a live run from one that is over by the name its session carries on the server:
// through the pooler the name is there while the run's link is open, comes back with a reopened link, and goes
// with the run.
TEST_F(ThroughPooler, ARunsNameIsOnTheServerWhileItsLinkIsOpen)
{
    clearTables({"sessoes"});
    Tdm d;
    d.cn = link(QStringLiteral("pooled-run"));
    const int session = d.RegisterSession(1, QStringLiteral("ana"));
    const QString name = Tdm::SessionName(session);
    const auto carried = [&] {
        return db()
            .scalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() AND "
                                   "application_name = ?"),
                    {name})
            .toInt();
    };
    // As the till and the clean-up ask it.
    const auto live = [&] {
        return db()
            .scalar(QStringLiteral("SELECT ") + Tdm::LiveRunCondition(QStringLiteral("?::int")), {session})
            .toBool();
    };
    EXPECT_EQ(carried(), 1);
    EXPECT_TRUE(live());
    dropServerSession(d.cn);
    d.cn.scalar(QStringLiteral("SELECT 1"));
    EXPECT_EQ(carried(), 1);
    EXPECT_TRUE(live());

    Db::remove(QStringLiteral("pooled-run"));
    QElapsedTimer waited;
    waited.start();
    while (carried() > 0 && waited.elapsed() < 30000)
        QThread::msleep(20);
    EXPECT_EQ(carried(), 0) << "a pooled server session kept the name of a run that is over";
    EXPECT_FALSE(live());
}

// A start finds out by itself whether a pooler stands between it and the server and, through one, whether each of
// its links keeps a server session of its own: only a pooler that shares them is refused.
TEST_F(ThroughPooler, AStartRefusesOnlyAPoolerThatSharesServerSessions)
{
    struct Case
    {
        const char* name;
        std::optional<ConnectionParams> params;
        bool refused;
    };
    const Case cases[] = {
        {"the server itself", TestDb::server(), false},
        {"a pooler in session mode", TestPooler::start(TestPooler::Mode::Session), false},
        {"a pooler in transaction mode", TestPooler::start(TestPooler::Mode::Transaction), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConnectionParams p = *c.params;
        p.database = databaseName();
        const QString name = QStringLiteral("starting");
        try {
            const Db d = Db::openAtStart(p, name);
            EXPECT_FALSE(c.refused);
            EXPECT_EQ(d.scalar(QStringLiteral("SELECT 1")).toInt(), 1);
        } catch (const DbError& e) {
            EXPECT_TRUE(c.refused) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QStringLiteral("pool_mode = session"))) << e.message().toStdString();
            EXPECT_FALSE(Db(name).isOpen());
        }
        Db::remove(name);
    }
}

// Every till starts at once in the morning: through a pooler in session mode none of them is taken for one that
// shares its server session.
TEST_F(ThroughPooler, WorkstationsStartingTogetherThroughASessionPoolerAllStart)
{
    ConnectionParams p = *TestPooler::start();
    p.database = databaseName();
    constexpr int Tills = 6;
    std::atomic<int> started{0};
    std::vector<std::thread> tills;
    for (int i = 0; i < Tills; ++i)
        tills.emplace_back([&, i] {
            const QString name = QStringLiteral("till-%1").arg(i);
            try {
                Db d = Db::openAtStart(p, name);
                d.scalar(QStringLiteral("SELECT count(*) FROM produtos"));
                ++started;
            } catch (const DbError& e) {
                ADD_FAILURE() << e.message().toStdString();
            }
            Db::remove(name);
        });
    for (std::thread& t : tills)
        t.join();
    EXPECT_EQ(started, Tills);
}

} // namespace
