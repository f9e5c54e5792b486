/*
 * Tests AmountInWords, which writes an amount in Portuguese words as receipts state it, and its
 * helpers HundredsToWords and TensToWords. Fixed cases are checked against expected words, every
 * value from 0 to 999 is checked for spacing, and malformed amounts must throw
 * std::invalid_argument.
 */
#include "app/devices/amountinwords.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

TEST(AmountInWords, ReadsAmountsAsReceiptsStateThem)
{
    struct Case
    {
        const char* amount;
        const char* words;
    };
    // The comma and the dot are both accepted as decimal separators, and one euro or cent is
    // singular. "Mil" takes "e" before a rest under a hundred or a whole hundred (1001, 1100,
    // 1300) but not before 1250. Thousands above one put a comma before the hundreds, as in 2250.
    // 999999,99 is the largest accepted amount.
    const Case cases[] = {
        {"0,00", "Zero Euros"},
        {"1,00", "Um Euro"},
        {"1,01", "Um Euro e Um Cêntimo"},
        {"0,01", "Um Cêntimo"},
        {"0,10", "Dez Cêntimos"},
        {"0,35", "Trinta e Cinco Cêntimos"},
        {"2,99", "Dois Euros e Noventa e Nove Cêntimos"},
        {"100,00", "Cem Euros"},
        {"200,00", "Duzentos Euros"},
        {"121,50", "Cento e Vinte e Um Euros e Cinquenta Cêntimos"},
        {"1000,00", "Mil Euros"},
        {"1001,00", "Mil e Um Euros"},
        {"1100,00", "Mil e Cem Euros"},
        {"1250,00", "Mil Duzentos e Cinquenta Euros"},
        {"1300,00", "Mil e Trezentos Euros"},
        {"2000,00", "Dois Mil Euros"},
        {"2250,00", "Dois Mil, Duzentos e Cinquenta Euros"},
        {"2300,00", "Dois Mil e Trezentos Euros"},
        {"21005,00", "Vinte e Um Mil e Cinco Euros"},
        {"100000,00", "Cem Mil Euros"},
        {"999999,99", "Novecentos e Noventa e Nove Mil, Novecentos e Noventa e Nove Euros e Noventa e Nove Cêntimos"},
        {"12.40", "Doze Euros e Quarenta Cêntimos"},
        {"12,40", "Doze Euros e Quarenta Cêntimos"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AmountInWords(QString::fromUtf8(c.amount)), QString::fromUtf8(c.words)) << c.amount;
}

TEST(AmountInWords, HundredsAndTens)
{
    struct Case
    {
        const char* digits;
        const char* words;
    };
    // Inputs are exactly three digits. "000" gives an empty string, and 100 reads "Cem" while 101
    // becomes "Cento e Um".
    const Case hundreds[] = {
        {"000", ""},
        {"001", "Um"},
        {"010", "Dez"},
        {"016", "Dezasseis"},
        {"020", "Vinte"},
        {"021", "Vinte e Um"},
        {"100", "Cem"},
        {"101", "Cento e Um"},
        {"110", "Cento e Dez"},
        {"120", "Cento e Vinte"},
        {"300", "Trezentos"},
        {"514", "Quinhentos e Quatorze"},
        {"999", "Novecentos e Noventa e Nove"},
    };
    for (const auto& c : hundreds)
        EXPECT_EQ(HundredsToWords(QString::fromUtf8(c.digits)), QString::fromUtf8(c.words)) << c.digits;
    EXPECT_EQ(TensToWords(QStringLiteral("00")), QString());
    EXPECT_EQ(TensToWords(QStringLiteral("03")), QStringLiteral("Três"));
    EXPECT_EQ(TensToWords(QStringLiteral("19")), QStringLiteral("Dezanove"));
    EXPECT_EQ(TensToWords(QStringLiteral("40")), QStringLiteral("Quarenta"));
    EXPECT_EQ(TensToWords(QStringLiteral("87")), QStringLiteral("Oitenta e Sete"));

    // Every value reads as its hundreds word, then the rest joined by " e ".
    for (int n = 0; n < 1000; ++n) {
        // Zero-pads n to three digits, for example 7 to "007".
        const QString w = HundredsToWords(QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0')));
        // Only zero yields no words.
        EXPECT_EQ(w.isEmpty(), n == 0) << n;
        EXPECT_FALSE(w.startsWith(QStringLiteral(" ")) || w.endsWith(QStringLiteral(" ")) ||
                     w.contains(QStringLiteral("  ")) || w.contains(QStringLiteral(" e e ")))
            << n << " " << w.toStdString();
    }
}

TEST(AmountInWords, RefusesTextThatIsNotAnAmount)
{
    // Each is rejected: a negative, a thousands separator, one decimal digit, empty text, letters,
    // one million, and trailing junk.
    for (const char* bad : {"-1,00", "1.000,00", "1,5", "", "abc", "1000000,00", "12,4x"})
        EXPECT_THROW(AmountInWords(QString::fromUtf8(bad)), std::invalid_argument) << bad;
}

} // namespace
