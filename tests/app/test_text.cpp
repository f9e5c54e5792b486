/*
 * Checks the text helpers against tables of inputs and expected results: padding to a width,
 * two-digit numbers, folding accents by a fixed table, accent-blind search, swapping the first
 * decimal separator, and the key filters of digit, decimal and date fields. Each loop puts its
 * input in the failure message or trace so the failing row can be found.
 */
#include "app/text.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

struct PadCase
{
    const char16_t* text;
    int width;
    const char16_t* left;
    const char16_t* right;
};

TEST(Text, PadCutsOrFillsToTheWidth)
{
    // A short text is filled with spaces on the side away from it ("ABCDE" at width 8 gets three),
    // a long one is cut to its first characters, and a width of zero or below gives an empty
    // string.
    const PadCase cases[] = {
        {u"ABCDE", 8, u"   ABCDE", u"ABCDE   "},
        {u"ABCDEFGHIJ", 4, u"ABCD", u"ABCD"}, // both keep the start
        {u"abc", 5, u"  abc", u"abc  "},
        {u"abc", 3, u"abc", u"abc"},
        {u"", 3, u"   ", u"   "},
        {u"abc", 0, u"", u""},
        {u"abc", -2, u"", u""},
        {u"Côr", 5, u"  Côr", u"Côr  "}, // an accented letter is one character
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(PadLeft(text, c.width), QString::fromUtf16(c.left)) << text.toStdString() << " " << c.width;
        EXPECT_EQ(PadRight(text, c.width), QString::fromUtf16(c.right)) << text.toStdString() << " " << c.width;
    }
}

TEST(Text, TwoDigits)
{
    EXPECT_EQ(TwoDigits(7), u"07");
    EXPECT_EQ(TwoDigits(0), u"00");
    EXPECT_EQ(TwoDigits(9), u"09");
    EXPECT_EQ(TwoDigits(10), u"10");
    // Only values under 10 gain a zero; wider numbers keep all their digits.
    EXPECT_EQ(TwoDigits(123), u"123");
}

TEST(Text, FoldAccentsFollowsTheTableAndKeepsTheLength)
{
    EXPECT_EQ(FoldAccents(u"Côr de Rosa"_s), u"Cor de Rosa");
    EXPECT_EQ(FoldAccents(u"ÀÁÂÃÄ Ç ÈÉÊË ÌÍÎÏ Ñ ÒÓÔÕÖ ÙÚÛÜ"_s), u"AAAAA C EEEE IIII N OOOOO UUUU");
    EXPECT_EQ(FoldAccents(u"àáâãä ç èéêë ìíîï ñ òóôõö ùúûü"_s), u"aaaaa c eeee iiii n ooooo uuuu");
    // Letters outside the table stay.
    const QString kept = u"ÅÆÐ×ØÝÞß åæð÷øýþÿ €"_s;
    // These letters and signs are not in the table, which is also why "å" does not match "a"
    // below.
    EXPECT_EQ(FoldAccents(kept), kept);
}

TEST(Text, ContainsIgnoreAccents)
{
    // Search ignores case as well as accents ("joao" is in "JOÃO SILVA"). An empty pattern is
    // found in any text, even an empty one. "Mário" still holds no "maria".
    struct
    {
        const char16_t* pattern;
        const char16_t* text;
        bool found;
    } cases[] = {
        {u"joao", u"JOÃO SILVA", true},      {u"maria", u"Mário", false}, {u"", u"anything", true}, {u"", u"", true},
        {u"SÃO", u"Rua de sao bento", true}, {u"x", u"", false},          {u"ç", u"CALÇADO", true}, {u"å", u"a", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ContainsIgnoreAccents(QString::fromUtf16(c.pattern), QString::fromUtf16(c.text)), c.found)
            << QString::fromUtf16(c.pattern).toStdString() << " in " << QString::fromUtf16(c.text).toStdString();
}

TEST(Text, DecimalSeparatorConversionsChangeOnlyTheFirstOccurrence)
{
    // Only the first separator is swapped ("1,2,3" gives "1.2,3"). Text without one, and a null
    // string, come back as they were.
    EXPECT_EQ(DecimalToDot(u"1.234,56"_s), u"1.234.56");
    EXPECT_EQ(DecimalToDot(u"1,2,3"_s), u"1.2,3");
    EXPECT_EQ(DecimalToDot(u"12"_s), u"12");
    EXPECT_EQ(DotToDecimal(u"12.5"_s), u"12,5");
    EXPECT_EQ(DotToDecimal(u"1.2.3"_s), u"1,2.3");
    EXPECT_EQ(DotToDecimal(QString()), QString());
}

TEST(Text, KeyFilters)
{
    const QChar null;
    const QChar sep = DateSeparator();
    const QChar dec = DecimalSeparator();
    // key, digit, decimal, date, date only
    struct
    {
        // Digits, Backspace and Enter pass every filter, and a null QChar means the key is
        // dropped. ',' and '.' become the run-time decimal separator; '.', '-' and '/' become the
        // date separator. ':' passes FilterDateKey but not DateOnlyKey.
        QChar key, digit, decimal, date, dateOnly;
    } cases[] = {
        {u'0', u'0', u'0', u'0', u'0'},
        {u'9', u'9', u'9', u'9', u'9'},
        {KeyBackspace, KeyBackspace, KeyBackspace, KeyBackspace, KeyBackspace},
        {KeyEnter, KeyEnter, KeyEnter, KeyEnter, KeyEnter},
        {u',', null, dec, null, null},
        {u'.', null, dec, sep, sep},
        {u'-', null, null, sep, sep},
        {u'/', null, null, sep, sep},
        {u':', null, null, sep, null},
        {u'a', null, null, null, null},
        {u' ', null, null, null, null},
        {QChar(27), null, null, null, null},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.key.unicode()));
        EXPECT_EQ(FilterDigitKey(c.key), c.digit);
        EXPECT_EQ(FilterDecimalKey(c.key), c.decimal);
        EXPECT_EQ(FilterDateKey(c.key), c.date);
        EXPECT_EQ(DateOnlyKey(c.key), c.dateOnly);
    }
}

} // namespace
