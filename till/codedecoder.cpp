/*
 * Parses what was typed or scanned into the code label: an asterisk code, a weight or price
 * barcode split by the CodeRules widths, or a plain look-up code. wholeNumber is the shared digit
 * parser, and decodeAmountBarcode does the fixed-position split of 13-character barcodes.
 */
#include "till/codedecoder.h"

#include <algorithm>
#include <limits>

std::optional<int> wholeNumber(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    // Accumulated in 64 bits and checked after every digit, so a long run of digits stops before
    // it can overflow: "2147483648" gives nothing, while "007" gives 7.
    qint64 v = 0;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        v = v * 10 + (c.unicode() - u'0');
        if (v > std::numeric_limits<int>::max())
            return std::nullopt;
    }
    return int(v);
}

// Characters 3..(2 + digits) are the product code; then the whole part, then `decimals` characters
// ending at position 12.
static DecodedCode decodeAmountBarcode(const QString& t, int digits, int decimals, DecodedCode::Kind kind)
{
    DecodedCode d;
    d.text = t;
    if (t.size() != 13) {
        d.kind = DecodedCode::Unknown;
        return d;
    }
    // Widths are clamped so the code, whole part and decimals fit the ten characters 3..12. For
    // example, digits 5 and decimals 3 leave wholeLen 2: code t[2..6], whole t[7..8], fraction
    // t[9..11].
    digits = qBound(0, digits, 10);
    decimals = qBound(0, decimals, 10 - digits);
    const int wholeLen = 10 - digits - decimals;
    const QString codePart = t.mid(2, digits);
    const QString wholePart = t.mid(2 + digits, wholeLen);
    const QString fracPart = t.mid(12 - decimals, decimals);
    const auto code = wholeNumber(codePart);
    if (!code) {
        d.kind = DecodedCode::NotANumber;
        d.badPart = codePart;
        return d;
    }
    const QString amountDigits = wholePart + fracPart;
    const bool digitsOnly =
        std::all_of(amountDigits.begin(), amountDigits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    // An empty whole part becomes "0" and an empty fraction drops the point, so Money::parse gets
    // a form such as "0.345" or "12".
    const auto amount = digitsOnly ? Money::parse(QString((wholePart.isEmpty() ? QStringLiteral("0") : wholePart) +
                                                          (fracPart.isEmpty() ? QString() : u'.' + fracPart)))
                                   : std::nullopt;
    if (!amount) {
        d.kind = DecodedCode::NotANumber;
        d.badPart = amountDigits;
        return d;
    }
    d.kind = kind;
    d.code = *code;
    d.amount = *amount;
    return d;
}

DecodedCode decodeEnteredCode(const QString& text, const CodeRules& rules)
{
    DecodedCode d;
    d.text = text.trimmed();
    if (text.contains(u'*')) {
        d.kind = DecodedCode::ByCode;
        d.code = wholeNumber(text.mid(1)).value_or(-1);
        return d;
    }
    // Prefixes are tested before length, so a text with a barcode prefix but the wrong length is
    // Unknown rather than looked up.
    const QString prefix = text.left(2);
    if (prefix == rules.WeightPrefix || prefix == rules.WeightPrefix2)
        return decodeAmountBarcode(text, rules.WeightDigits, rules.WeightDecimals, DecodedCode::Weighed);
    if (prefix == rules.PricePrefix || prefix == rules.PricePrefix2)
        return decodeAmountBarcode(text, rules.PriceDigits, rules.PriceCodeDecimals, DecodedCode::Priced);
    d.kind = DecodedCode::Lookup;
    // Texts longer than nine characters never parse as a plain code, so they keep code -1.
    d.code = text.size() <= 9 ? wholeNumber(text).value_or(-1) : -1;
    return d;
}
