#include "app/money.h"

#include <QLocale>

#include <cmath>
#include <cstring>

std::int64_t roundHalfEven(__int128 num, __int128 den)
{
    if (den < 0) {
        num = -num;
        den = -den;
    }
    __int128 q = num / den;
    __int128 r = num % den;
    if (r != 0) {
        __int128 twice = (r < 0 ? -r : r) * 2;
        bool up = twice > den || (twice == den && (q % 2) != 0);
        if (up)
            q += (num < 0) ? -1 : 1;
    }
    return static_cast<std::int64_t>(q);
}

Money Money::fromRatio(__int128 num, __int128 den)
{
    return Money(roundHalfEven(num * Scale, den));
}

Money Money::fromDouble(double v)
{
    // Through the shortest decimal text, so 0.1 stays 0.1000.
    auto m = parse(QString::number(v, 'f', 6));
    return m.value_or(Money());
}

std::optional<Money> Money::parse(QStringView text)
{
    QStringView t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool neg = false;
    if (t.front() == u'-' || t.front() == u'+') {
        neg = t.front() == u'-';
        t = t.mid(1);
    }
    __int128 digits = 0;
    int decimals = 0;
    bool seenSep = false;
    bool any = false;
    int extraDecimals = 0;
    __int128 extra = 0; // digits beyond the fourth decimal, kept for rounding
    for (QChar c : t) {
        if (c == u'.' || c == u',') {
            if (seenSep)
                return std::nullopt;
            seenSep = true;
            continue;
        }
        if (!c.isDigit() || c.unicode() > 127)
            return std::nullopt;
        any = true;
        int d = c.unicode() - '0';
        if (seenSep && decimals >= 4) {
            if (extraDecimals < 18) {
                extra = extra * 10 + d;
                ++extraDecimals;
            }
            continue;
        }
        digits = digits * 10 + d;
        if (digits > (__int128(1) << 100))
            return std::nullopt;
        if (seenSep)
            ++decimals;
    }
    if (!any)
        return std::nullopt;
    while (decimals < 4) {
        digits *= 10;
        ++decimals;
    }
    if (extraDecimals > 0) {
        __int128 den = 1;
        for (int i = 0; i < extraDecimals; ++i)
            den *= 10;
        digits = roundHalfEven(digits * den + extra, den);
    }
    if (digits > INT64_MAX)
        return std::nullopt;
    return Money(static_cast<std::int64_t>(neg ? -digits : digits));
}

Money Money::fromSql(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return Money();
    if (v.userType() == qMetaTypeId<Money>())
        return v.value<Money>();
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Short:
        return fromUnits(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return fromDouble(v.toDouble());
    default:
        return parse(v.toString()).value_or(Money());
    }
}

Money Money::rounded(int decimals) const
{
    if (decimals >= 4)
        return *this;
    if (decimals < 0)
        decimals = 0;
    std::int64_t step = 1;
    for (int i = decimals; i < 4; ++i)
        step *= 10;
    return Money(roundHalfEven(m_raw, step) * step);
}

// Digits written into a buffer: amounts are formatted for every line and every statement, and building
// them from QString pieces cost more than the rest of a sale's recording.
static QString digitsText(std::int64_t raw, int decimals, QChar sep, bool group)
{
    static_assert(Money::Scale == 10000, "four decimals");
    const std::int64_t v = Money::fromRaw(raw).rounded(decimals).raw();
    const bool neg = v < 0;
    const unsigned long long a = neg ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    unsigned long long whole = a / Money::Scale;
    unsigned long long frac = a % Money::Scale;

    char text[64];
    int end = sizeof text;
    const int shown = qMin(decimals, 4);
    if (shown > 0) {
        char digits[4];
        for (int i = 3; i >= 0; --i, frac /= 10)
            digits[i] = char('0' + frac % 10);
        end -= shown;
        std::memcpy(text + end, digits, size_t(shown));
        text[--end] = char(sep.unicode());
    }
    int count = 0;
    do {
        if (group && count > 0 && count % 3 == 0)
            text[--end] = '.';
        text[--end] = char('0' + whole % 10);
        whole /= 10;
        ++count;
    } while (whole != 0);
    if (neg && v != 0)
        text[--end] = '-';
    return QString::fromLatin1(text + end, int(sizeof text) - end);
}

QString Money::toSql() const { return digitsText(m_raw, 4, u'.', false); }
QString Money::toDot(int decimals) const { return digitsText(m_raw, decimals, u'.', false); }
QString Money::toPlain(int decimals) const { return digitsText(m_raw, decimals, u',', false); }
QString Money::format(int decimals) const { return digitsText(m_raw, decimals, u',', true); }
QString Money::formatEuro(int decimals) const { return format(decimals) + QStringLiteral(" €"); }

Money Money::mul(Money a, Money b) { return Money(roundHalfEven(__int128(a.m_raw) * b.m_raw, Scale)); }

Money Money::mulDiv(Money a, Money b, Money c)
{
    return Money(roundHalfEven(__int128(a.m_raw) * b.m_raw, c.m_raw));
}

Money Money::div(Money a, Money b) { return Money(roundHalfEven(__int128(a.m_raw) * Scale, b.m_raw)); }

Money Money::percentOf(Money amount, Money percent)
{
    return Money(roundHalfEven(__int128(amount.m_raw) * percent.m_raw, __int128(Scale) * 100));
}
