#pragma once

#include "app/db.h"

#include <gtest/gtest.h>

// A fresh database made from the template (the schema script) on the throwaway server.
// Each test suite deriving from DbTest gets its own database, dropped when the suite ends.
namespace TestDb {
// Parameters of the throwaway server, or nothing when it is not running.
std::optional<ConnectionParams> server();
// The server as a data-link file's "Data Source" names it: socket folder and port.
QString dataSource();
// Creates a database from the template; returns its name.
QString create();
void drop(const QString& name);
// Creates an empty stand-in for the invoicing database, holding the invoicing tables the program writes;
// returns its name. Drop it with drop().
QString createInvoicing();
// Opens the named database on the connection `connectionName`.
Db open(const QString& database, const QString& connectionName);
// Creates the invoicing stand-in and opens it as the program's invoicing connection ("cnfact"); returns its
// name, or nothing when there is no server.
QString openInvoicing();
// Closes the invoicing connection and drops the database `name` made by openInvoicing(), if any.
void closeInvoicing(QString& name);
} // namespace TestDb

class DbTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;

    // The suite's database, opened as the connection "cn" (the program's main connection).
    static Db db();
    static QString databaseName();
    // Empties the named tables of the suite's database.
    static void clearTables(std::initializer_list<const char*> tables);
    // Gives the suite's database the product columns and tables the program adds at start-up.
    static void addProductColumns();
};

// A suite database with the product columns and tables the program adds at start-up.
class ProductDbTest : public DbTest
{
protected:
    static void SetUpTestSuite();
};

// Skips the test when there is no server, or fails it under CI.
#define TAVIX_REQUIRE_DB()                                                                                             \
    do {                                                                                                               \
        if (!TestDb::server()) {                                                                                       \
            if (qEnvironmentVariableIsSet("CI"))                                                                       \
                FAIL() << "the throwaway PostgreSQL server is not running (TAVIX_TEST_PGHOST unset)";                  \
            GTEST_SKIP() << "no test database server (run through ./test)";                                            \
        }                                                                                                              \
    } while (0)
