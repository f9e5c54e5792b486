/*
 * Tests the till's line arithmetic on Money values. It covers the line value from quantity, price
 * and two percentage discounts; the product of several factors; the promotion factor on a given
 * day; and how much a line adds to the article count.
 */
#include "till/lineformulas.h"

#include <gtest/gtest.h>

namespace {

// The result of parse is dereferenced without a check, so every literal passed to m must parse.
Money m(const char* t)
{
    return *Money::parse(QString::fromLatin1(t));
}

TEST(LineFormulas, LineValueRoundsOnceAfterBothDiscounts)
{
    struct
    {
        const char *qtd, *preco, *desconto, *dcomercial, *valor;
    } cases[] = {
        {"2", "5", "10", "5", "8.55"},         {"3", "5", "10", "5", "12.825"},
        {"0.375", "3.99", "0", "0", "1.4962"}, // 1.49625: the tie goes to the even digit
        {"0.125", "1.1", "0", "0", "0.1375"},  {"1", "0.3333", "33.3333", "0", "0.2222"}, // 0.22221111
        {"-1", "2.5", "0", "0", "-2.5"},       {"0", "9.99", "10", "5", "0"}, // a quantity of 0 is a valid line of 0
        {"1", "10", "100", "0", "0"},
    };
    // For example, 2 x 5 = 10; 10 % off gives 9; 5 % off that gives 8.55. A 100 % discount takes
    // the line to 0, and the sign of the quantity carries through to the value.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.valor);
        EXPECT_EQ(lineValue(m(c.qtd), m(c.preco), m(c.desconto), m(c.dcomercial)), m(c.valor));
    }
    // One rounding at the end: 0.0001 x 0.5 rounded first would be 0 and the product 0.
    EXPECT_EQ(productOf({m("0.0001"), m("0.5"), m("3")}), m("0.0002"));   // 0.00015
    // 0.375 x 3.99 x 0.9 = 1.346625, which is rounded only once, to four places, giving 1.3466.
    EXPECT_EQ(productOf({m("0.375"), m("3.99"), m("0.9")}), m("1.3466")); // 1.346625
}

TEST(LineFormulas, PromotionAppliesFromStartToEndOfTheWorkingDay)
{
    const QDate today(2026, 5, 14);
    const QDate yesterday = today.addDays(-1);
    const QDate tomorrow = today.addDays(1);
    // The promotion runs from yesterday through today, so 10 % off gives a factor of 0.9.
    EXPECT_EQ(promotionFactor(1, yesterday, today, m("10"), today), m("0.9"));
    // 1 - 0.12345 = 0.87655. The fifth decimal is an exact tie, and it goes to the even digit.
    EXPECT_EQ(promotionFactor(1, today, tomorrow, m("12.345"), today), m("0.8766"));         // 0.87655 -> even
    EXPECT_EQ(promotionFactor(1, yesterday.addDays(-1), yesterday, m("10"), today), m("1")); // ended yesterday
    EXPECT_EQ(promotionFactor(1, tomorrow, tomorrow.addDays(2), m("10"), today), m("1"));    // starts tomorrow
    EXPECT_EQ(promotionFactor(0, yesterday, tomorrow, m("10"), today), m("1"));              // switched off
    // A promotion with no start date never applies, even when its end date lies ahead.
    EXPECT_EQ(promotionFactor(1, QDate(), tomorrow, m("10"), today), m("1"));                // no dates
}

TEST(LineFormulas, ArticleCountAddsWholeQuantitiesAndOneForFractions)
{
    // Whole quantities add themselves, so 1 + 2 = 3, and the fraction 0.375 adds 1, for a total of
    // 4.
    EXPECT_EQ(articleIncrement(m("1")) + articleIncrement(m("2")) + articleIncrement(m("0.375")), 4);
    // A negative whole quantity takes its own amount off the count, while a negative fraction
    // still adds 1.
    EXPECT_EQ(articleIncrement(m("-2")), -2);
    EXPECT_EQ(articleIncrement(m("-0.5")), 1);
    EXPECT_EQ(articleIncrement(m("0")), 0);
}

} // namespace
