/*
 * Pins the text ReportFormat gives a value. masked() applies a mask such as ",#0.00 €" with dot
 * thousands and comma decimals, and plain() writes a value with no mask. The parameterised cases
 * feed Money values parsed from dot-decimal text. The other tests pass ints, qint64, numeric and
 * non-numeric strings, doubles, dates, moments and typed nulls.
 */
#include "app/report/reportformat.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <limits>

namespace {

// Parses dot-decimal text and dereferences the result without a check, so every case text must
// parse.
Money m(const char* text)
{
    return *Money::parse(QString::fromLatin1(text));
}

// One mask case: value is dot-decimal text for m(), mask is UTF-8 because it may hold "€", and
// expected is the exact output.
struct MaskCase
{
    const char* value;
    const char* mask;
    const char* expected;
};

class ReportMask : public ::testing::TestWithParam<MaskCase>
{
};

TEST_P(ReportMask, FormatsInThePortugueseLocale)
{
    const MaskCase& c = GetParam();
    EXPECT_EQ(ReportFormat::masked(QVariant::fromValue(m(c.value)), QString::fromUtf8(c.mask)).toStdString(),
              std::string(c.expected));
}

// A leading comma in the mask turns on thousands grouping: "1234.5" gives "1234,50 €" without it.
// "-1234.567" rounds to -1234.57 and groups to "-1.234,57 €". "#0.##" drops unused decimals, so
// 1.5 gives "1,5" and 3 gives "3". Text in single quotes is copied as it stands.
INSTANTIATE_TEST_SUITE_P(
    Masks, ReportMask,
    ::testing::Values(MaskCase{"1234567.5", ",#0.00 €", "1.234.567,50 €"}, MaskCase{"1234.5", "#0.00 €", "1234,50 €"},
                      MaskCase{"0.5", ",#0.00", "0,50"}, MaskCase{"-1234.567", ",#0.00 €", "-1.234,57 €"},
                      MaskCase{"-0.004", "#0.00", "0,00"}, // no "-0,00"
                      MaskCase{"2.125", "#0.00", "2,13"},  // halves away from zero, as amounts are paid
                      MaskCase{"2.135", "#0.00", "2,14"}, MaskCase{"7", "#0 Produto(s)", "7 Produto(s)"},
                      MaskCase{"12.5", "#0", "13"}, // halves away from zero
                      MaskCase{"1.5", "#0.##", "1,5"}, MaskCase{"3", "#0.##", "3"},
                      MaskCase{"12.3456", "#0.000", "12,346"}, MaskCase{"5", "'Total: '#0.00", "Total: 5,00"}));

TEST(ReportFormat, NumbersOfEveryKindGoThroughTheMask)
{
    // currencyMask(2) builds the grouped two-decimal euro mask that the later calls reuse.
    const QString mask = ReportFormat::currencyMask(2);
    EXPECT_EQ(mask, QStringLiteral(",#0.00 €"));
    EXPECT_EQ(ReportFormat::masked(42, mask), QStringLiteral("42,00 €"));
    EXPECT_EQ(ReportFormat::masked(QVariant(qint64(1234)), mask), QStringLiteral("1.234,00 €"));
    // A string holding a number with a dot decimal is read as a number, so "12.3000" gives "12,30
    // €".
    EXPECT_EQ(ReportFormat::masked(QStringLiteral("12.3000"), mask), QStringLiteral("12,30 €"));
    EXPECT_EQ(ReportFormat::masked(2.5, mask), QStringLiteral("2,50 €"));
    // Not a number: shown as it is.
    EXPECT_EQ(ReportFormat::masked(QStringLiteral("abc"), mask), QStringLiteral("abc"));
    EXPECT_EQ(ReportFormat::masked(QVariant(), mask), QString());
}

TEST(ReportFormat, PlainValues)
{
    // plain() drops a Money value's trailing zeros: "12.3000" gives "12,3" and "10" gives "10".
    EXPECT_EQ(ReportFormat::plain(QVariant::fromValue(m("12.3000"))), QStringLiteral("12,3"));
    EXPECT_EQ(ReportFormat::plain(QVariant::fromValue(m("10"))), QStringLiteral("10"));
    EXPECT_EQ(ReportFormat::plain(QVariant::fromValue(m("-0.25"))), QStringLiteral("-0,25"));
    EXPECT_EQ(ReportFormat::plain(QDate(2024, 3, 5)), QStringLiteral("05/03/2024"));
    EXPECT_EQ(ReportFormat::plain(QDateTime(QDate(2024, 3, 5), QTime(0, 0))), QStringLiteral("05/03/2024"));
    EXPECT_EQ(ReportFormat::plain(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9))),
              QStringLiteral("05/03/2024 14:07:09"));
    EXPECT_EQ(ReportFormat::plain(17), QStringLiteral("17"));
    // Integers and amounts at their edges, as the locale-free digits must write them.
    EXPECT_EQ(ReportFormat::plain(0), QStringLiteral("0"));
    EXPECT_EQ(ReportFormat::plain(-7), QStringLiteral("-7"));
    // The lowest int and qlonglong have no positive counterpart, so they must be written without
    // negating them.
    EXPECT_EQ(ReportFormat::plain(std::numeric_limits<int>::min()), QStringLiteral("-2147483648"));
    EXPECT_EQ(ReportFormat::plain(std::numeric_limits<qlonglong>::min()), QStringLiteral("-9223372036854775808"));
    EXPECT_EQ(ReportFormat::plain(std::numeric_limits<qlonglong>::max()), QStringLiteral("9223372036854775807"));
    EXPECT_EQ(ReportFormat::plain(QVariant::fromValue(m("0"))), QStringLiteral("0"));
    EXPECT_EQ(ReportFormat::plain(QVariant::fromValue(m("-0.0005"))), QStringLiteral("-0,0005"));
    EXPECT_EQ(ReportFormat::plain(QVariant::fromValue(m("1234567.8900"))), QStringLiteral("1234567,89"));
    EXPECT_EQ(ReportFormat::plain(2.5), QStringLiteral("2,5"));
    // Typed nulls print nothing, like a missing value.
    EXPECT_EQ(ReportFormat::plain(QVariant(QMetaType::fromType<int>())), QString());
    EXPECT_EQ(ReportFormat::plain(QVariant(QMetaType::fromType<QDateTime>())), QString());
    EXPECT_EQ(ReportFormat::plain(QDateTime()), QString());
    // Dates of every year print as Qt prints them; a moment shows its own wall time, whatever its offset.
    for (const QDate d :
         {QDate(999, 12, 31), QDate(1000, 1, 1), QDate(9999, 12, 31), QDate(10000, 1, 1), QDate(-44, 3, 15)}) {
        // The expected text comes from Qt's own toString, so years with fewer or more than four
        // digits, and negative years, match whatever Qt prints.
        EXPECT_EQ(ReportFormat::plain(d), d.toString(QStringLiteral("dd/MM/yyyy"))) << d.year();
        const QDateTime dt(d, QTime(9, 5, 7, 999));
        // The 999 ms are dropped, not rounded up: 09:05:07.999 prints as 09:05:07.
        EXPECT_EQ(ReportFormat::plain(dt), dt.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"))) << d.year();
    }
    // The moment lies at UTC-1, so in UTC it would be 02/07/2024 00:59:59. plain() prints its own
    // wall time, 23:59:59 on 01/07.
    EXPECT_EQ(ReportFormat::plain(QDateTime(QDate(2024, 7, 1), QTime(23, 59, 59), Qt::OffsetFromUTC, -3600)),
              QStringLiteral("01/07/2024 23:59:59"));
}

} // namespace
