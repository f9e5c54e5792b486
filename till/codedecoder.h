#pragma once

#include "app/money.h"

#include <QString>

// How the till reads the text typed or scanned into the code label, before any look-up.
// Weight and price barcodes carry their prefix in characters 1-2, the product code next, the amount in the
// characters up to 12 and a check digit in 13 that is not read.
struct CodeRules
{
    QString WeightPrefix = QStringLiteral("--");
    QString WeightPrefix2 = QStringLiteral("--");
    int WeightDigits = 5;
    int WeightDecimals = 3;
    QString PricePrefix = QStringLiteral("--");
    QString PricePrefix2 = QStringLiteral("--");
    int PriceDigits = 5;
    int PriceCodeDecimals = 2;
};

struct DecodedCode
{
    enum Kind {
        ByCode,     // "*" + code: product code only (code -1 when not a number)
        Weighed,    // weight barcode: code and weight
        Priced,     // price barcode: code and price
        Lookup,     // barcode, then reference, then plain code (plainCode -1 when not a code)
        Unknown,    // a weight or price barcode of the wrong length
        NotANumber, // a weight or price barcode with letters in its number parts: the text stays
    };
    Kind kind = Unknown;
    int code = -1;
    Money amount;
    QString text;    // the text trimmed, for the barcode and reference look-ups
    QString badPart; // the part that is not a number (NotANumber)
};

DecodedCode decodeEnteredCode(const QString& text, const CodeRules& rules);

// A whole number made only of digits (leading zeros allowed); nothing when it is not one or too big.
std::optional<int> wholeNumber(const QString& text);
