#include "tests/support/testdb.h"

#include "app/dm.h"

#include <QCoreApplication>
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
    if (QSqlDatabase::contains(name) && QSqlDatabase::database(name, false).isOpen())
        return Db(name);
    return Db::open(*TestDb::server(), name);
}

QString TestDb::create()
{
    static std::atomic<int> counter{0};
    const QString name = QStringLiteral("t_%1_%2").arg(getpid()).arg(++counter);
    // Creating from a template fails while another session is connected to it: retry briefly.
    for (int attempt = 0;; ++attempt) {
        try {
            adminDb().exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE tavix_template").arg(name));
            break;
        } catch (const DbError&) {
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
    // The invoicing tables and columns the program writes (their other columns do not matter here).
    static const char* const script[] = {
        "CREATE TABLE familias (codigo INTEGER PRIMARY KEY, descricao VARCHAR(50), margem1 INTEGER, "
        "margem2 INTEGER, margem3 INTEGER)",
        "CREATE TABLE unidades (codigo INTEGER PRIMARY KEY, descricao VARCHAR(50))",
        "CREATE TABLE iva (codigo INTEGER PRIMARY KEY, descricao VARCHAR(50), factor INTEGER, factor2 INTEGER)",
        // One stand-in for every writer and reader: the product and stock mirrors, the supplier mirror, the
        // customer mirror and the start-up import (bits as SMALLINT, as the shop's own schema keeps them).
        "CREATE TABLE Produtos (serie INTEGER, codigo INTEGER PRIMARY KEY, descricao VARCHAR(50), familia INTEGER, "
        "subfamilia INTEGER, unidade INTEGER, ivavenda NUMERIC(6,2), ivacompra NUMERIC(6,2), fornecedor INTEGER, "
        "foto BYTEA, precocompra NUMERIC(19,4), precovenda1 NUMERIC(19,4), precovenda2 NUMERIC(19,4), "
        "precovenda3 NUMERIC(19,4), dataultcompra DATE, ultprecocompra NUMERIC(19,4), datacriacao DATE, obs TEXT, "
        "retalho SMALLINT, codbarras VARCHAR(20), devolucao DATE, referencia VARCHAR(40), balanca SMALLINT)",
        "CREATE TABLE Existencias (Codigo INTEGER PRIMARY KEY, serie INTEGER, stkmin NUMERIC(19,4), "
        "stkmax NUMERIC(19,4), existencia NUMERIC(19,4))",
        "CREATE TABLE fornecedores (codigo INTEGER PRIMARY KEY, designacao VARCHAR(50), morada VARCHAR(50), "
        "codpostal VARCHAR(20), localidade VARCHAR(50), pais INTEGER, contribuinte VARCHAR(50), "
        "telefone1 VARCHAR(16), telefone2 VARCHAR(16), fax VARCHAR(16), telemovel VARCHAR(16), contacto VARCHAR(50), "
        "telcontacto VARCHAR(50), emailcontacto VARCHAR(50), email VARCHAR(50), web VARCHAR(50), "
        "datacriacao TIMESTAMP, obs TEXT, ivaincluido SMALLINT)",
        "CREATE TABLE clientes (codigo INTEGER PRIMARY KEY, nome VARCHAR(50), morada VARCHAR(50), "
        "codpostal VARCHAR(20), localidade VARCHAR(50), pais INTEGER, telefone1 VARCHAR(16), telefone2 VARCHAR(16), "
        "telemovel VARCHAR(16), fax VARCHAR(50), contribuinte VARCHAR(16), email VARCHAR(50), web VARCHAR(50), "
        "prazo INTEGER, datacriacao TIMESTAMP, obs TEXT, datanascimento TIMESTAMP, valormov NUMERIC(19,4), "
        "dataultcompra TIMESTAMP, valordivida NUMERIC(19,4), tabela INTEGER, ir BOOLEAN)",
        "CREATE TABLE subfamilias (codigo INTEGER PRIMARY KEY, descricao VARCHAR(50), familia INTEGER)",
    };
    const QString connection = QStringLiteral("testdb-invoicing-setup");
    {
        const Db db = open(name, connection);
        for (const char* statement : script)
            db.exec(QString::fromUtf8(statement));
    }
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

void DbTest::SetUp() { TAVIX_REQUIRE_DB(); }

Db DbTest::db() { return Db(QStringLiteral("cn")); }
QString DbTest::databaseName() { return g_suiteDb; }

void DbTest::clearTables(std::initializer_list<const char*> tables)
{
    for (const char* table : tables)
        db().exec(QStringLiteral("DELETE FROM ") + QLatin1String(table));
}

void ProductDbTest::SetUpTestSuite()
{
    DbTest::SetUpTestSuite();
    if (!TestDb::server())
        return;
    Tdm d;
    d.cn = db();
    d.UpgradeProductSchema();
}
