#include "app/dbrow.h"
#include "tests/support/testdb.h"

namespace {

using DbRowTest = DbTest;

// By name and in order, the reader gives the query's values typed; a column the query lacks is an error, not 0.
TEST_F(DbRowTest, ReadsByNameAndInOrderAndRefusesWhatIsNotThere)
{
    TAVIX_REQUIRE_DB();
    const QSqlRecord record = db().rows(QStringLiteral("SELECT 7 AS codigo, 'Bolo' AS nome, DATE '2026-05-14' AS data, "
                                                       "CAST(12.3456 AS NUMERIC(19,4)) AS total, 1 AS anulado"))
                                  .first();
    DbRow r(record);
    EXPECT_EQ(r.toInt(QStringLiteral("codigo")), 7);
    EXPECT_EQ(r.toString(QStringLiteral("NOME")), QStringLiteral("Bolo")); // names as the server folds them
    EXPECT_EQ(r.toDate(QStringLiteral("data")), QDate(2026, 5, 14));
    EXPECT_EQ(r.toMoney(QStringLiteral("total")), *Money::parse(QStringLiteral("12,3456")));
    EXPECT_TRUE(r.toBool(QStringLiteral("anulado")));
    EXPECT_THROW(r.value(QStringLiteral("preco")), DbError);

    EXPECT_EQ(r.nextInt(), 7);
    EXPECT_EQ(r.nextString(), QStringLiteral("Bolo"));
    EXPECT_EQ(r.nextDate(), QDate(2026, 5, 14));
    EXPECT_EQ(r.nextMoney(), *Money::parse(QStringLiteral("12,3456")));
    EXPECT_TRUE(r.nextBool());
    EXPECT_THROW(r.next(), DbError);

    // A long read finds its columns once by name, with the same refusal.
    EXPECT_EQ(DbRow::indexOf(record, QStringLiteral("total")), 3);
    EXPECT_THROW(DbRow::indexOf(record, QStringLiteral("preco")), DbError);
}

} // namespace
