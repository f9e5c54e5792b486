/*
 * Tests the till's keypad entries (QuantityEntry, StepEntry and TotalEntry) by pressing key
 * strings and checking both the display text and the returned Money. Further tests cover the line
 * discount, the pad captions, the plate format and the paging of buttons. The parameterised suites
 * name their cases by index, and PrintTo shows each case's name when an assertion fails.
 */
#include "till/touchentry.h"

#include <gtest/gtest.h>

namespace {

// The parse result is dereferenced without a check, so every literal given here must parse as
// Money.
Money entryMoney(const char* s)
{
    return *Money::parse(QString::fromLatin1(s));
}

// Presses keys on an entry: digits, '<' back, 'C' clear, ',' the double zero, '.' the decimal point.
template <typename Entry> void press(Entry& e, const char* keys)
{
    for (const char* k = keys; *k; ++k) {
        if (*k >= '0' && *k <= '9')
            e.digit(*k - '0');
        else if (*k == '<') {
            // The requires check picks back() where an entry has it and del() otherwise. ',' and
            // '.' are simply skipped on entries that lack zeros() or point().
            if constexpr (requires { e.back(); })
                e.back();
            else
                e.del();
        } else if (*k == 'C')
            e.clear();
        else if (*k == ',') {
            if constexpr (requires { e.zeros(); })
                e.zeros();
        } else if (*k == '.') {
            if constexpr (requires { e.point(); })
                e.point();
        }
    }
}

struct EntryCase
{
    const char* name;
    const char* start;
    const char* keys;
    const char* text; // the display, before right-alignment
    // Compared as Money, not as text, so "1.50" on the display still equals a value of 1.5.
    const char* value;
};

void PrintTo(const EntryCase& c, std::ostream* os)
{
    *os << c.name;
}

class FirstQuantity : public ::testing::TestWithParam<EntryCase>
{
};

TEST_P(FirstQuantity, ShowsAndReturns)
{
    const EntryCase& c = GetParam();
    QuantityEntry e;
    e.start(entryMoney(c.start));
    press(e, c.keys);
    EXPECT_EQ(e.text(), QString::fromUtf8(c.text));
    EXPECT_EQ(e.value(), entryMoney(c.value));
}

// The first quantity keeps the caller's value until a key is pressed. After that it builds plain
// decimal text: a second point is ignored, a leading zero is dropped, at most nine integer digits
// are kept ("1234567891" shows "123456789"), and back removes one character ("1.5<" shows "1.",
// value 1).
INSTANTIATE_TEST_SUITE_P(
    Keys, FirstQuantity,
    ::testing::Values(EntryCase{"caller value until the first key", "0.375", "", "0.375", "0.375"},
                      EntryCase{"decimal point", "2", "1.5", "1.5", "1.5"},
                      EntryCase{"second point ignored", "2", "1.5.", "1.5", "1.5"},
                      EntryCase{"no leading zero", "2", "01", "1", "1"},
                      EntryCase{"zeros after the point kept", "2", "1.50", "1.50", "1.5"},
                      EntryCase{"zero after point then digit", "2", "1.05", "1.05", "1.05"},
                      EntryCase{"zero alone", "2", "0.0", "0.0", "0"},
                      EntryCase{"at most four decimals", "2", "1.23456", "1.2346", "1.2346"},
                      EntryCase{"tenth digit refused", "2", "1234567891", "123456789", "123456789"},
                      EntryCase{"back drops the last character", "2", "1.5<", "1.", "1"},
                      EntryCase{"back down to zero", "2", "12<<<", "0", "0"}, EntryCase{"clear", "2", "15C", "0", "0"}),
    [](const auto& info) { return std::to_string(info.index); });

enum class Kind { SecondQuantity, Price3, Price2, Percent, Ticket, Edition };

struct StepCase
{
    const char* name;
    Kind kind;
    const char* start;
    const char* keys;
    const char* text;
    const char* value;
};

void PrintTo(const StepCase& c, std::ostream* os)
{
    *os << c.name;
}

class Steps : public ::testing::TestWithParam<StepCase>
{
};

TEST_P(Steps, ShowsAndReturns)
{
    const StepCase& c = GetParam();
    // The keypads as the dialogs make them: decimals, display width, and how the caller's value shows.
    StepEntry e = [&] {
        // Each kind is built with its own decimals and display width, e.g. Percent has 2 decimals
        // in 6 characters, so "999999" shows "999.99".
        switch (c.kind) {
        case Kind::SecondQuantity:
            return StepEntry(2, 9);
        case Kind::Price3:
            return StepEntry(3, 9);
        case Kind::Price2:
            return StepEntry(2, 9);
        case Kind::Percent:
            return StepEntry(2, 6);
        case Kind::Ticket:
            return StepEntry(0, 9);
        case Kind::Edition:
            return StepEntry(0, 5);
        }
        // Reached only for a value outside the listed kinds.
        return StepEntry(2, 9);
    }();
    // Ticket ignores the start value and begins at zero. Percent and Edition pass true: in the
    // cases below, their caller's value then shows in general form ("12.5", not "12.50"), and the
    // first digit replaces it ("100" then 5 gives "0.05"). Other kinds show the value at fixed
    // decimals ("1.2345" shows "1.23").
    if (c.kind == Kind::Ticket)
        e.startAtZero();
    else
        e.start(entryMoney(c.start), c.kind == Kind::Percent || c.kind == Kind::Edition);
    press(e, c.keys);
    EXPECT_EQ(e.text(), QString::fromUtf8(c.text));
    EXPECT_EQ(e.value(), entryMoney(c.value));
}

// Digits enter from the right as the smallest unit: with 2 decimals, 4, 5, 6 shows "4.56", and
// back gives "0.45". The double zero appends two digits only if they fit the width. With 3
// decimals "4567," shows "456.700"; with 2 decimals "1234567," stays "12345.67" because nine
// characters are full.
INSTANTIATE_TEST_SUITE_P(
    Keys, Steps,
    ::testing::Values(
        StepCase{"second quantity: caller's value", Kind::SecondQuantity, "3", "", "3.00", "3"},
        StepCase{"second quantity: hundredths", Kind::SecondQuantity, "3", "456", "4.56", "4.56"},
        StepCase{"second quantity: back", Kind::SecondQuantity, "3", "456<", "0.45", "0.45"},
        StepCase{"second quantity: single digit back", Kind::SecondQuantity, "3", "4<", "0.00", "0"},
        StepCase{"second quantity: nine characters", Kind::SecondQuantity, "3", "9999999999", "999999.99", "999999.99"},
        StepCase{"second quantity: clear", Kind::SecondQuantity, "3", "45C", "0.00", "0"},
        StepCase{"price: three decimals", Kind::Price3, "1.5", "4567", "4.567", "4.567"},
        StepCase{"price: caller's value", Kind::Price3, "1.5", "", "1.500", "1.5"},
        StepCase{"price: double zero", Kind::Price3, "1.5", "4567,", "456.700", "456.7"},
        StepCase{"price: caller's value rounded as shown", Kind::Price2, "1.2345", "", "1.23", "1.23"},
        StepCase{"price: double zero that does not fit", Kind::Price2, "0", "1234567,", "12345.67", "12345.67"},
        StepCase{"price: double zero that fits", Kind::Price2, "0", "123456,", "123456.00", "123456"},
        StepCase{"percent: caller's value in general format", Kind::Percent, "12.5", "", "12.5", "12.5"},
        StepCase{"percent: typed", Kind::Percent, "12.5", "2500", "25.00", "25"},
        StepCase{"percent: above 100 can be typed", Kind::Percent, "0", "10001", "100.01", "100.01"},
        StepCase{"percent: six characters", Kind::Percent, "0", "999999", "999.99", "999.99"},
        StepCase{"percent: starting display of 100 can be typed over", Kind::Percent, "100", "5", "0.05", "0.05"},
        StepCase{"ticket: starts at 0", Kind::Ticket, "0", "", "0", "0"},
        StepCase{"ticket: number and back", Kind::Ticket, "0", "123<", "12", "12"},
        StepCase{"edition: highest edition offered", Kind::Edition, "12", "", "12", "12"},
        StepCase{"edition: sixth digit refused", Kind::Edition, "0", "123456", "12345", "12345"},
        StepCase{"edition: replaces the offer", Kind::Edition, "12", "7", "7", "7"}),
    [](const auto& info) { return std::to_string(info.index); });

// Total entry digits are hundredths, with at most nine digits. "12345678," refuses the double zero
// because ten digits would exceed the limit, while "1234567," fits as "1234567.00".
TEST(TotalChange, DigitsAreHundredthsOfAtMostNineDigits)
{
    struct
    {
        const char* start;
        const char* keys;
        const char* text;
    } cases[] = {
        {"0", "24680", "246.80"},
        {"0", "1,", "1.00"},
        {"12.345", "", "12.34"},           // whole hundredths, truncated
        {"0", "1234567891", "1234567.89"}, // tenth digit refused
        {"0", "1234567,", "1234567.00"},
        {"0", "12345678,", "123456.78"}, // eleven digits would overflow
        {"0", "5<", "0.00"},
        {"0", "<", "0.00"},
        {"0", "123C", "0.00"},
    };
    // The value is compared with the parsed display text, so what is shown and what is returned
    // must agree in every case.
    for (const auto& c : cases) {
        TotalEntry e;
        e.start(entryMoney(c.start));
        press(e, c.keys);
        EXPECT_EQ(e.text(), QString::fromLatin1(c.text)) << c.start << " " << c.keys;
        EXPECT_EQ(e.value(), entryMoney(c.text));
    }
}

TEST(LineDiscount, FinalPrice)
{
    // The second argument is a percentage off the price: 10 at 25 gives 7.5, and at 100 it gives
    // 0.
    EXPECT_EQ(PriceAfterDiscount(entryMoney("10"), entryMoney("25")), entryMoney("7.5"));
    EXPECT_EQ(PriceAfterDiscount(entryMoney("10"), entryMoney("100")), entryMoney("0"));
    EXPECT_EQ(PriceAfterDiscount(entryMoney("10"), entryMoney("0")), entryMoney("10"));
    EXPECT_EQ(PriceAfterDiscount(entryMoney("9.99"), entryMoney("33.33")),
              entryMoney("6.6603")); // 6.660333, rounded once
}

// caption(layer, row, column) gives the character on a pad key. On layers 3 to 5, row 3 has blanks
// in columns 1 to 7 and a comma in column 8.
TEST(PadKeys, LayersRowByRow)
{
    using PadKeys::caption;
    // The last key of every row catches a row of the wrong length.
    EXPECT_EQ(caption(1, 0, 11), u'=');
    EXPECT_EQ(caption(1, 1, 12), u']');
    EXPECT_EQ(caption(1, 2, 12), u'º');
    EXPECT_EQ(caption(1, 3, 12), u'ª');
    EXPECT_EQ(caption(1, 4, 12), u'-');
    EXPECT_EQ(caption(1, 4, 1), u'€');
    EXPECT_EQ(caption(2, 2, 11), u'Ç');
    EXPECT_EQ(caption(3, 1, 1), u'Á');
    EXPECT_EQ(caption(3, 1, 12), u'Ì');
    EXPECT_EQ(caption(4, 2, 12), u'º');
    EXPECT_EQ(caption(4, 2, 11), u'ç');
    EXPECT_EQ(caption(5, 1, 2), u'"');
    EXPECT_EQ(caption(5, 2, 1), u'@');
    EXPECT_EQ(caption(5, 2, 11), u':');
    for (int layer = 3; layer <= 5; ++layer) {
        for (int col = 1; col <= 7; ++col)
            EXPECT_EQ(caption(layer, 3, col), u' ') << layer << " D" << col;
        EXPECT_EQ(caption(layer, 3, 8), u',');
    }
    EXPECT_EQ(caption(3, 1, 6), u' ');
    EXPECT_EQ(caption(5, 2, 5), u' ');
}

// Only a to z change under upper case; ç and digits come back as typed.
TEST(PadKeys, UpperCaseTypingChangesOnlyAtoZ)
{
    EXPECT_EQ(PadKeys::typedChar(u'a', true), u'A');
    EXPECT_EQ(PadKeys::typedChar(u'z', true), u'Z');
    EXPECT_EQ(PadKeys::typedChar(u'ç', true), u'ç');
    EXPECT_EQ(PadKeys::typedChar(u'1', true), u'1');
    EXPECT_EQ(PadKeys::typedChar(u'a', false), u'a');
}

TEST(VehiclePlate, Format)
{
    // In the accepted cases, three two-character groups are joined by hyphens, with letters or
    // digits in any group. No hyphens, a three-character last group, a misplaced hyphen or empty
    // text are all refused.
    EXPECT_TRUE(IsPlateFormat(QStringLiteral("12-AB-34")));
    EXPECT_TRUE(IsPlateFormat(QStringLiteral("AA-00-AA")));
    EXPECT_FALSE(IsPlateFormat(QStringLiteral("12AB34")));
    EXPECT_FALSE(IsPlateFormat(QStringLiteral("12-AB-345")));
    EXPECT_FALSE(IsPlateFormat(QStringLiteral("12-AB34-")));
    EXPECT_FALSE(IsPlateFormat(QString()));
}

// Eight buttons to a page: skip is page times 8. Up is offered past page 0, and down only while
// rows remain beyond this page. With 17 rows, page 1 skips 8, shows 9 to 16 and still has one left
// below; with 11 rows it has none.
TEST(ButtonPages, EightToAPage)
{
    struct
    {
        int rows, page, skip;
        bool up, down;
    } cases[] = {
        {0, 0, 0, false, false}, {8, 0, 0, false, false}, {9, 0, 0, false, true},
        {9, 1, 8, true, false},  {11, 1, 8, true, false}, {17, 1, 8, true, true},
    };
    for (const auto& c : cases) {
        const ButtonPage p = PageOfButtons(c.rows, c.page);
        EXPECT_EQ(p.skip, c.skip) << c.rows << "/" << c.page;
        EXPECT_EQ(p.canUp, c.up) << c.rows << "/" << c.page;
        EXPECT_EQ(p.canDown, c.down) << c.rows << "/" << c.page;
    }
}

} // namespace
