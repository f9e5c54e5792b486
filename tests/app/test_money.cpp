/*
 * Tests Money, a fixed-point amount held as an int64 of ten-thousandths (Money::Scale). The tests
 * cover parsing, rounding, formula arithmetic, formatting, database values and overflow. Parsing
 * takes a comma or a dot as the decimal mark and rounds digits past the fourth half to even.
 * rounded and cents round halves away from zero, and a formula rounds once at the end, ties to
 * even. Whatever does not fit throws MoneyError. SummaryCents changes per-line cents in place so a
 * summary adds up to its rounded total.
 */
#include "app/money.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

Money m(const char* s)
{
    // Dereferences the optional unchecked, so it is only for text known to parse.
    return *Money::parse(QString::fromLatin1(s));
}

TEST(Money, ParsesExactDecimals)
{
    struct Case
    {
        const char* text;
        std::int64_t raw;
    };
    // Past four decimals a half goes to even: 0,00005 is 0.5 and gives 0, 0,00015 is 1.5 and gives
    // 2, and 0,000051 is above half and gives 1.
    const Case cases[] = {
        {"0", 0},
        {"1", 10000},
        {"1,5", 15000},
        {"1.5", 15000},
        {"-2,25", -22500},
        {"+3", 30000},
        {"0,0001", 1},
        {"0,00005", 0},
        {"0,00015", 2},
        {"0,000051", 1},
        {"-0,00005", 0},
        {"123456789,1234", 1234567891234},
        {" 7,10 ", 71000},
        {",5", 5000},
        // as the server writes NUMERIC(19,4): the widest it holds within Money, and past four decimals
        {"-12.3400", -123400},
        {"5.", 50000},
        {"99999999999999.9999", 999999999999999999},
        {"922337203685477.5807", INT64_MAX},
        {"-922337203685477.5807", -INT64_MAX},
        {"1.23455", 12346},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(m(c.text).raw(), c.raw) << c.text;
        // The server's own Latin-1 text reads alike.
        EXPECT_EQ(Money::parse(QLatin1StringView(c.text)), Money::fromRaw(c.raw)) << c.text;
    }
    // Refused are thousands marks, signs or marks alone, exponents, one ten-thousandth past
    // INT64_MAX, and nineteen integer digits whose scaled value overflows.
    for (const char* bad : {"", "abc", "1,2,3", "1.234,5", "--1", "1e5", ",", "-", "1.2.3", "922337203685477.5808",
                            "9999999999999999999"}) {
        EXPECT_FALSE(Money::parse(QString::fromUtf8(bad)).has_value()) << bad;
        EXPECT_FALSE(Money::parse(QLatin1StringView(bad)).has_value()) << bad;
    }
    // A digit outside ASCII is refused.
    EXPECT_FALSE(Money::parse(QString::fromUtf8("١")).has_value());
}

TEST(Money, FormulasRoundTiesToEvenAndCentsHalvesAwayFromZero)
{
    // to fewer decimals (what is paid and printed), halves away from zero, as the server's round()
    EXPECT_EQ(m("2,345").rounded(2), m("2,35"));
    EXPECT_EQ(m("2,355").rounded(2), m("2,36"));
    EXPECT_EQ(m("-2,345").rounded(2), m("-2,35"));
    EXPECT_EQ(m("2,3449").rounded(2), m("2,34"));
    EXPECT_EQ(m("0,5").rounded(0), m("1"));
    EXPECT_EQ(m("8,532").cents(), m("8,53"));
    EXPECT_EQ(m("-8,535").cents(), m("-8,54"));
    // a formula rounds once, at the end, ties to even
    EXPECT_EQ(Money::mul(m("0,3333"), m("3")), m("0,9999"));
    EXPECT_EQ(Money::percentOf(m("10,01"), m("5")), m("0,5005"));
    // 1 × 1 / 3 = 0,33333… rounds to 0,3333; below, 2 / 3 = 0,66666… rounds up to 0,6667.
    EXPECT_EQ(Money::mulDiv(m("1"), m("1"), m("3")), m("0,3333"));
    EXPECT_EQ(Money::div(m("2"), m("3")), m("0,6667"));
    EXPECT_EQ(Money::fromRatio(1, 20000 * 2), Money::fromRaw(0)); // 0.25 ten-thousandths -> 0
    EXPECT_EQ(Money::fromRatio(3, 20000), Money::fromRaw(2));     // 1.5 -> 2
}

TEST(Money, FormatsAsTheDocumentsShow)
{
    // Dots group the thousands, a comma marks the decimals, and two decimals is the default.
    EXPECT_EQ(m("1234,5").format(), QStringLiteral("1.234,50"));
    EXPECT_EQ(m("1234567,891").format(3), QStringLiteral("1.234.567,891"));
    // -0,004 rounds to zero and prints without a sign.
    EXPECT_EQ(m("-0,004").format(), QStringLiteral("0,00"));
    EXPECT_EQ(m("-12,5").formatEuro(), QStringLiteral("-12,50 €"));
    EXPECT_EQ(m("1234,565").toDot(), QStringLiteral("1234.57"));
    EXPECT_EQ(m("9,999").toPlain(), QStringLiteral("10,00"));
    EXPECT_EQ(m("-1,5").toSql(), QStringLiteral("-1.5000"));
    EXPECT_EQ(m("3").toDot(0), QStringLiteral("3"));
}

TEST(Money, ReadsDatabaseValues)
{
    // The 0.1 double reads as exactly 0,1 ten-thousandths-wise (1000 raw), and a null reads as
    // zero.
    EXPECT_EQ(Money::fromSql(QVariant(QStringLiteral("12.3400"))), m("12,34"));
    EXPECT_EQ(Money::fromSql(QVariant(5)), m("5"));
    EXPECT_EQ(Money::fromSql(QVariant(0.1)), m("0,1"));
    EXPECT_EQ(Money::fromSql(QVariant()), Money());
    EXPECT_EQ(Money::fromSql(QVariant::fromValue(m("2,5"))), m("2,5"));
}

// What Money cannot hold is an error, never a wrong amount.
TEST(Money, RefusesWhatItCannotHold)
{
    // billion × tenMillion is 10^16 units, or 10^20 raw, past INT64_MAX (about 9.2 × 10^18).
    const Money billion = Money::fromUnits(1000000000);
    const Money tenMillion = Money::fromUnits(10000000);
    EXPECT_THROW(Money::mul(billion, tenMillion), MoneyError);
    EXPECT_THROW(Money::mulDiv(billion, tenMillion, m("0,0001")), MoneyError);
    // 10^12 / 0,0001 is 10^16 units, far past the limit.
    EXPECT_THROW(Money::div(Money::fromUnits(1000000000000), m("0,0001")), MoneyError);
    EXPECT_THROW(Money::fromUnits(INT64_MAX / 1000), MoneyError);
    EXPECT_THROW(Money::fromRaw(INT64_MAX) + Money::fromRaw(1), MoneyError);
    EXPECT_THROW(Money::fromRaw(INT64_MIN) - Money::fromRaw(1), MoneyError);
    // 10^12 units is 10^16 raw, which still fits.
    EXPECT_EQ(Money::mul(billion, m("1000")).raw(), std::int64_t(1000000000000) * Money::Scale);
    // a NUMERIC(19,4) the database holds but an int64 of ten-thousandths does not
    EXPECT_THROW(Money::fromSql(QVariant(QStringLiteral("999999999999999.9999"))), MoneyError);
    EXPECT_THROW(Money::fromSql(QVariant(QStringLiteral("abc"))), MoneyError);
    EXPECT_THROW(Money::fromSql(QVariant(1e30)), MoneyError);
    try {
        // EXPECT_THROW above already proves this throws; this only checks that the message names
        // the limit.
        Money::mul(billion, tenMillion);
    } catch (const MoneyError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("limite"))) << e.message().toStdString();
    }
}

// A printed summary adds up to its printed total, each amount less than a cent from its stored value.
TEST(Money, SummaryCentsAddUpToThePrintedTotal)
{
    struct Case
    {
        std::vector<const char*> base, vat;
    };
    const Case cases[] = {
        {{"6,9366"}, {"1,5954"}},  // 8,5320 at 23 %: 6,94 + 1,60 would print 8,54
        {{"11,1577"}, {"2,5663"}}, // 13,7240: 11,16 + 2,57
        {{"6,9366", "2,1132", "0,4717"}, {"1,5954", "0,1268", "0,0283"}},
        {{"-6,9366", "-2,1132"}, {"-1,5954", "-0,1268"}}, // a credit note
        {{"0,0033", "0,0033", "0,0033"}, {"0,0001", "0,0001", "0,0001"}},
        {{"1003713,75"}, {"230854,1625"}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        std::vector<Money> base, vat;
        Money whole;
        for (const char* b : c.base)
            base.push_back(m(b));
        for (const char* v : c.vat)
            vat.push_back(m(v));
        for (size_t i = 0; i < base.size(); ++i)
            whole += base[i] + vat[i];
        // Copies of the stored amounts, since SummaryCents changes base and vat in place.
        const std::vector<Money> storedBase = base, storedVat = vat;
        SummaryCents(base, vat);
        Money printed;
        for (size_t i = 0; i < base.size(); ++i) {
            EXPECT_EQ(base[i], base[i].cents());
            EXPECT_EQ(vat[i], vat[i].cents());
            // 100 raw is one cent, so each printed amount stays within a cent of its stored one.
            EXPECT_LT(std::abs((base[i] - storedBase[i]).raw()), 100);
            EXPECT_LT(std::abs((vat[i] - storedVat[i]).raw()), 100);
            printed += base[i] + vat[i];
        }
        // The printed lines must add up to the whole computed from the stored amounts and only
        // then rounded to cents.
        EXPECT_EQ(printed, whole.cents()) << whole.toSql().toStdString();
    }
    // Plain rounding gives 6,94 + 1,60 = 8,54, but the whole 8,532 rounds to 8,53, so the VAT
    // drops to 1,59.
    std::vector<Money> base{m("6,9366")}, vat{m("1,5954")};
    SummaryCents(base, vat);
    EXPECT_EQ(base[0], m("6,94"));
    EXPECT_EQ(vat[0], m("1,59"));
}

} // namespace
