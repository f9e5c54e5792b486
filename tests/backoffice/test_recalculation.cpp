/*
 * Checks the day recalculation against documents, lines and customers seeded through the
 * SalesDocDbTest helpers. RecalculateDayTotals rebuilds each document's totals from its lines and
 * carries the change into what is owed on the document and into the customer's debt.
 * RecalculateDayCreditNotes gives a credit note without lines one line of its own. Each test runs
 * the call for the fixture's Day and reads the stored columns back. Two of the tests run it twice
 * to show that a second pass leaves the rows as the first one did.
 */
#include "backoffice/recalculation.h"
#include "tests/backoffice/test_salesdocfixture.h"

#include <QSqlRecord>

namespace {

class Recalculation : public SalesDocDbTest
{
};

TEST_F(Recalculation, TotalsComeFromTheLinesAndDocumentsWithoutLinesKeepTheirs)
{
    TAVIX_REQUIRE_DB();
    addDoc({"FA", 1, "99", 1, 1, 0, "0", 1}); // cancelled, still recalculated
    // The two lines come to 12,30 + 10,60 = 22,90, which is the total expected below whatever the
    // document held before.
    addLine("FA", 1, {1, "Bolo", 23, "1", "12.30", "12.30"});
    addLine("FA", 1, {2, "Pão", 6, "1", "10.60", "10.60"});
    // RC 2 has no lines, so its 30 must survive the recalculation instead of dropping to zero.
    addDoc({"RC", 2, "30"});
    RecalculateDayTotals(db(), Day);
    EXPECT_EQ(Money::fromSql(field("FA", 1, "total")), Mo("22.90"));
    EXPECT_EQ(Money::fromSql(field("FA", 1, "liquido")), Mo("22.90")); // the fixture's valor is the line total
    EXPECT_EQ(Money::fromSql(field("RC", 2, "total")), Mo("30"));
}

TEST_F(Recalculation, WhatIsStillOwedAndTheDebtFollowTheNewTotal)
{
    TAVIX_REQUIRE_DB();
    // Each case is one document for customer 20, whose debt starts at 100. The deve and debt
    // fields are the values expected after recalculation.
    struct Case
    {
        const char* name;
        Doc doc;
        const char* deve;
        const char* debt;
    };
    // Each document's lines come to 15,00.
    const Case cases[] = {
        {"unpaid invoice on account", {"FA", 1, "12.30", 0, 5, 20, "12.30"}, "15", "102.70"},
        {"invoice partly settled", {"FA", 2, "12.30", 0, 9, 20, "2.30"}, "5", "102.70"},
        {"unpaid ticket on account", {"TK", 3, "12.30", 0, 5, 20, "12.30"}, "15", "102.70"},
        {"cancelled unpaid invoice: its debt is gone already", {"FA", 4, "12.30", 0, 5, 20, "12.30", 1}, "15", "100"},
        {"paid invoice", {"FA", 5, "12.30", 1, 9, 20}, "0", "100"},
        {"cash sale", {"VD", 6, "12.30", 1, 1, 20}, "0", "100"},
        {"internal consumption", {"TK", 7, "12.30", 0, 6, 20}, "0", "100"},
    };
    // An unpaid document on account held 12,30 and its line now comes to 15, so 2,70 more is owed:
    // deve goes from 12,30 to 15 and the debt from 100 to 102,70. The partly settled one owed 2,30
    // and ends at 5. The cancelled one gets the new deve but leaves the debt at 100.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs again so each case starts from emptied tables, and one case's rows can't
        // change another's debt.
        SetUp();
        addCustomer(20, "100");
        addDoc(c.doc);
        addLine(c.doc.doc, c.doc.numero, {1, "Bolo", 23, "1", "15", "15"});
        RecalculateDayTotals(db(), Day);
        EXPECT_EQ(Money::fromSql(field(c.doc.doc, c.doc.numero, "total")), Mo("15"));
        EXPECT_EQ(Money::fromSql(field(c.doc.doc, c.doc.numero, "deve")), Mo(c.deve));
        EXPECT_EQ(debt(20), Mo(c.debt));
        // A second run changes nothing.
        RecalculateDayTotals(db(), Day);
        EXPECT_EQ(Money::fromSql(field(c.doc.doc, c.doc.numero, "deve")), Mo(c.deve));
        EXPECT_EQ(debt(20), Mo(c.debt));
    }
}

TEST_F(Recalculation, ACreditNoteWithoutLinesGetsANegativeLineOnceOnly)
{
    TAVIX_REQUIRE_DB();
    // NC 4 has a value but no lines. NC 5 already has its own line and must not get another.
    addDoc({"NC", 4, "12.30", 0, 7});
    addDoc({"NC", 5, "-5", 0, 7});
    addLine("NC", 5, {1, "Bolo", 23, "-1", "5", "-5"});
    const auto lines = [] {
        return db().rows(QStringLiteral("SELECT qtd, punit, valor, total, descricao, iva FROM vendas "
                                        "WHERE doc = 'NC' AND numero = 4"));
    };
    // On the second run, NC 4 already has its added line, so nothing more may be added.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        // The 23 is the rate of the added line: 12,30 at 23 % is 12,30 / 1,23 = 10 net, so the
        // line is -1 at 12,30 with valor -10 and total -12,30.
        RecalculateDayCreditNotes(db(), Day, 23);
        const QList<QSqlRecord> l = lines();
        ASSERT_EQ(l.size(), 1);
        EXPECT_EQ(Money::fromSql(l[0].value(0)), Mo("-1"));
        EXPECT_EQ(Money::fromSql(l[0].value(1)), Mo("12.30"));
        EXPECT_EQ(Money::fromSql(l[0].value(2)), Mo("-10"));
        EXPECT_EQ(Money::fromSql(l[0].value(3)), Mo("-12.30"));
        EXPECT_EQ(l[0].value(4).toString(), QStringLiteral("Nota de crédito"));
        EXPECT_EQ(Money::fromSql(field("NC", 4, "total")), Mo("-12.30"));
        EXPECT_EQ(Money::fromSql(field("NC", 4, "liquido")), Mo("-12.30"));
        EXPECT_EQ(Money::fromSql(field("NC", 5, "total")), Mo("-5"));
        // NC 5 still holds only the line it came with.
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM vendas WHERE doc = 'NC' AND numero = 5")).toInt(),
                  1);
    }
}

} // namespace
