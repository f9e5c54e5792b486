#include "app/pagedquery.h"
#include "tests/support/testdb.h"

namespace {

class PagedQueryTest : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        TAVIX_REQUIRE_DB();
        Db d = db();
        d.exec(QStringLiteral("DROP TABLE IF EXISTS pt"));
        d.exec(QStringLiteral("CREATE TABLE pt (codigo INTEGER PRIMARY KEY, nome VARCHAR(20), valor NUMERIC(19,4), "
                              "data DATE, grupo INTEGER)"));
        // Repeated names and values, NULLs among them, a quote and accents: every case a page edge can fall on.
        const QStringList names = {QStringLiteral("Ana"),    QStringLiteral("Água"), QString(),
                                   QStringLiteral("O'Neil"), QStringLiteral("Zé"),   QStringLiteral("ana")};
        for (int i = 1; i <= 47; ++i)
            d.exec(QStringLiteral("INSERT INTO pt VALUES (?, ?, ?, ?, ?)"),
                   {i, names[i % names.size()].isNull() ? QVariant() : QVariant(names[i % names.size()]),
                    i % 5 == 0 ? QVariant() : QVariant(QString::number((i * 7) % 4) + QStringLiteral(".5")),
                    i % 7 == 0 ? QVariant() : QVariant(QDate(2026, 3, 28).addDays(i % 3)), i % 4});
    }

    static QList<int> codes(const QList<QSqlRecord>& rows)
    {
        QList<int> out;
        for (const QSqlRecord& r : rows)
            out << r.value(QStringLiteral("codigo")).toInt();
        return out;
    }
};

// Read page by page, every order gives the rows of the whole query, each once, in the same order.
TEST_F(PagedQueryTest, PagesFollowTheWholeQueryInEveryOrder)
{
    TAVIX_REQUIRE_DB();
    const QStringList orders = {
        QStringLiteral("nome"),
        QStringLiteral("nome DESC"),
        QStringLiteral("valor DESC, nome"),
        QStringLiteral("pt.data, valor"),
        QStringLiteral("grupo, nome DESC"),
        QStringLiteral("codigo DESC"),
        QStringLiteral("data DESC, codigo"),
    };
    for (const QString& order : orders) {
        SCOPED_TRACE(order.toStdString());
        const QString sql = QStringLiteral("SELECT * FROM pt WHERE grupo >= ? ORDER BY ") + order;
        PagedQuery q(sql);
        ASSERT_TRUE(q.pages());
        // The whole query, with the tie-break the pages add when the order leaves rows equal.
        const QString tieBroken = order.contains(QLatin1String("codigo")) ? sql : sql + QStringLiteral(", codigo");
        const QList<int> whole = codes(db().rows(tieBroken, {0}));
        ASSERT_EQ(whole.size(), 47);
        for (int limit : {1, 4, 47, 100}) {
            QList<QSqlRecord> all = q.page(db(), {0}, nullptr, limit);
            for (QList<QSqlRecord> next = all; next.size() == limit;) {
                const QSqlRecord last = all.last();
                next = q.page(db(), {0}, &last, limit);
                all += next;
            }
            EXPECT_EQ(codes(all), whole) << "page size " << limit;
        }
    }
}

TEST_F(PagedQueryTest, QueriesItCannotPageAreReadWhole)
{
    TAVIX_REQUIRE_DB();
    // An expression in the order, and an order by a column the query does not show.
    for (const QString& sql :
         {QStringLiteral("SELECT * FROM pt ORDER BY lower(nome), codigo"),
          QStringLiteral("SELECT codigo, nome FROM pt ORDER BY valor, codigo"), QStringLiteral("SELECT * FROM pt")}) {
        SCOPED_TRACE(sql.toStdString());
        PagedQuery q(sql);
        const QList<QSqlRecord> first = q.page(db(), {}, nullptr, 10);
        EXPECT_EQ(first.size(), 47);
        EXPECT_FALSE(q.pages());
        EXPECT_TRUE(q.page(db(), {}, &first.last(), 10).isEmpty());
    }
}

// A read bounded by dates is planned for its dates each time, and still binds every value safely.
TEST_F(PagedQueryTest, DatedReadsBindTheirValues)
{
    TAVIX_REQUIRE_DB();
    Db d = db();
    const QString evil = QStringLiteral("O'Neil");
    for (int run = 0; run < 7; ++run) {
        const QVariant n = d.scalar(QStringLiteral("SELECT count(*) FROM pt WHERE data >= ? AND data <= ? AND "
                                                   "(nome = ? OR ? = '') AND valor <> ?"),
                                    {QDate(2026, 3, 29), QDate(2026, 3, 30), evil, evil, QVariant::fromValue(Money())});
        EXPECT_EQ(n.toInt(), d.scalar(QStringLiteral("SELECT count(*) FROM pt WHERE data BETWEEN '2026-03-29' AND "
                                                     "'2026-03-30' AND nome = 'O''Neil' AND valor <> 0"))
                                 .toInt());
    }
}

} // namespace
