#include "tests/app/report/reporttest.h"

#include "tests/support/testdb.h"

namespace {

class ReportRowsDb : public DbTest
{
};

TEST_F(ReportRowsDb, QueryRowsKeepMoneyExactAndNameRepeatedColumns)
{
    TAVIX_REQUIRE_DB();
    const ReportRows rows = ReportRows::fromQuery(
        db(),
        QStringLiteral("SELECT n AS numero, n * 1.1 AS total, 100.10::numeric(19,4) AS total, 'Café' AS descricao, "
                       "DATE '2024-03-05' AS data FROM generate_series(1, ?) AS n ORDER BY n"),
        {3});
    EXPECT_EQ(rows.columns(), (QStringList{QStringLiteral("numero"), QStringLiteral("total"), QStringLiteral("total_1"),
                                           QStringLiteral("descricao"), QStringLiteral("data")}));
    ASSERT_EQ(rows.rowCount(), 3);
    EXPECT_EQ(rows.value(2, QStringLiteral("TOTAL")).value<Money>(), *Money::parse(u"3.3"));
    EXPECT_EQ(rows.value(0, QStringLiteral("total_1")).value<Money>(), *Money::parse(u"100.1"));

    Report r;
    r.detail().setHeight(5).addField(0, 0, 20, 5, QStringLiteral("numero"));
    r.detail().addField(20, 0, 30, 5, QStringLiteral("total")).setMask(QStringLiteral("#0.00 €"));
    r.detail().addField(50, 0, 30, 5, QStringLiteral("descricao"));
    r.detail().addField(80, 0, 30, 5, QStringLiteral("data"));
    r.summary()
        .setHeight(5)
        .addText(20, 0, 30, 5)
        .setSum(QStringLiteral("total_1"))
        .setMask(QStringLiteral(",#0.00 €"));
    r.summary().addText(80, 0, 30, 5).setCount().setMask(QStringLiteral("#0 Produto(s)"));
    r.setRows(rows);
    EXPECT_EQ(r.prepare().pageTexts(0),
              (QStringList{QStringLiteral("1"), QStringLiteral("1,10 €"), QStringLiteral("Café"),
                           QStringLiteral("05/03/2024"), QStringLiteral("2"), QStringLiteral("2,20 €"),
                           QStringLiteral("Café"), QStringLiteral("05/03/2024"), QStringLiteral("3"),
                           QStringLiteral("3,30 €"), QStringLiteral("Café"), QStringLiteral("05/03/2024"),
                           QStringLiteral("300,30 €"), QStringLiteral("3 Produto(s)")}));
}

} // namespace
