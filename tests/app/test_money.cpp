#include "app/money.h"

#include <gtest/gtest.h>

namespace {

Money m(const char* s) { return *Money::parse(QString::fromLatin1(s)); }

TEST(Money, ParsesExactDecimals)
{
    struct Case { const char* text; std::int64_t raw; };
    const Case cases[] = {
        {"0", 0},           {"1", 10000},           {"1,5", 15000},       {"1.5", 15000},
        {"-2,25", -22500},  {"+3", 30000},          {"0,0001", 1},        {"0,00005", 0},
        {"0,00015", 2},     {"0,000051", 1},        {"-0,00005", 0},      {"123456789,1234", 1234567891234},
        {" 7,10 ", 71000},  {",5", 5000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(m(c.text).raw(), c.raw) << c.text;
    for (const char* bad : {"", "abc", "1,2,3", "1.234,5", "--1", "1e5", ",", "١"})
        EXPECT_FALSE(Money::parse(QString::fromUtf8(bad)).has_value()) << bad;
}

TEST(Money, RoundsTiesToEven)
{
    EXPECT_EQ(m("2,345").rounded(2), m("2,34"));
    EXPECT_EQ(m("2,355").rounded(2), m("2,36"));
    EXPECT_EQ(m("-2,345").rounded(2), m("-2,34"));
    EXPECT_EQ(m("0,5").rounded(0), m("0"));
    EXPECT_EQ(m("1,5").rounded(0), m("2"));
    // a formula rounds once, at the end
    EXPECT_EQ(Money::mul(m("0,3333"), m("3")), m("0,9999"));
    EXPECT_EQ(Money::percentOf(m("10,01"), m("5")), m("0,5005"));
    EXPECT_EQ(Money::mulDiv(m("1"), m("1"), m("3")), m("0,3333"));
    EXPECT_EQ(Money::div(m("2"), m("3")), m("0,6667"));
    EXPECT_EQ(Money::fromRatio(1, 20000 * 2), Money::fromRaw(0)); // 0.25 ten-thousandths -> 0
    EXPECT_EQ(Money::fromRatio(3, 20000), Money::fromRaw(2));       // 1.5 -> 2
}

TEST(Money, FormatsAsTheDocumentsShow)
{
    EXPECT_EQ(m("1234,5").format(), QStringLiteral("1.234,50"));
    EXPECT_EQ(m("1234567,891").format(3), QStringLiteral("1.234.567,891"));
    EXPECT_EQ(m("-0,004").format(), QStringLiteral("0,00"));
    EXPECT_EQ(m("-12,5").formatEuro(), QStringLiteral("-12,50 €"));
    EXPECT_EQ(m("1234,565").toDot(), QStringLiteral("1234.56"));
    EXPECT_EQ(m("9,999").toPlain(), QStringLiteral("10,00"));
    EXPECT_EQ(m("-1,5").toSql(), QStringLiteral("-1.5000"));
    EXPECT_EQ(m("3").toDot(0), QStringLiteral("3"));
}

TEST(Money, ReadsDatabaseValues)
{
    EXPECT_EQ(Money::fromSql(QVariant(QStringLiteral("12.3400"))), m("12,34"));
    EXPECT_EQ(Money::fromSql(QVariant(5)), m("5"));
    EXPECT_EQ(Money::fromSql(QVariant(0.1)), m("0,1"));
    EXPECT_EQ(Money::fromSql(QVariant()), Money());
    EXPECT_EQ(Money::fromSql(QVariant::fromValue(m("2,5"))), m("2,5"));
}

} // namespace
