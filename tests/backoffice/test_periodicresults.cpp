/*
 * Builds periodic results from one seeded day of tickets, invoices, cash sales, a credit note, a
 * cancelled sale and an RC document, then reads them back from resperiodicos. Rows with no rate
 * hold one day's totals per document kind, and rows with a rate match the returned summary, which
 * is ordered by rate. Clearing the session's results must leave the table empty.
 */
#include "backoffice/periodicresults.h"
#include "tests/backoffice/test_salesdocfixture.h"

#include <QSqlRecord>

namespace {

class PeriodicResults : public SalesDocDbTest
{
};

TEST_F(PeriodicResults, DayRowsRateRowsAndEveryRateInTheSummary)
{
    TAVIX_REQUIRE_DB();
    db().exec(QStringLiteral("DELETE FROM resperiodicos"));
    addDoc({"TK", 1, "22.30"});
    addLine("TK", 1, {1, "Bolo", 5, "1", "10.50", "10.50"});
    addLine("TK", 1, {2, "Pão", 12, "1", "11.20", "11.20"});
    addLine("TK", 1, {3, "Oferta", 21, "1", "0", "0"}); // nothing to add: no rate row
    // Bolo's discount of 1 is the one the day's desc column and rate 5's summary both report.
    db().exec(QStringLiteral("UPDATE vendas SET desconto = 1 WHERE codigo = 1"));
    addDoc({"FA", 1, "12.10"});
    addLine("FA", 1, {4, "Vinho", 21, "1", "12.10", "12.10"});
    addDoc({"VD", 1, "12.30"});
    addLine("VD", 1, {5, "Queijo", 23, "1", "12.30", "12.30"});
    addDoc({"NC", 1, "-12.30", 0, 7});
    addLine("NC", 1, {5, "Queijo", 23, "-1", "12.30", "-12.30"});
    db().exec(QStringLiteral("UPDATE vendas SET desconto = 2 WHERE doc = 'NC'"));
    // Its 50 shows nowhere: the day's VD column holds only the 12.30 of VD 1.
    addDoc({"VD", 2, "50", 1, 1, 0, "0", 1}); // cancelled
    addLine("VD", 2, {5, "Queijo", 23, "1", "50", "50"});
    addDoc({"RC", 1, "30"});

    int steps = 0;
    // The callback counts progress steps, two over this two-day range, whose second day yields an
    // all-zero row.
    const QList<PeriodicRate> summary = ComputePeriodicResults(db(), Session, Day, Day.addDays(1), [&] { ++steps; });
    EXPECT_EQ(steps, 2);

    const QList<QSqlRecord> days = db().rows(
        QStringLiteral(
            "SELECT data, VD, TK, NC, FA, \"desc\" FROM resperiodicos WHERE sessao = ? AND iva IS NULL ORDER BY data"),
        {Session});
    ASSERT_EQ(days.size(), 2);
    EXPECT_EQ(Money::fromSql(days[0].value(1)), Mo("12.30"));
    EXPECT_EQ(Money::fromSql(days[0].value(2)), Mo("22.30"));
    EXPECT_EQ(Money::fromSql(days[0].value(3)), Mo("-12.30"));
    EXPECT_EQ(Money::fromSql(days[0].value(4)), Mo("12.10"));
    EXPECT_EQ(Money::fromSql(days[0].value(5)), Mo("1")); // the credit note's discount stays out
    for (int c = 1; c <= 5; ++c)
        EXPECT_TRUE(Money::fromSql(days[1].value(c)).isZero()) << c;

    QList<int> rates;
    for (const PeriodicRate& r : summary)
        rates << r.iva;
    EXPECT_EQ(rates, (QList<int>{5, 12, 21, 23}));
    EXPECT_EQ(summary[0].desconto, Mo("1"));
    // Incidence is the value net of VAT: 10.50 at rate 5 gives 10.50 / 1.05 = 10.00.
    EXPECT_EQ(summary[0].incidencia, Mo("10"));
    // Rate 21: 12.10 less its incidence of 10.00 leaves 2.10 of VAT.
    EXPECT_EQ(summary[2].valor, Mo("2.10"));
    // Sale and credit note of the same rate cancel out; the note's discount is not counted.
    EXPECT_TRUE(summary[3].total.isZero());
    EXPECT_TRUE(summary[3].desconto.isZero());
    // One rate row is stored for each of the four rates in the summary.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM resperiodicos WHERE sessao = ? AND iva IS NOT NULL"),
                          {Session})
                  .toInt(),
              4);

    ClearPeriodicResults(db(), Session);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM resperiodicos")).toInt(), 0);
}

} // namespace
