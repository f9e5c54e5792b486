#include "app/startup.h"

#include "app/clock.h"
#include "app/dm.h"
#include "tests/app/shopfolder.h"
#include "tests/support/authserver.h"
#include "tests/support/pooler.h"
#include "tests/support/scriptedui.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QTranslator>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace {

// Stands in for the start-up's windows: records what was opened and answers as a user would.
class FakeWindows : public StartupWindows
{
public:
    explicit FakeWindows(const ScriptedUi& ui) : m_ui(ui) {}

    QStringList events;
    int mode = 0;                   // what the access dialog answers
    std::function<void()> onLogin;  // the login dialog's user
    std::function<void()> onSignIn; // the operator at the till
    std::function<void()> onSalesScreen;

    void setCaption(const QString& c) override { events << QStringLiteral("caption ") + c; }
    void tell(const Notice& notice) override { Ui::tell(notice); }
    void showWait() override { events << QStringLiteral("wait"); }
    void closeWait() override { events << QStringLiteral("close wait after %1 messages").arg(m_ui.shown().size()); }
    void chooseAccess() override
    {
        events << QStringLiteral("access");
        ::run().StartMode = mode;
    }
    void login() override
    {
        events << QStringLiteral("login");
        if (onLogin)
            onLogin();
    }
    void setBackground(const QString& file) override { events << QStringLiteral("background ") + file; }
    void startEntryTimer() override { events << QStringLiteral("entry timer"); }
    void importInvoicing() override { events << QStringLiteral("import"); }
    void showBackdrop() override { events << QStringLiteral("backdrop"); }
    void operatorSignIn() override
    {
        events << QStringLiteral("sign in");
        if (onSignIn)
            onSignIn();
    }
    void salesScreen() override
    {
        events << QStringLiteral("sales screen");
        if (onSalesScreen)
            onSalesScreen();
    }
    void closeBackdrop() override { events << QStringLiteral("close backdrop"); }
    void closeMain() override
    {
        // As the main window does when it closes.
        events << QStringLiteral("close main");
        if (MainCloseQuery())
            dm->DeleteSession();
    }

private:
    const ScriptedUi& m_ui;
};

class StartupTest : public ::testing::Test
{
protected:
    static void TearDownTestSuite()
    {
        TestAuthServer::stop();
        TestPooler::stop();
    }

    void SetUp() override
    {
        TAVIX_REQUIRE_DB();
        shop.emplace();
        dm = &m_dm;
    }
    void TearDown() override
    {
        m_dm.ttping()->stop();
        dm = nullptr;
        shop.reset();
    }

    Startup::Result start(FakeWindows& w)
    {
        Startup s(m_dm, w);
        const auto r = s.run();
        exitCode = s.exitCode();
        return r;
    }
    int count(const QString& sql, const QVariantList& params = {}) const
    {
        return shop->check.scalar(sql, params).toInt();
    }
    int sessions() const { return count(QStringLiteral("SELECT count(*) FROM sessoes")); }

    // The shop's database through the pooler that tries the server again only after minutes, as a login the pooler has
    // reached the server with once: from then on it lets the login in without a server.
    ConnectionParams poolerLogin()
    {
        ConnectionParams pooled = *TestPooler::start(TestPooler::Mode::RetryingLate);
        const QString login = TestPooler::unreachable();
        shop->check.exec(QStringLiteral("DROP ROLE IF EXISTS %1").arg(login));
        shop->check.exec(QStringLiteral("CREATE ROLE %1 LOGIN").arg(login));
        shop->check.exec(QStringLiteral("GRANT ALL ON ALL TABLES IN SCHEMA public TO %1").arg(login));
        shop->check.exec(QStringLiteral("GRANT ALL ON ALL SEQUENCES IN SCHEMA public TO %1").arg(login));
        pooled.database = shop->database;
        pooled.user = login;
        Db::open(pooled, QStringLiteral("earlier-workstation")).scalar(QStringLiteral("SELECT 1"));
        Db::remove(QStringLiteral("earlier-workstation"));
        return pooled;
    }
    // The server refuses that login from now on, and its sessions end: the pooler cannot reach the server for it.
    void barLogin()
    {
        const QString login = TestPooler::unreachable();
        shop->check.exec(QStringLiteral("ALTER ROLE %1 NOLOGIN").arg(login));
        shop->check.exec(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE usename = ?"),
                         {login});
        for (int i = 0; i < 250 && count("SELECT count(*) FROM pg_stat_activity WHERE usename = ?", {login}) > 0; ++i)
            QThread::msleep(20);
    }
    // The settings of the program's that a client of the pooler which sets none finds changed on its server session.
    static QString changedSettingsOfTheNextClient(const ConnectionParams& pooled)
    {
        const QString name = QStringLiteral("next-client");
        QString changed;
        {
            QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
            raw.setHostName(pooled.host);
            raw.setPort(pooled.port);
            raw.setDatabaseName(pooled.database);
            raw.setUserName(pooled.user);
            EXPECT_TRUE(raw.open()) << raw.lastError().text().toStdString();
            QSqlQuery q(raw);
            EXPECT_TRUE(q.exec(QStringLiteral(
                "SELECT string_agg(name || '=' || setting, ' ' ORDER BY name) FROM pg_settings WHERE setting <> "
                "reset_val AND name IN ('jit', 'idle_in_transaction_session_timeout', 'lock_timeout', "
                "'statement_timeout')")));
            if (q.next())
                changed = q.value(0).toString();
        }
        QSqlDatabase::removeDatabase(name);
        return changed;
    }
    void dropLogin()
    {
        shop->check.exec(QStringLiteral("DROP OWNED BY %1").arg(TestPooler::unreachable()));
        shop->check.exec(QStringLiteral("DROP ROLE %1").arg(TestPooler::unreachable()));
    }

    std::optional<ShopFolder> shop;
    ScriptedUi ui;
    int exitCode = -1;

private:
    Tdm m_dm;
};

const QString kCaption = QStringLiteral("caption Orvane Tavix (V6.6.0.c) (PostgreSQL)");

TEST_F(StartupTest, ConnectionFailureEndsWithItsMessageAfterTheWaitWindowCloses)
{
    enum Link { NoDatabase, NoFile, Truncated };
    struct Case
    {
        const char* name;
        Link link;
        bool wait;
    };
    for (const Case c : {Case{"no such database", NoDatabase, true}, Case{"no data-link file", NoFile, false},
                         Case{"truncated data-link file", Truncated, false}}) {
        SCOPED_TRACE(c.name);
        ui.clear();
        ::run() = RunState{};
        const QString udl = shop->path(QStringLiteral("Tavix.UDL"));
        if (c.link == NoFile)
            QFile::remove(udl);
        else if (c.link == NoDatabase)
            shop->writeDataLink(QStringLiteral("no_such_database"));
        else
            DataLink::write(udl, QStringLiteral("Provider=PostgreSQL;User ID=postgres"));
        shop->writeIni(c.wait ? QStringLiteral("[OPCOES]\nTempo de espera=3\n") : QString());

        FakeWindows w(ui);
        EXPECT_EQ(start(w), Startup::Result::Ended);
        EXPECT_EQ(exitCode, 1);
        ASSERT_EQ(ui.texts().size(), 1);
        EXPECT_TRUE(ui.texts()[0].startsWith(QStringLiteral("Erro na ligação ao servidor de base de dados!")));
        EXPECT_EQ(ui.texts()[0].contains(QStringLiteral("danificado")), c.link == Truncated)
            << ui.texts()[0].toStdString();
        QStringList expected{kCaption};
        if (c.wait)
            expected << QStringLiteral("wait") << QStringLiteral("close wait after 0 messages");
        EXPECT_EQ(w.events, expected);
    }
    EXPECT_EQ(sessions(), 0);
}

// Beneath the sentence the start-up keeps, what was refused and what to check, read from libpq's error. On a
// server set up as Debian installs it: passwords from 127.0.0.1, the peer rule on its socket.
TEST_F(StartupTest, ARefusedConnectionSaysWhatWasRefusedAndWhatToCheck)
{
    TAVIX_REQUIRE_AUTH_SERVER();
    const TestAuthServer::Server server = TestAuthServer::start();
    {
        const Db admin = Db::open(TestAuthServer::admin(), QStringLiteral("auth-admin"));
        admin.exec(QStringLiteral("CREATE ROLE caixa LOGIN PASSWORD 'Certa1'"));
        admin.exec(QStringLiteral("CREATE DATABASE loja OWNER caixa"));
    }
    Db::remove(QStringLiteral("auth-admin"));
    const QString address = QStringLiteral("127.0.0.1:%1").arg(server.port);
    int closedPort = 0;
    {
        QTcpServer probe; // a port nothing listens on once the probe is gone
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    const QTemporaryDir noServer;
    const QString pgpass = shop->path(QStringLiteral("pgpass"));
    qputenv("PGPASSFILE", pgpass.toUtf8());
    qunsetenv("PGHOST");
    qunsetenv("PGPORT"); // a socket folder named alone is reached on libpq's default port, 5432
    const QByteArray rightLine = QStringLiteral("127.0.0.1:%1:*:caixa:Certa1\n").arg(server.port).toUtf8();

    struct Case
    {
        const char* name;
        QString source, database;
        QByteArray passwords; // the password file's lines; null: no file
        bool othersMayRead;
        QString expected;
    };
    const Case cases[] = {
        {"missing database", address, QStringLiteral("nao_existe"), rightLine, false,
         QStringLiteral("O servidor não tem a base de dados \"nao_existe\"")},
        {"password refused", address, QStringLiteral("loja"),
         QStringLiteral("127.0.0.1:%1:*:caixa:Errada\n").arg(server.port).toUtf8(), false,
         QStringLiteral("O servidor recusou a password do utilizador \"caixa\"")},
        {"no line for it", address, QStringLiteral("loja"), QByteArray("outro:*:*:caixa:Certa1\n"), false,
         QStringLiteral("não tem nenhuma linha para esta ligação")},
        {"no password file", address, QStringLiteral("loja"), QByteArray(), false,
         QStringLiteral("não existe o ficheiro de passwords")},
        {"password file others may read", address, QStringLiteral("loja"), rightLine, true,
         QStringLiteral("foi ignorado")},
        {"unknown host", QStringLiteral("nao-existe.invalid"), QStringLiteral("loja"), rightLine, false,
         QStringLiteral("O nome do servidor \"nao-existe.invalid\" não é conhecido")},
        {"refused port", QStringLiteral("127.0.0.1:%1").arg(closedPort), QStringLiteral("loja"), rightLine, false,
         QStringLiteral("Nenhum servidor de base de dados atende em \"127.0.0.1\", porta %1").arg(closedPort)},
        {"missing socket", noServer.path(), QStringLiteral("loja"), rightLine, false,
         QStringLiteral("Não há nenhum servidor de base de dados no socket \"%1/.s.PGSQL.5432\"").arg(noServer.path())},
        {"peer rule", QStringLiteral("%1:%2").arg(server.socketFolder).arg(server.port), QStringLiteral("loja"),
         rightLine, false, QStringLiteral("regra \"peer\" do pg_hba.conf")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui.clear();
        ::run() = RunState{};
        QFile::remove(pgpass);
        if (!c.passwords.isNull()) {
            QFile f(pgpass);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.passwords);
            f.setPermissions(
                QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                (c.othersMayRead ? QFileDevice::ReadGroup | QFileDevice::ReadOther : QFileDevice::Permissions()));
        }
        DataLink::write(shop->path(QStringLiteral("Tavix.UDL")),
                        DataLink::postgresInitString(QStringLiteral("caixa"), c.database, c.source));
        FakeWindows w(ui);
        EXPECT_EQ(start(w), Startup::Result::Ended);
        ASSERT_EQ(ui.texts().size(), 1);
        const QString text = ui.texts()[0];
        EXPECT_TRUE(text.startsWith(QStringLiteral("Erro na ligação ao servidor de base de dados!\n")))
            << text.toStdString();
        EXPECT_TRUE(text.contains(c.expected)) << text.toStdString();
    }
    qunsetenv("PGPASSFILE");
}

// A pooler in transaction mode hands the server sessions from one workstation to another: the start finds it out by
// itself, also as the first workstation of the day (no other's statements on the session it gets), says that the
// pooler must run in session mode, rather than blame the database's version, and changes nothing.
TEST_F(StartupTest, APoolerInTransactionModeIsNamedAndNothingChanges)
{
    TAVIX_REQUIRE_POOLER();
    ConnectionParams pooled = *TestPooler::start(TestPooler::Mode::Transaction);
    for (const bool first : {true, false}) {
        SCOPED_TRACE(first ? "the first workstation" : "after another workstation's statements");
        shop.emplace(); // a database of its own: a server session no workstation has used yet
        ui.clear();
        ::run() = RunState{};
        pooled.database = shop->database;
        std::optional<Db> other;
        if (!first) {
            other = Db::open(pooled, QStringLiteral("other-workstation"));
            other->scalar(QStringLiteral("SELECT count(*) FROM produtos WHERE codigo > ?"), {0});
        }
        DataLink::write(shop->path(QStringLiteral("Tavix.UDL")),
                        DataLink::postgresInitString(QStringLiteral("postgres"), shop->database,
                                                     QStringLiteral("%1:%2").arg(pooled.host).arg(pooled.port)));
        FakeWindows w(ui);
        w.mode = 2;
        EXPECT_EQ(start(w), Startup::Result::Ended);
        EXPECT_EQ(exitCode, 1);
        ASSERT_EQ(ui.texts().size(), 1);
        EXPECT_TRUE(ui.texts()[0].startsWith(QStringLiteral("Erro na ligação ao servidor de base de dados!\n")))
            << ui.texts()[0].toStdString();
        EXPECT_TRUE(ui.texts()[0].contains(QStringLiteral("pool_mode = session"))) << ui.texts()[0].toStdString();
        EXPECT_FALSE(shop->check.tableHasColumn(QStringLiteral("produtos"), QStringLiteral("promocao")));
        EXPECT_EQ(sessions(), 0);
        // The next client of the pooler gets the server session the start had: as the start found it.
        if (first) {
            const QString changed = changedSettingsOfTheNextClient(pooled);
            EXPECT_TRUE(changed.isEmpty()) << changed.toStdString();
        }
        other.reset();
        Db::remove(QStringLiteral("other-workstation"));
        Db::remove(Tdm::MainConnection);
    }
}

// Two server sessions behind a pooler in transaction mode that hands out the one idle longer: a link's statements
// alternate between them, and two links taking turns each meet the session they had. The start still sees it.
TEST_F(StartupTest, APoolerInTransactionModeTakingTurnsIsNamedToo)
{
    TAVIX_REQUIRE_POOLER();
    ConnectionParams pooled = *TestPooler::start(TestPooler::Mode::RoundRobin);
    pooled.database = shop->database;
    {
        // Both of the pool's sessions opened and left idle.
        Db a = Db::open(pooled, QStringLiteral("warm-a"));
        Db b = Db::open(pooled, QStringLiteral("warm-b"));
        Transaction ta(a), tb(b);
        a.scalar(QStringLiteral("SELECT 1"));
        b.scalar(QStringLiteral("SELECT 1"));
    }
    Db::remove(QStringLiteral("warm-a"));
    Db::remove(QStringLiteral("warm-b"));
    try {
        Db::openAtStart(pooled, QStringLiteral("turns"));
        ADD_FAILURE() << "a pooler in transaction mode was taken for one in session mode";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("pool_mode = session"))) << e.message().toStdString();
    }
    Db::remove(QStringLiteral("turns"));
}

// The server behind the pooler refuses the pooler's login (stopped, restarting, the login barred): the pooler lets a
// workstation in and keeps its first statement waiting for a server. The start waits no longer than it waits for a
// connection, then says that the pooler cannot reach the server and what to check; while the pooler waits before
// trying the server again, at once and with the pooler's own words beneath.
TEST_F(StartupTest, APoolerThatCannotReachTheServerIsSaidAtOnceWithWhatToCheck)
{
    TAVIX_REQUIRE_POOLER();
    ConnectionParams pooled = poolerLogin();
    const QString login = pooled.user;
    barLogin();

    pooled.timeoutSeconds = 2;
    QElapsedTimer waited;
    waited.start();
    try {
        Db::openAtStart(pooled, QStringLiteral("bounded"));
        ADD_FAILURE() << "a link through a pooler without a server opened";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("não conseguiu chegar ao servidor de base de dados")))
            << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("2 s"))) << e.message().toStdString();
    }
    EXPECT_LT(waited.elapsed(), 15000);
    Db::remove(QStringLiteral("bounded"));

    DataLink::write(
        shop->path(QStringLiteral("Tavix.UDL")),
        DataLink::postgresInitString(login, shop->database, QStringLiteral("%1:%2").arg(pooled.host).arg(pooled.port)));
    FakeWindows w(ui);
    waited.restart();
    EXPECT_EQ(start(w), Startup::Result::Ended);
    EXPECT_LT(waited.elapsed(), 5000);
    EXPECT_EQ(exitCode, 1);
    ASSERT_EQ(ui.texts().size(), 1);
    const QString text = ui.texts()[0];
    EXPECT_TRUE(text.startsWith(QStringLiteral("Erro na ligação ao servidor de base de dados!\n")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("não conseguiu chegar ao servidor de base de dados")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("server login has been failing"))) << text.toStdString();
    EXPECT_EQ(sessions(), 0);
    Db::remove(Tdm::MainConnection);
    dropLogin();
}

// A back office idles through the pooler while the server stops for it: the keep-alive's link, opened again, waits no
// longer than a connection and says what the start says, with the pooler's own words.
TEST_F(StartupTest, AReopenMidRunThroughAPoolerThatCannotReachTheServerSaysSoAsTheStartDoes)
{
    TAVIX_REQUIRE_POOLER();
    ConnectionParams pooled = poolerLogin();
    pooled.timeoutSeconds = 2;
    {
        Tdm office;
        office.cn = Db::open(pooled, QStringLiteral("idle-office"));
        office.RegisterSession(1, QStringLiteral("ana"));
        barLogin();
        QElapsedTimer waited;
        waited.start();
        office.ttpingTimer();
        EXPECT_LT(waited.elapsed(), 8000);
        ASSERT_EQ(ui.texts().size(), 1);
        const QString text = ui.texts()[0];
        EXPECT_TRUE(text.contains(QStringLiteral("não conseguiu chegar ao servidor de base de dados")))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("server login has been failing"))) << text.toStdString();
    }
    Db::remove(QStringLiteral("idle-office"));
    dropLogin();
}

// Two server sessions in the pool and another workstation holding one: the start takes the last one for a moment and
// cannot get the second it checks with. It waits no longer than for a connection, says that the pool is short, and
// changes nothing.
TEST_F(StartupTest, AStartWhenThePoolHasOneServerSessionLeftIsBoundedAndSaysThePoolIsShort)
{
    TAVIX_REQUIRE_POOLER();
    ConnectionParams pooled = *TestPooler::start(TestPooler::Mode::SmallPool);
    pooled.database = shop->database;
    const Db other = Db::open(pooled, QStringLiteral("other-workstation"));
    other.scalar(QStringLiteral("SELECT 1"));
    pooled.timeoutSeconds = 2;
    QElapsedTimer waited;
    waited.start();
    try {
        Db::openAtStart(pooled, Tdm::MainConnection);
        ADD_FAILURE() << "a start checked its links on one server session";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("default_pool_size"))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("não lhe deu a segunda"))) << e.message().toStdString();
    }
    EXPECT_LT(waited.elapsed(), 8000);
    EXPECT_FALSE(Db(Tdm::MainConnection).isOpen());
    // The other workstation goes on, and the pool has its last session free again.
    EXPECT_EQ(other.scalar(QStringLiteral("SELECT 2")).toInt(), 2);
    pooled.timeoutSeconds = 10;
    EXPECT_EQ(Db::open(pooled, QStringLiteral("next-workstation")).scalar(QStringLiteral("SELECT 3")).toInt(), 3);
    Db::remove(QStringLiteral("next-workstation"));
    Db::remove(QStringLiteral("other-workstation"));
    Db::remove(Tdm::MainConnection);
}

TEST_F(StartupTest, FirstStartUpgradesTheSchemaAndAddsThePlaceholdersOnce)
{
    ASSERT_FALSE(shop->check.tableHasColumn(QStringLiteral("produtos"), QStringLiteral("promocao")));
    for (int pass = 1; pass <= 2; ++pass) {
        SCOPED_TRACE(pass);
        FakeWindows w(ui);
        w.mode = 0; // "Sair da Aplicação"
        EXPECT_EQ(start(w), Startup::Result::Ended);
        EXPECT_EQ(exitCode, 0);
        EXPECT_EQ(w.events, (QStringList{kCaption, QStringLiteral("access")}));
        EXPECT_TRUE(ui.shown().isEmpty()) << ui.texts().join(u'|').toStdString();
    }
    const auto columns = shop->check.rows(QStringLiteral(
        "SELECT column_name, data_type, is_nullable FROM information_schema.columns WHERE table_name = 'produtos' "
        "AND column_name IN ('promocao', 'inicioprom', 'fimprom', 'percentprom') ORDER BY column_name"));
    QStringList got;
    for (const auto& r : columns)
        got << r.value(0).toString() + u' ' + r.value(1).toString() + u' ' + r.value(2).toString();
    EXPECT_EQ(got, (QStringList{"fimprom timestamp without time zone YES", "inicioprom timestamp without time zone YES",
                                "percentprom numeric YES", "promocao integer YES"}));

    EXPECT_EQ(count("SELECT count(*) FROM produtos"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM produtos WHERE codigo = 0 AND descricao = '# NAO DEFINIDO #' "
                    "AND familia = 0 AND subfamilia = 0 AND unidade = 0 AND iva = 0 AND fornecedor = 0 "
                    "AND precocompra = 0 AND precovenda = 0 AND retalho = 0 AND composto = 0 AND top = 0 "
                    "AND ivacompra = 0 AND devolucao = 0 AND balanca = 0 AND tamcor = 0"),
              1);
    EXPECT_EQ(count("SELECT count(*) FROM familias"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM familias WHERE codigo = 0 AND descricao = '# NAO DEFINIDO #'"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM subfamilias"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM subfamilias WHERE codigo = 0 AND descricao = '# NAO DEFINIDO #' "
                    "AND familia = 0"),
              1);
    EXPECT_EQ(sessions(), 0);
}

TEST_F(StartupTest, AnOlderDatabaseGainsTheRecordOfTheCreditNotesThatPaid)
{
    shop->check.exec("DROP TABLE ncpagdoc");
    FakeWindows w(ui);
    w.mode = 0; // "Sair da Aplicação"
    EXPECT_EQ(start(w), Startup::Result::Ended);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(count("SELECT count(*) FROM information_schema.columns WHERE table_name = 'ncpagdoc' "
                    "AND column_name IN ('doc', 'numero', 'nc', 'valor')"),
              4);
}

TEST_F(StartupTest, PlaceholderRowsLeaveExistingRowsZeroAlone)
{
    shop->check.exec("INSERT INTO familias (codigo, descricao) VALUES (0, 'Diversos'), (5, 'Bebidas')");
    FakeWindows w(ui);
    start(w);
    EXPECT_EQ(shop->check.scalar("SELECT descricao FROM familias WHERE codigo = 0").toString(), "Diversos");
    EXPECT_EQ(count("SELECT count(*) FROM familias"), 2);
    EXPECT_EQ(count("SELECT count(*) FROM produtos WHERE codigo = 0"), 1);
}

// The morning after an update every till starts at once: a workstation that looked while another one was changing
// the tables takes the upgrade as made, rather than refusing the database as of the wrong version.
TEST_F(StartupTest, WorkstationsStartingTogetherBothTakeTheUpgrade)
{
    ASSERT_FALSE(shop->check.tableHasColumn(QStringLiteral("produtos"), QStringLiteral("promocao")));
    // A sale in progress holds produtos, so that both workstations look before either changes anything.
    std::optional<Db> sale = TestDb::open(shop->database, QStringLiteral("sale"));
    std::optional<Transaction> holding(std::in_place, *sale);
    sale->exec(QStringLiteral("LOCK TABLE produtos IN ACCESS EXCLUSIVE MODE"));
    const QString database = shop->database;
    std::atomic<int> upgraded{0};
    const auto workstation = [&](const QString& name) {
        {
            Tdm data;
            data.cn = TestDb::open(database, name);
            if (data.UpgradeProductSchema())
                ++upgraded;
            data.cn = Db();
        }
        Db::remove(name);
    };
    std::thread first(workstation, QStringLiteral("till-1")), second(workstation, QStringLiteral("till-2"));
    int waiting = 0;
    for (int i = 0; i < 1500 && waiting < 2; ++i) { // 30 s at least
        QThread::msleep(20);
        waiting =
            count("SELECT count(*) FROM pg_stat_activity WHERE datname = ? AND wait_event_type = 'Lock'", {database});
    }
    EXPECT_EQ(waiting, 2);
    holding.reset(); // the sale ends
    sale.reset();
    first.join();
    second.join();
    EXPECT_EQ(upgraded, 2);
    EXPECT_TRUE(shop->check.tableHasColumn(QStringLiteral("produtos"), QStringLiteral("promocao")));
    Db::remove(QStringLiteral("sale"));
}

// Beneath the sentence, why the server refused the change and what to do: on a database an older installer made,
// the program's login does not own the tables it changes.
TEST_F(StartupTest, SchemaThatCannotBeUpgradedEndsTheProgramSayingWhyAndWhatToDo)
{
    const QString login = shop->database + QStringLiteral("_caixa");
    struct Case
    {
        const char* name;
        std::function<void()> arrange;
        QString reason;
        bool runTheInstallerAgain;
    };
    const Case cases[] = {
        {"produtos is a view, whose columns cannot be added",
         [&] {
             shop->check.exec("ALTER TABLE produtos RENAME TO produtos_antigos");
             shop->check.exec("CREATE VIEW produtos AS SELECT * FROM produtos_antigos");
         },
         QStringLiteral("cannot be performed on relation \"produtos\""), false},
        {"the login does not own the tables",
         [&] {
             shop->check.exec(QStringLiteral("CREATE ROLE %1 LOGIN").arg(login));
             shop->check.exec(
                 QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO %1")
                     .arg(login));
             DataLink::write(shop->path(QStringLiteral("Tavix.UDL")),
                             DataLink::postgresInitString(login, shop->database, TestDb::dataSource()));
         },
         QStringLiteral("must be owner of table"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shop.emplace();
        ui.clear();
        c.arrange();
        shop->writeIni(QStringLiteral("[OPCOES]\nTempo de espera=3\n"));
        FakeWindows w(ui);
        EXPECT_EQ(start(w), Startup::Result::Ended);
        EXPECT_EQ(exitCode, 1);
        ASSERT_EQ(ui.texts().size(), 1);
        const QString text = ui.texts()[0];
        EXPECT_TRUE(
            text.startsWith(QStringLiteral("Base de dados de versão incorrecta! Não foi possivel actualizar!\n")))
            << text.toStdString();
        EXPECT_TRUE(text.contains(c.reason)) << text.toStdString();
        EXPECT_EQ(text.contains(QStringLiteral("Corra de novo o passo da base de dados do Nerbix")),
                  c.runTheInstallerAgain)
            << text.toStdString();
        // The message comes first, then the wait window closes.
        EXPECT_EQ(w.events, (QStringList{kCaption, "wait", "close wait after 1 messages"}));
        EXPECT_EQ(sessions(), 0);
        EXPECT_FALSE(shop->check.tableHasColumn(QStringLiteral("produtos"), QStringLiteral("promocao")));
    }
    Db::remove(Tdm::MainConnection);
    shop->check.exec(QStringLiteral("DROP OWNED BY %1").arg(login));
    shop->check.exec(QStringLiteral("DROP ROLE %1").arg(login));
}

// A server that takes no writes (a standby answering while the primary is down; here one set to read only, which
// the server and libpq tell in the same words) is said in Portuguese, the server's or libpq's words beneath, and the
// start changes nothing: asked for a server that takes writes, at the link; otherwise at the schema's upgrade or at
// the first write.
TEST_F(StartupTest, AServerThatTakesNoWritesIsSaidAtTheStart)
{
    struct Case
    {
        const char* name;
        bool upgraded;    // the schema is this version's already
        bool askWritable; // PGTARGETSESSIONATTRS=read-write
        QString said;
        QString words;
    };
    const QString atTheLink = QStringLiteral("Erro na ligação ao servidor de base de dados!\nEm \"");
    const QString refused = QStringLiteral("O servidor de base de dados só aceita leituras e recusou a operação");
    const Case cases[] = {
        {"asked for a server that takes writes", false, true, atTheLink, QStringLiteral("session is read-only")},
        {"at the upgrade", false, false, refused, QStringLiteral("in a read-only transaction")},
        {"at the first write", true, false, refused, QStringLiteral("in a read-only transaction")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shop.emplace();
        ui.clear();
        if (c.upgraded) {
            FakeWindows w(ui);
            start(w);
            Db::remove(Tdm::MainConnection);
            ASSERT_TRUE(ui.shown().isEmpty()) << ui.texts().join(u'|').toStdString();
        }
        shop->check.exec(QStringLiteral("ALTER DATABASE %1 SET default_transaction_read_only = on")
                             .arg(shop->check.quoteName(shop->database)));
        if (c.askWritable)
            qputenv("PGTARGETSESSIONATTRS", "read-write");
        FakeWindows w(ui);
        w.mode = 2;
        EXPECT_EQ(start(w), Startup::Result::Ended);
        qunsetenv("PGTARGETSESSIONATTRS");
        EXPECT_EQ(exitCode, 1);
        ASSERT_EQ(ui.texts().size(), 1);
        const QString text = ui.texts()[0];
        EXPECT_TRUE(text.startsWith(c.said)) << text.toStdString();
        EXPECT_TRUE(text.contains(c.words)) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("versão incorrecta"))) << text.toStdString();
        EXPECT_EQ(sessions(), 0);
        EXPECT_EQ(shop->check.tableHasColumn(QStringLiteral("produtos"), QStringLiteral("promocao")), c.upgraded);
        Db::remove(Tdm::MainConnection);
    }
}

TEST_F(StartupTest, WaitTimeLimitsEveryStatement)
{
    struct Case
    {
        const char* value;
        bool wait;
        const char* timeout;
    };
    for (const Case c :
         {Case{"3", true, "3s"}, Case{"0", false, "0"}, Case{"tres", false, "0"}, Case{nullptr, false, "0"}}) {
        SCOPED_TRACE(c.value ? c.value : "missing");
        shop->writeIni(c.value ? QStringLiteral("[OPCOES]\nTempo de espera=%1\n").arg(QLatin1String(c.value))
                               : QStringLiteral("[OPCOES]\n"));
        FakeWindows w(ui);
        start(w);
        EXPECT_EQ(w.events.contains("wait"), c.wait);
        EXPECT_EQ(Db(Tdm::MainConnection).scalar("SHOW statement_timeout").toString(), c.timeout);
        Db::remove(Tdm::MainConnection);
    }
}

TEST_F(StartupTest, EmptyConfiguracaoIsReportedAndTheStartGoesOn)
{
    shop->check.exec("DELETE FROM configuracao");
    FakeWindows w(ui);
    w.mode = 2;
    EXPECT_EQ(start(w), Startup::Result::BackOffice);
    EXPECT_EQ(ui.texts(), QStringList{"Aplicação não inicializada!"});
    EXPECT_TRUE(settings().DocHeader.isEmpty());
    EXPECT_EQ(sessions(), 1);
}

TEST_F(StartupTest, BackOfficeWithoutUsersNeedsNoLogin)
{
    struct Case
    {
        const char* name;
        bool pictureExists;
    };
    for (const Case c : {Case{"default picture missing", false}, Case{"default picture present", true}}) {
        SCOPED_TRACE(c.name);
        if (c.pictureExists)
            shop->writePicture("imagens/w7.bmp");
        ::run() = RunState{};
        Clock::set(QDateTime(QDate(2024, 3, 9), QTime(10, 15)));
        FakeWindows w(ui);
        w.mode = 2;
        EXPECT_EQ(start(w), Startup::Result::BackOffice);
        QStringList expected{kCaption, "access", "entry timer"};
        if (c.pictureExists)
            expected << "background ./imagens/w7.bmp";
        EXPECT_EQ(w.events, expected);
        EXPECT_TRUE(::run().LoginOk);
        EXPECT_EQ(::run().CurrentUserId, 0);
        const auto row = shop->check.rows(
            "SELECT userid, username, entrada, saida, caixa FROM sessoes WHERE sessao = ?", {::run().SessionId});
        ASSERT_EQ(row.size(), 1);
        EXPECT_EQ(row[0].value(0).toInt(), 0);
        EXPECT_EQ(row[0].value(1).toString(), QString());
        EXPECT_TRUE(row[0].value(4).isNull()); // the back office serves no station
        // The run starts by the server's clock, whatever this workstation's says.
        const QDateTime server = shop->check.scalar("SELECT now() AT TIME ZONE 'UTC'").toDateTime();
        EXPECT_LE(qAbs(row[0].value(2).toDateTime().secsTo(server)), 60);
        EXPECT_TRUE(row[0].value(3).isNull());
        EXPECT_TRUE(dm->ttping()->isActive());
        Clock::set(std::nullopt);
    }
    EXPECT_TRUE(ui.shown().isEmpty());
}

TEST_F(StartupTest, BackOfficeWithUsersSignsOneIn)
{
    shop->writePicture("imagens/w3.bmp");
    shop->check.exec("INSERT INTO utilizadores (codigo, nome, login, password, fundo) VALUES "
                     "(1, 'Administrador', 'ADMIN', '', ?), (2, 'Rita Sousa', 'RITA', '', ?)",
                     {shop->path("imagens/w3.bmp"), shop->path("imagens/w9.bmp")});
    struct Case
    {
        const char* name;
        int user;
        const char* background;
    };
    for (const Case c : {Case{"login left", 0, nullptr}, Case{"user with a picture", 1, "imagens/w3.bmp"},
                         Case{"user whose picture is missing", 2, nullptr}}) {
        SCOPED_TRACE(c.name);
        ::run() = RunState{};
        shop->check.exec("DELETE FROM sessoes");
        FakeWindows w(ui);
        w.mode = 2;
        w.onLogin = [&] {
            if (c.user == 0)
                return;
            ::run().LoginOk = true;
            ::run().CurrentUserId = c.user;
            ::run().CurrentUserName = c.user == 1 ? "Administrador" : "Rita Sousa";
        };
        const auto r = start(w);
        QStringList expected{kCaption, "access", "entry timer", "login"};
        if (c.background)
            expected << QStringLiteral("background ") + shop->path(c.background);
        EXPECT_EQ(w.events, expected);
        if (c.user == 0) {
            EXPECT_EQ(r, Startup::Result::Ended);
            EXPECT_EQ(exitCode, 0);
            EXPECT_EQ(sessions(), 0);
            continue;
        }
        EXPECT_EQ(r, Startup::Result::BackOffice);
        const auto row = shop->check.rows("SELECT userid, username FROM sessoes WHERE sessao = ?", {::run().SessionId});
        ASSERT_EQ(row.size(), 1);
        EXPECT_EQ(row[0].value(0).toInt(), c.user);
        EXPECT_EQ(row[0].value(1).toString(), ::run().CurrentUserName);
    }
    EXPECT_TRUE(ui.shown().isEmpty());
}

// A till's run names its station ("Numero do posto") on its session row: its next run takes over what it held.
TEST_F(StartupTest, TillRunsBetweenSessionRegistrationAndClose)
{
    shop->writeIni(QStringLiteral("[OPCOES]\r\nNumero do posto=3\r\n"));
    struct Case
    {
        const char* name;
        int operatorId;
    };
    for (const Case c : {Case{"operator signs in", 3}, Case{"nobody signs in", 0}}) {
        SCOPED_TRACE(c.name);
        ::run() = RunState{};
        op() = OperatorState{};
        FakeWindows w(ui);
        w.mode = 1;
        int rowsDuringSale = -1;
        w.onSignIn = [&] { op().CurrentOperatorId = c.operatorId; };
        w.onSalesScreen = [&] {
            rowsDuringSale = count("SELECT count(*) FROM sessoes WHERE sessao = ? AND caixa = 3", {::run().SessionId});
        };
        EXPECT_EQ(start(w), Startup::Result::TillDone);
        QStringList expected{kCaption, "access", "entry timer", "backdrop", "sign in"};
        if (c.operatorId)
            expected << "sales screen";
        expected << "close backdrop"
                 << "close main";
        EXPECT_EQ(w.events, expected);
        if (c.operatorId) {
            EXPECT_EQ(rowsDuringSale, 1);
        }
        EXPECT_EQ(::run().CurrentUserId, 0);
        EXPECT_GT(::run().SessionId, 0);
        EXPECT_EQ(sessions(), 0);
    }
    EXPECT_TRUE(ui.shown().isEmpty());
}

// A till that starts as a station another live run serves is told so at its start: which station, on which computer
// and since when, and what to change ("Número do posto"). It starts all the same: two tills left at the default 0 still
// sell. A run of the station that is over, or a live run of another station, tells nothing.
TEST_F(StartupTest, ASecondLiveRunOfAStationIsToldWhereItIsInUse)
{
    const struct
    {
        const char* name;
        const char* ini;     // the starting till's settings
        int otherStation;    // of the run already there
        const char* machine; // where that run is; none: this computer
        bool otherLive;
        QStringList told; // what the warning says, in part; nothing when there is none
    } cases[] = {
        {"two tills of a new shop, both at the default 0",
         "",
         0,
         "caixa-b",
         true,
         {"O posto 0 já está em uso: o Tavix está a correr como posto 0 no computador caixa-b, aberto a ",
          "Configuração > Aplicação, página \"Frontoffice\", campo \"Número do posto\"", "Até lá pode vender"}},
        {"a till started twice on this computer",
         "[OPCOES]\r\nNumero do posto=3\r\n",
         3,
         nullptr,
         true,
         {"O posto 3 já está em uso: o Tavix está a correr como posto 3 neste computador (",
          "Se o abriu duas vezes neste computador, feche um dos dois.", "\"Número do posto\""}},
        {"a live run of another station", "", 1, "caixa-b", true, {}},
        {"a run of the station that is over", "", 0, "caixa-b", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        shop->writeIni(QString::fromUtf8(c.ini));
        const QString connection = QStringLiteral("other-run");
        Tdm other;
        other.cn = TestDb::open(shop->database, connection);
        const int session = other.RegisterSession(0, QString(), c.otherStation,
                                                  c.machine ? QString::fromLatin1(c.machine) : Tdm::ThisMachine());
        const auto live = [&] {
            return shop->check
                .scalar(QStringLiteral("SELECT ") + Tdm::LiveRunCondition(QStringLiteral("?::int")), {session})
                .toBool();
        };
        if (!c.otherLive) {
            other.cn = Db();
            Db::remove(connection);
            QElapsedTimer waited;
            waited.start();
            while (live() && waited.elapsed() < 30000)
                QThread::msleep(10);
            ASSERT_FALSE(live());
        }
        ::run() = RunState{};
        op() = OperatorState{};
        ui.clear();
        FakeWindows w(ui);
        w.mode = 1;
        w.onSignIn = [&] { op().CurrentOperatorId = 3; };
        EXPECT_EQ(start(w), Startup::Result::TillDone);
        EXPECT_TRUE(w.events.contains(QStringLiteral("sales screen")));
        if (c.told.isEmpty()) {
            EXPECT_EQ(ui.texts(), QStringList());
        } else {
            ASSERT_EQ(ui.texts().size(), 1);
            EXPECT_EQ(ui.shown().first().icon, Ui::Icon::Warning);
            for (const QString& part : c.told)
                EXPECT_TRUE(ui.texts().first().contains(part)) << ui.texts().first().toStdString();
        }
        other.cn = Db();
        Db::remove(connection);
    }
}

// A till whose computer loses its power sends nothing more: the server's side of its link probes it too, so that the
// server ends its session within a minute and its station's next run takes over what it held.
TEST_F(StartupTest, TheServerProbesAWorkstationsLink)
{
    TAVIX_REQUIRE_AUTH_SERVER();
    TestAuthServer::start();
    const Db link = Db::open(TestAuthServer::admin(), QStringLiteral("probed"));
    EXPECT_EQ(link.scalar(QStringLiteral("SELECT concat_ws(' ', current_setting('tcp_keepalives_idle'), "
                                         "current_setting('tcp_keepalives_interval'), "
                                         "current_setting('tcp_keepalives_count'))"))
                  .toString(),
              QStringLiteral("30 10 3"));
    Db::remove(QStringLiteral("probed"));
}

TEST_F(StartupTest, CashRowsWithoutSessionNumberGetZero)
{
    const Db& db = shop->check;
    db.exec("INSERT INTO caixa (caixa, idcx) VALUES (1, NULL), (1, 7)");
    db.exec("INSERT INTO documentos (doc, numero, idcx) VALUES ('TK', 1, NULL), ('TK', 2, 7)");
    db.exec("INSERT INTO saidascaixa (valor, idcx) VALUES (5, NULL), (5, 7)");
    db.exec("INSERT INTO entradascaixa (valor, idcx) VALUES (5, NULL), (5, 7)");
    db.exec("INSERT INTO docpag (doc, numero, idcx) VALUES ('TK', 1, NULL)");
    FakeWindows w(ui);
    w.mode = 2;
    EXPECT_EQ(start(w), Startup::Result::BackOffice);
    for (const char* table : {"caixa", "documentos", "saidascaixa", "entradascaixa"}) {
        SCOPED_TRACE(table);
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM %1 WHERE idcx = 0").arg(QLatin1String(table))), 1);
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM %1 WHERE idcx = 7").arg(QLatin1String(table))), 1);
    }
    // Split-payment parts are not cash-session rows.
    EXPECT_EQ(count("SELECT count(*) FROM docpag WHERE idcx IS NULL"), 1);
}

TEST_F(StartupTest, UnexpectedDatabaseErrorEndsTheProgramWithoutASessionRow)
{
    shop->check.exec("DROP TABLE caixa");
    FakeWindows w(ui);
    w.mode = 2;
    EXPECT_EQ(start(w), Startup::Result::Ended);
    EXPECT_EQ(exitCode, 1);
    ASSERT_EQ(ui.shown().size(), 1);
    EXPECT_TRUE(ui.shown()[0].text.contains("caixa")) << ui.shown()[0].text.toStdString();
    EXPECT_EQ(ui.shown()[0].icon, Ui::Icon::Error);
    EXPECT_GT(::run().SessionId, 0);
    EXPECT_EQ(sessions(), 0);
    EXPECT_FALSE(dm->ttping()->isActive());
}

TEST_F(StartupTest, InvoicingLinkRunsTheImportAfterTheSessionIsRegistered)
{
    shop->writeIni(QStringLiteral("[OPCOES]\nLigacao Facturacao=1\n"));
    FakeWindows w(ui);
    w.mode = 2;
    start(w);
    EXPECT_EQ(w.events, (QStringList{kCaption, "access", "entry timer", "import"}));
}

// Qt's standard buttons and dialogs speak Portuguese: the European words where that catalogue has them, the
// Brazilian catalogue filling its gaps.
TEST(QtTranslations, StandardDialogsSpeakPortuguese)
{
    EXPECT_EQ(InstallQtTranslations(), QStringList());
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Yes |
                         QDialogButtonBox::No | QDialogButtonBox::Close);
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), "Cancelar");
    EXPECT_EQ(box.button(QDialogButtonBox::Yes)->text(), "&Sim");
    EXPECT_EQ(box.button(QDialogButtonBox::No)->text(), "&Não");
    EXPECT_EQ(box.button(QDialogButtonBox::Close)->text(), "Fechar");
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "&Save"), "&Gravar");
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), "Procurar em:");
    EXPECT_EQ(QCoreApplication::translate("QPrintDialog", "&Options >>"), "&Opções >>");
    // The other tests of this program read Qt's texts as Qt writes them.
    qDeleteAll(qApp->findChildren<QTranslator*>(QString(), Qt::FindDirectChildrenOnly));
}

} // namespace
