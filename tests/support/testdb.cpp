/*
 * Builds throwaway PostgreSQL databases for tests: server() reads the host and port from the
 * environment, a shared admin connection creates and drops databases, and open() reaches one under
 * a named connection. DbTest makes one database per suite from the template, opens it as "cn" for
 * every test, and drops it when the suite ends. Without a server, suite setup does nothing and
 * each test is skipped or failed through TAVIX_REQUIRE_DB. The invoicing helpers build a separate
 * database from a script and bind it to the program's invoicing connection.
 */
#include "tests/support/testdb.h"
#include "tests/support/sourcedir.h"

#include "app/dm.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlDatabase>

#include <atomic>
#include <unistd.h>

std::optional<ConnectionParams> TestDb::server()
{
    const QString host = qEnvironmentVariable("TAVIX_TEST_PGHOST");
    if (host.isEmpty())
        return std::nullopt;
    ConnectionParams p;
    p.host = host;
    p.port = qEnvironmentVariableIntValue("TAVIX_TEST_PGPORT");
    // An unset or non-numeric variable reads as 0 here, so the PostgreSQL default port is used.
    if (p.port <= 0)
        p.port = 5432;
    p.user = QStringLiteral("postgres");
    p.database = QStringLiteral("postgres");
    return p;
}

QString TestDb::dataSource()
{
    const auto s = server();
    return s ? s->host + u':' + QString::number(s->port) : QString();
}

static Db adminDb()
{
    static const QString name = QStringLiteral("testdb-admin");
    // The admin connection is reused while it is open and reopened otherwise; server() is
    // dereferenced unchecked, so a server must already be known to exist.
    if (QSqlDatabase::contains(name) && QSqlDatabase::database(name, false).isOpen())
        return Db(name);
    return Db::open(*TestDb::server(), name);
}

QString TestDb::create()
{
    static std::atomic<int> counter{0};
    // The process id plus a per-process counter keeps names apart across parallel test processes,
    // for example t_4120_1 and then t_4120_2.
    const QString name = QStringLiteral("t_%1_%2").arg(getpid()).arg(++counter);
    // Creating from a template fails while another session is connected to it: retry briefly.
    for (int attempt = 0;; ++attempt) {
        try {
            adminDb().exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE tavix_template").arg(name));
            break;
        } catch (const DbError&) {
            // About 52 tries at 0.1 s each give roughly five seconds before the error is rethrown.
            if (attempt > 50)
                throw;
            usleep(100000);
        }
    }
    return name;
}

QString TestDb::createInvoicing()
{
    static std::atomic<int> counter{0};
    const QString name = QStringLiteral("f_%1_%2").arg(getpid()).arg(++counter);
    adminDb().exec(QStringLiteral("CREATE DATABASE %1").arg(name));
    QFile f(sourcePath(QStringLiteral("scripts/invoicing.sql")));
    if (!f.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("Não foi possível ler %1.").arg(f.fileName()));
    const QString connection = QStringLiteral("testdb-invoicing-setup");
    {
        const Db db = open(name, connection);
        // The script is split on lines holding only GO, and blank batches are skipped.
        for (const QString& batch : QString::fromUtf8(f.readAll()).split(QStringLiteral("\nGO\n")))
            if (!batch.trimmed().isEmpty())
                db.exec(batch);
    }
    // The Db has gone out of scope before its connection is removed.
    Db::remove(connection);
    return name;
}

void TestDb::drop(const QString& name)
{
    adminDb().exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
}

Db TestDb::open(const QString& database, const QString& connectionName)
{
    ConnectionParams p = *server();
    p.database = database;
    return Db::open(p, connectionName);
}

QString TestDb::openInvoicing()
{
    if (!server())
        return QString();
    const QString name = createInvoicing();
    open(name, Tdm::InvoicingConnection);
    return name;
}

void TestDb::closeInvoicing(QString& name)
{
    if (name.isEmpty())
        return;
    Db::remove(Tdm::InvoicingConnection);
    drop(name);
    name.clear();
}

namespace {
QString g_suiteDb;
}

void DbTest::SetUpTestSuite()
{
    if (!TestDb::server())
        return;
    g_suiteDb = TestDb::create();
    TestDb::open(g_suiteDb, QStringLiteral("cn"));
}

void DbTest::TearDownTestSuite()
{
    if (g_suiteDb.isEmpty())
        return;
    Db::remove(QStringLiteral("cn"));
    TestDb::drop(g_suiteDb);
    g_suiteDb.clear();
}

void DbTest::SetUp()
{
    TAVIX_REQUIRE_DB();
}

Db DbTest::db()
{
    return Db(QStringLiteral("cn"));
}
QString DbTest::databaseName()
{
    return g_suiteDb;
}

void DbTest::clearTables(std::initializer_list<const char*> tables)
{
    for (const char* table : tables)
        db().exec(QStringLiteral("DELETE FROM ") + QLatin1String(table));
}

void DbTest::addProductColumns()
{
    if (!TestDb::server())
        return;
    Tdm d;
    d.cn = db();
    d.UpgradeProductSchema();
}

void ProductDbTest::SetUpTestSuite()
{
    DbTest::SetUpTestSuite();
    addProductColumns();
}
