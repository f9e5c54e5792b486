#include "till/codedecoder.h"

#include <gtest/gtest.h>

namespace {

struct Case
{
    const char* text;
    DecodedCode::Kind kind;
    int code;
    const char* amount; // "" when not read
};

// Weight prefix 28 (and 21), price prefix 29 (and 22); 5 code digits, 3 weight and 2 price decimals.
CodeRules rules()
{
    CodeRules r;
    r.WeightPrefix = QStringLiteral("28");
    r.WeightPrefix2 = QStringLiteral("21");
    r.PricePrefix = QStringLiteral("29");
    r.PricePrefix2 = QStringLiteral("22");
    return r;
}

TEST(CodeDecoder, ReadsEveryKindOfEntry)
{
    const Case cases[] = {
        {"*15", DecodedCode::ByCode, 15, ""},
        {"*", DecodedCode::ByCode, -1, ""},
        {"*1a", DecodedCode::ByCode, -1, ""},
        {"*007", DecodedCode::ByCode, 7, ""},
        // weight: code in 3-7, kilograms in 8-9, grams in 10-12, check digit 13 not read
        {"2800042017509", DecodedCode::Weighed, 42, "1.750"},
        {"2100042017500", DecodedCode::Weighed, 42, "1.750"},
        {"280004201750", DecodedCode::Unknown, -1, ""},     // 12 characters: no check digit
        {"28000420175091", DecodedCode::Unknown, -1, ""},   // 14 characters
        {"2800a42017509", DecodedCode::NotANumber, -1, ""}, // letters in the product part
        {"28000420x7509", DecodedCode::NotANumber, -1, ""}, // letters in the weight
        // price: euros in 8-10, cents in 11-12
        {"2900042015009", DecodedCode::Priced, 42, "15.00"},
        {"2200007000995", DecodedCode::Priced, 7, "0.99"},
        {"290004201500", DecodedCode::Unknown, -1, ""},
        // anything else: barcode, then reference, then a plain code of up to nine digits
        {"0000042", DecodedCode::Lookup, 42, ""},
        {"123456789", DecodedCode::Lookup, 123456789, ""},
        {"1234567890", DecodedCode::Lookup, -1, ""}, // ten digits: never a code
        {"AB12", DecodedCode::Lookup, -1, ""},
        {"2712345678901", DecodedCode::Lookup, -1, ""}, // another prefix is an ordinary barcode
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const DecodedCode d = decodeEnteredCode(QString::fromLatin1(c.text), rules());
        EXPECT_EQ(d.kind, c.kind);
        if (c.kind != DecodedCode::Unknown && c.kind != DecodedCode::NotANumber) {
            EXPECT_EQ(d.code, c.code);
        }
        if (*c.amount) {
            EXPECT_EQ(d.amount, *Money::parse(QString::fromLatin1(c.amount)));
        }
    }
}

TEST(CodeDecoder, DefaultPrefixesNeverMatchAndOtherLayoutsFollowTheSettings)
{
    // "--" cannot be typed into the code label, so with the defaults a 13-digit code is a barcode.
    EXPECT_EQ(decodeEnteredCode(QStringLiteral("2800042017509"), CodeRules()).kind, DecodedCode::Lookup);

    CodeRules r = rules();
    r.WeightDigits = 4;   // code in 3-6
    r.WeightDecimals = 2; // kilograms in 7-10, hundredths in 11-12
    const DecodedCode d = decodeEnteredCode(QStringLiteral("2812340001235"), r);
    EXPECT_EQ(d.kind, DecodedCode::Weighed);
    EXPECT_EQ(d.code, 1234);
    EXPECT_EQ(d.amount, *Money::parse(u"1.23"));

    // A prefix is compared exactly, case included.
    r.PricePrefix = QStringLiteral("AB");
    EXPECT_EQ(decodeEnteredCode(QStringLiteral("ab00042015009"), r).kind, DecodedCode::Lookup);
    EXPECT_EQ(decodeEnteredCode(QStringLiteral("AB00042015009"), r).kind, DecodedCode::Priced);
}

} // namespace
