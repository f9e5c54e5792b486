/*
 * Tests the support-message Client against a second database on the test server that plays the
 * message server, reached through a data-link file naming a per-shop login role. Suite setup
 * creates that database, runs the server script batch by batch, creates two shop roles in
 * msg_lojas and ties them to accounts 77 and 78; suite teardown drops the database and both roles.
 * Each test empties the server and local message tables and points the config at account 77. The
 * tests cover code numbering, refresh, failure kinds, isolation between accounts and timeouts.
 */
#include "app/datalink.h"
#include "app/supportmessages.h"
#include "tests/support/sourcedir.h"
#include "tests/support/testdb.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

using namespace SupportMessages;

namespace {

// A second database on the throwaway server plays the message server.
class SupportMessagesTest : public DbTest
{
protected:
    static void SetUpTestSuite()
    {
        DbTest::SetUpTestSuite();
        // Without a server, s_serverDb stays empty, and TearDownTestSuite checks that before
        // dropping anything.
        if (!TestDb::server())
            return;
        s_serverDb = TestDb::create();
        Db s = TestDb::open(s_serverDb, QStringLiteral("msgsetup"));
        QFile f(sourcePath(QStringLiteral("scripts/messageserver.sql")));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // The script is split on lines holding only GO, and blank pieces are skipped.
        for (const QString& batch : QString::fromUtf8(f.readAll()).split(QStringLiteral("\nGO\n")))
            if (!batch.trimmed().isEmpty())
                s.exec(batch);
        // Each shop has a login of its own, tied to its account; roles belong to the whole server.
        s_shop = QStringLiteral("msg_loja_%1").arg(getpid());
        s_otherShop = QStringLiteral("msg_outra_%1").arg(getpid());
        for (const QString& login : {s_shop, s_otherShop}) {
            // Dropping first lets CREATE ROLE succeed even if a role with the same name survived
            // an earlier run.
            s.exec(QStringLiteral("DROP ROLE IF EXISTS ") + s.quoteName(login));
            s.exec(QStringLiteral("CREATE ROLE %1 LOGIN IN ROLE msg_lojas").arg(s.quoteName(login)));
        }
        // Account 77 belongs to s_shop, matching m_config.account, and 78 belongs to s_otherShop.
        s.exec(QStringLiteral("INSERT INTO msg_contas (utilizador, licenca) VALUES (?, 77), (?, 78)"),
               {s_shop, s_otherShop});
        Db::remove(QStringLiteral("msgsetup"));
    }
    static void TearDownTestSuite()
    {
        if (!s_serverDb.isEmpty()) {
            TestDb::drop(s_serverDb);
            {
                // Roles are dropped from the postgres database because the message database is
                // already gone; the inner scope closes this handle before the connection name is
                // removed.
                const Db s = TestDb::open(QStringLiteral("postgres"), QStringLiteral("msgsetup"));
                for (const QString& login : {s_shop, s_otherShop})
                    s.exec(QStringLiteral("DROP ROLE IF EXISTS ") + s.quoteName(login));
            }
            Db::remove(QStringLiteral("msgsetup"));
        }
        DbTest::TearDownTestSuite();
    }
    void SetUp() override
    {
        DbTest::SetUp();
        TAVIX_REQUIRE_DB();
        // A separate admin connection to the message database, used to seed and inspect
        // msg_mensagens behind the client's back.
        m_server = TestDb::open(s_serverDb, QStringLiteral("msgcheck"));
        m_server.exec(QStringLiteral("DELETE FROM msg_mensagens"));
        db().exec(QStringLiteral("DELETE FROM mensagens"));
        // The data-link file lives in the fixture's temporary directory, so each test writes a
        // fresh one.
        m_config.dataLink = m_dir.filePath(QStringLiteral("Mensagens.UDL"));
        m_config.account = 77;
        // The link names the shop's login, so the client runs with only that role's rights.
        DataLink::write(m_config.dataLink, DataLink::postgresInitString(s_shop, s_serverDb, TestDb::dataSource()));
    }
    void TearDown() override { Db::remove(QStringLiteral("msgcheck")); }

    static Message message(const QString& subject)
    {
        Message m;
        m.descricao = subject;
        m.mensagem = QStringLiteral("O talão não imprime.");
        // A fixed date lets the modify test check that the date survives a replace.
        m.data = QDate(2024, 3, 4);
        m.importancia = 2;
        return m;
    }
    QStringList serverRows()
    {
        QStringList out;
        // Rows come out as "licenca/codigo descricao", ordered by account and then code, for
        // example "77/1 Impressora".
        for (const QSqlRecord& r : m_server.rows(QStringLiteral("SELECT licenca, codigo, descricao FROM msg_mensagens "
                                                                "ORDER BY licenca, codigo")))
            out << QStringLiteral("%1/%2 %3")
                       .arg(r.value(0).toInt())
                       .arg(r.value(1).toInt())
                       .arg(r.value(2).toString());
        return out;
    }

    // Static, so they are set once per suite and shared by every test in it.
    static inline QString s_serverDb, s_shop, s_otherShop;
    Db m_server;
    Config m_config;
    QTemporaryDir m_dir;
};

TEST_F(SupportMessagesTest, NewCodesAreTheAccountsHighestPlusOneAndModifyReplaces)
{
    Client c(db(), m_config);
    EXPECT_EQ(c.save(message("Impressora"), true), 1); // an empty account starts at 1
    // Code 40 in account 5 must not affect account 77, whose next code is 2, not 41.
    m_server.exec(
        QStringLiteral("INSERT INTO msg_mensagens (licenca, codigo, descricao) VALUES (5, 40, 'outra conta')"));
    EXPECT_EQ(c.save(message("Gaveta"), true), 2);

    Message m = *Client::localMessage(db(), 1);
    m.descricao = QStringLiteral("Impressora (2)");
    // A modify (false) keeps code 1 and replaces the row on both sides without adding a local one.
    EXPECT_EQ(c.save(m, false), 1);
    EXPECT_EQ(serverRows(), QStringList({"5/40 outra conta", "77/1 Impressora (2)", "77/2 Gaveta"}));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM mensagens")).toInt(), 2);
    EXPECT_EQ(Client::localMessage(db(), 1)->data, QDate(2024, 3, 4));

    // Removing deletes the message on the server and in the local table.
    c.remove(2);
    EXPECT_EQ(serverRows(), QStringList({"5/40 outra conta", "77/1 Impressora (2)"}));
    EXPECT_FALSE(Client::localMessage(db(), 2));
}

TEST_F(SupportMessagesTest, RefreshGivesExactlyTheServersRowsNewestFirst)
{
    // This local-only row must disappear, because refresh makes the local table an exact copy of
    // the account's server rows.
    db().exec(QStringLiteral("INSERT INTO mensagens (codigo, descricao) VALUES (9, 'só local')"));
    m_server.exec(
        QStringLiteral("INSERT INTO msg_mensagens (licenca, codigo, descricao, data, estado, resposta) VALUES "
                       "(77, 1, 'antiga', '2024-01-01', 2, 'Resolvido.'), (77, 2, 'nova', '2024-02-01', 0, NULL), "
                       "(78, 1, 'de outro', '2024-03-01', 0, NULL)"));
    Client c(db(), m_config);
    c.refresh();
    const QList<Message> local = Client::local(db());
    // Account 78's row is left out, and 'nova' (2024-02-01) comes before 'antiga' (2024-01-01).
    ASSERT_EQ(local.size(), 2);
    EXPECT_EQ(local[0].descricao, QStringLiteral("nova"));
    EXPECT_EQ(local[1].resposta, QStringLiteral("Resolvido."));
    EXPECT_EQ(local[1].estado, 2);
}

TEST_F(SupportMessagesTest, FailuresChangeNothingLocally)
{
    db().exec(QStringLiteral("INSERT INTO mensagens (codigo, descricao) VALUES (1, 'guardada')"));

    // A data-link file that does not exist makes every call fail as a Connect failure, the save
    // included.
    Config missing = m_config;
    missing.dataLink = m_dir.filePath(QStringLiteral("nao-existe.UDL"));
    Client offline(db(), missing);
    for (const auto& call : std::initializer_list<std::function<void()>>{
             [&] { offline.refresh(); }, [&] { offline.remove(1); }, [&] { offline.save(message("x"), true); }}) {
        try {
            call();
            ADD_FAILURE() << "no failure reported";
        } catch (const Failure& f) {
            EXPECT_EQ(f.kind(), Failure::Kind::Connect);
        }
    }

    // The server refuses after the connection opened: the refresh keeps the local copy.
    m_server.exec(QStringLiteral("ALTER FUNCTION getmessages(VARCHAR) RENAME TO getmessages_off"));
    Client c(db(), m_config);
    try {
        c.refresh();
        ADD_FAILURE() << "no failure reported";
    } catch (const Failure& f) {
        EXPECT_EQ(f.kind(), Failure::Kind::Server);
    }
    // The server database is shared by the whole suite, so the rename must be undone or later
    // tests would fail.
    m_server.exec(QStringLiteral("ALTER FUNCTION getmessages_off(VARCHAR) RENAME TO getmessages"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT descricao FROM mensagens")).toString(), QStringLiteral("guardada"));
}

// A shop's login may only run the four functions, and they serve only the account tied to that login: naming
// another shop's account, in the settings or by hand, reads, changes and deletes nothing of it.
TEST_F(SupportMessagesTest, AShopReachesOnlyItsOwnMessagesThroughTheFunctions)
{
    m_server.exec(QStringLiteral("INSERT INTO msg_mensagens (licenca, codigo, descricao, data) VALUES "
                                 "(77, 1, 'nossa', '2024-01-01'), (78, 1, 'de outra loja', '2024-02-01')"));
    Client c(db(), m_config);
    // Only account 77's row comes back, so the next code is 2.
    ASSERT_EQ(c.refresh().size(), 1);
    EXPECT_EQ(Client::local(db()).value(0).descricao, QStringLiteral("nossa"));
    EXPECT_EQ(c.save(message("Balança"), true), 2);
    c.remove(1);
    EXPECT_EQ(serverRows(), QStringList({"77/2 Balança", "78/1 de outra loja"}));

    Config other = m_config;
    other.account = 78;
    // Same login, foreign account: the server refuses every call and the local table keeps its one
    // row.
    Client pretender(db(), other);
    for (const auto& call : std::initializer_list<std::function<void()>>{
             [&] { pretender.refresh(); }, [&] { pretender.remove(1); }, [&] { pretender.save(message("x"), true); },
             [&] { pretender.save(message("x"), false); }}) {
        try {
            call();
            ADD_FAILURE() << "another shop's account was served";
        } catch (const Failure& f) {
            EXPECT_EQ(f.kind(), Failure::Kind::Server);
        }
    }
    EXPECT_EQ(Client::local(db()).size(), 1);

    // A direct connection as the shop's role, to show that only the functions, called with its own
    // account, work.
    ConnectionParams p = *TestDb::server();
    p.database = s_serverDb;
    p.user = s_shop;
    {
        const Db shop = Db::open(p, QStringLiteral("msgshop"));
        for (const char* sql :
             {"SELECT * FROM msg_mensagens", "UPDATE msg_mensagens SET resposta = 'x'", "DELETE FROM msg_mensagens",
              "SELECT * FROM msg_contas", "UPDATE msg_contas SET licenca = 78", "SELECT msg_conta('77')",
              "SELECT * FROM getmessages('78')", "SELECT * FROM getmessages(NULL)", "SELECT * FROM getmaxmessage(78)",
              "SELECT deletemessage(78, 1)", "SELECT insertmessage(78, 9, 'x', 'x', 1, '2024-01-01', 0, NULL)"}) {
            SCOPED_TRACE(sql);
            EXPECT_THROW(shop.exec(QString::fromLatin1(sql)), DbError);
        }
        // A text account with blanks around it is still the shop's own.
        EXPECT_EQ(shop.scalar(QStringLiteral("SELECT count(*) FROM getmessages(' 77 ')")).toInt(), 1);
    }
    // The name is removed only after the scope has closed the shop connection.
    Db::remove(QStringLiteral("msgshop"));
    // None of the refused attempts changed the server rows.
    EXPECT_EQ(serverRows(), QStringList({"77/2 Balança", "78/1 de outra loja"}));
}

// A server that stalls after the connection opened: each call gives up after the configured time with our
// own sentence, and nothing changes locally.
TEST_F(SupportMessagesTest, AStalledServerIsGivenUpOnInTime)
{
    db().exec(QStringLiteral("INSERT INTO mensagens (codigo, descricao) VALUES (1, 'guardada')"));
    // One second makes the failure text read "1 s".
    m_config.timeoutSeconds = 1;
    Client c(db(), m_config);

    struct Stall
    {
        const char* what;
        std::function<void()> start, stop;
        std::function<void(Client&)> call;
    };
    // A lock held by another connection stalls every call that touches the table.
    Db holder = TestDb::open(s_serverDb, QStringLiteral("msghold"));
    const Stall stalls[] = {
        {"sleeping fetch",
         [&] {
             // The original is kept under another name so that stop can restore it; the
             // replacement sleeps 30 s.
             m_server.exec(QStringLiteral("ALTER FUNCTION getmessages(VARCHAR) RENAME TO getmessages_off"));
             m_server.exec(
                 QStringLiteral("CREATE FUNCTION getmessages(p VARCHAR) RETURNS SETOF msg_mensagens LANGUAGE sql AS "
                                "$$ SELECT pg_sleep(30); SELECT * FROM msg_mensagens $$"));
         },
         [&] {
             m_server.exec(QStringLiteral("DROP FUNCTION getmessages(VARCHAR)"));
             m_server.exec(QStringLiteral("ALTER FUNCTION getmessages_off(VARCHAR) RENAME TO getmessages"));
         },
         [](Client& cl) { cl.refresh(); }},
        {"locked save",
         [&] {
             // The open transaction keeps the exclusive lock until rollback, so save and remove
             // block.
             holder.begin();
             holder.exec(QStringLiteral("LOCK TABLE msg_mensagens IN ACCESS EXCLUSIVE MODE"));
         },
         [&] { holder.rollback(); }, [&](Client& cl) { cl.save(message("Nova"), true); }},
        {"locked remove",
         [&] {
             holder.begin();
             holder.exec(QStringLiteral("LOCK TABLE msg_mensagens IN ACCESS EXCLUSIVE MODE"));
         },
         [&] { holder.rollback(); }, [](Client& cl) { cl.remove(1); }},
    };
    for (const Stall& s : stalls) {
        SCOPED_TRACE(s.what);
        s.start();
        QElapsedTimer clock;
        clock.start();
        try {
            s.call(c);
            ADD_FAILURE() << "no failure reported";
        } catch (const Failure& f) {
            EXPECT_EQ(f.kind(), Failure::Kind::Timeout);
            EXPECT_EQ(f.message(), QStringLiteral("O centro de mensagens não respondeu em 1 s e o pedido foi "
                                                  "cancelado... verifique a ligação à internet."));
        }
        // 8 s is far below the 30 s sleep, so this passes only if the client cancels the call
        // itself.
        EXPECT_LT(clock.elapsed(), 8000);
        // The stall is undone before the next case runs and before the local table is checked.
        s.stop();
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT string_agg(descricao, ',') FROM mensagens")).toString(),
                  QStringLiteral("guardada"));
    }
    Db::remove(QStringLiteral("msghold"));
    // No save went through, so the server stays empty.
    EXPECT_TRUE(serverRows().isEmpty());
}

} // namespace
