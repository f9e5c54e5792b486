/*
 * Amounts are held as a 64-bit count of ten-thousandths. This file turns text, SQL values and
 * doubles into that count, rounds it, formats it, and multiplies or divides it. Each multiply or
 * divide widens to __int128 and rounds once through roundHalfEven. Any result that does not fit
 * int64 goes to Money::overflow, which throws MoneyError. ApportionCents and SummaryCents rewrite
 * amounts to whole cents by largest remainder.
 */
#include "app/money.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <vector>

MoneyError::MoneyError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}

void Money::overflow()
{
    throw MoneyError(QStringLiteral("O valor excede o limite que o programa consegue calcular."));
}

// Making den positive lets the remainder's sign follow num's. Worked ties: 25/10 gives q=2, r=5,
// and 2 is even, so it stays 2. 35/10 gives q=3, which is odd, so it becomes 4. -25/10 gives q=-2,
// r=-5, and it stays -2. The int64 range is checked after rounding.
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
    if (q > INT64_MAX || q < INT64_MIN)
        Money::overflow();
    return static_cast<std::int64_t>(q);
}

Money Money::fromRatio(__int128 num, __int128 den)
{
    return Money(roundHalfEven(num * Scale, den));
}

// Six fixed decimals are parsed, and parse rounds them to four, ties to even. Text parse cannot
// read, such as a huge value, ends in overflow() and throws.
Money Money::fromDouble(double v)
{
    // Through the shortest decimal text, so 0.1 stays 0.1000.
    auto m = parse(QString::number(v, 'f', 6));
    if (!m)
        overflow();
    return *m;
}

namespace {

// These overloads let parseRaw read a QChar from a QStringView and a Latin-1 character alike as
// one UTF-16 unit.
char16_t unit(QChar c)
{
    return c.unicode();
}
char16_t unit(char c)
{
    return char16_t(uchar(c));
}
char16_t unit(QLatin1Char c)
{
    return c.unicode();
}

// The parse of both kinds of text: QStringView, and the server's own Latin-1 digits.
template <typename View> std::optional<std::int64_t> parseRaw(View text)
{
    // The common case first: the server's own "-123.4500", at most four decimals.
    {
        const qsizetype n = text.size();
        qsizetype i = n > 0 && unit(text[0]) == u'-' ? 1 : 0;
        const bool negative = i == 1;
        std::int64_t whole = 0;
        int digits = 0, decimals = -1;
        // The loop stops at the 18th digit, at a fifth decimal, or at any other character. Any of
        // these leaves i short of n, so the general parse below takes over.
        for (; i < n && digits < 18; ++i) {
            const char16_t c = unit(text[i]);
            if (c >= u'0' && c <= u'9') {
                whole = whole * 10 + (c - u'0');
                ++digits;
                if (decimals >= 0 && ++decimals > 4)
                    break;
            } else if (c == u'.' && decimals < 0) {
                decimals = 0;
            } else {
                break;
            }
        }
        // Scaled to four decimals, within eighteen digits: no overflow to check.
        if (i == n && digits > 0 && decimals <= 4 && digits + 4 - std::max(decimals, 0) <= 18) {
            for (int d = std::max(decimals, 0); d < 4; ++d)
                whole *= 10;
            return negative ? -whole : whole;
        }
    }
    // The general path accepts surrounding spaces, a '+' or '-' sign, and either '.' or ',' (only
    // one of them). It refuses any other character.
    View t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool neg = false;
    if (unit(t.front()) == u'-' || unit(t.front()) == u'+') {
        neg = unit(t.front()) == u'-';
        t = t.mid(1);
    }
    __int128 digits = 0;
    int decimals = 0;
    bool seenSep = false;
    bool any = false;
    int extraDecimals = 0;
    __int128 extra = 0; // digits beyond the fourth decimal, kept for rounding
    for (const auto ch : t) {
        const char16_t c = unit(ch);
        if (c == u'.' || c == u',') {
            if (seenSep)
                return std::nullopt;
            seenSep = true;
            continue;
        }
        if (c < u'0' || c > u'9')
            return std::nullopt;
        any = true;
        int d = c - u'0';
        // Digits past the fourth decimal go to `extra` for rounding only. Any digits past eighteen
        // of them are dropped.
        if (seenSep && decimals >= 4) {
            if (extraDecimals < 18) {
                extra = extra * 10 + d;
                ++extraDecimals;
            }
            continue;
        }
        digits = digits * 10 + d;
        // This bound keeps the accumulated digits far inside __int128. Any text this long could
        // never pass the int64 check at the end.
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
        // Worked example: "1.23455" gives digits=12345, extra=5 and den=10. roundHalfEven(123455,
        // 10) sees a tie over an odd 12345 and gives 12346, which is 1.2346.
        digits = roundHalfEven(digits * den + extra, den);
    }
    // The magnitude is checked before the sign is applied.
    if (digits > INT64_MAX)
        return std::nullopt;
    return static_cast<std::int64_t>(neg ? -digits : digits);
}

} // namespace

std::optional<Money> Money::parse(QStringView text)
{
    const std::optional<std::int64_t> raw = parseRaw(text);
    return raw ? std::optional<Money>(Money(*raw)) : std::nullopt;
}

std::optional<Money> Money::parse(QLatin1StringView text)
{
    const std::optional<std::int64_t> raw = parseRaw(text);
    return raw ? std::optional<Money>(Money(*raw)) : std::nullopt;
}

// Integer variants count whole units, so 3 becomes 3.0000. A blank string is 0. Any text that will
// not parse throws, quoting at most 40 characters of it.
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
    default: {
        const QString text = v.toString();
        if (text.trimmed().isEmpty())
            return Money();
        if (const auto m = parse(text))
            return *m;
        throw MoneyError(
            QStringLiteral("A base de dados devolveu um valor que o programa não consegue ler: %1").arg(text.left(40)));
    }
    }
}

Money Money::rounded(int decimals) const
{
    if (decimals >= 4)
        return *this;
    if (decimals < 0)
        decimals = 0;
    // step is 10^(4-decimals): 100 for cents.
    std::int64_t step = 1;
    for (int i = decimals; i < 4; ++i)
        step *= 10;
    // Halves away from zero, as PostgreSQL's round().
    const std::int64_t q = m_raw / step;
    const std::int64_t r = m_raw % step;
    std::int64_t n = q;
    if (r * 2 >= step)
        ++n;
    else if (r * 2 <= -step)
        --n;
    return Money(checkedMul(n, step));
}

void ApportionCents(std::span<Money> parts, std::optional<Money> total)
{
    Money sum;
    for (Money p : parts)
        sum += p;
    const Money target = total ? total->cents() : sum.cents();
    // Below zero the amounts are shared as their opposites, so a credit note prints as its sale would.
    const bool negative = target < Money();
    const auto sign = [&](Money m) { return negative ? -m : m; };
    constexpr std::int64_t Cent = 100;
    const auto n = std::int64_t(parts.size());
    if (n == 0)
        return;
    std::vector<std::int64_t> remainder(parts.size());
    Money floored;
    for (size_t i = 0; i < parts.size(); ++i) {
        const Money p = sign(parts[i]);
        std::int64_t r = p.raw() % Cent;
        // Parts of the other sign can still be negative after sign(). Lifting r into 0..99 floors
        // them toward minus infinity, so every part is floored alike.
        if (r < 0)
            r += Cent;
        remainder[i] = r;
        parts[i] = p - Money::fromRaw(r);
        floored += parts[i];
    }
    std::vector<size_t> order(parts.size());
    std::iota(order.begin(), order.end(), size_t(0));
    // A stable sort means that among equal remainders the earlier part gets its cent first.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return remainder[a] > remainder[b]; });
    // The cents left over: one each to the largest remainders, and when a given total is further away than
    // one cent a part, as many to every part first.
    const std::int64_t extra = (sign(target) - floored).raw() / Cent;
    std::int64_t each = extra / n, rest = extra % n;
    // This floors the division so that rest lies in 0..n-1. With extra=-1 and n=3, each part loses
    // a cent and the two largest remainders get theirs back.
    if (rest < 0) {
        rest += n;
        --each;
    }
    for (size_t k = 0; k < order.size(); ++k) {
        Money& p = parts[order[k]];
        p = sign(p + Money::fromCents(each + (std::int64_t(k) < rest ? 1 : 0)));
    }
}

// Rows beyond the shorter span are left as they are. The row sums are apportioned against the
// total first, and then each row's two amounts are apportioned against its own rounded sum.
void SummaryCents(std::span<Money> first, std::span<Money> second, std::optional<Money> total)
{
    const size_t n = std::min(first.size(), second.size());
    std::vector<Money> rows(n);
    for (size_t i = 0; i < n; ++i)
        rows[i] = first[i] + second[i];
    ApportionCents(rows, total);
    for (size_t i = 0; i < n; ++i) {
        Money pair[] = {first[i], second[i]};
        ApportionCents(pair, rows[i]);
        first[i] = pair[0];
        second[i] = pair[1];
    }
}

// Digits written into a buffer: amounts are formatted for every line and every statement, and building
// them from QString pieces cost more than the rest of a sale's recording.
static QString digitsText(std::int64_t raw, int decimals, QChar sep, bool group)
{
    static_assert(Money::Scale == 10000, "four decimals");
    // The amount is first rounded to the shown decimals, halves away from zero. The magnitude is
    // then taken in unsigned arithmetic, so the most negative raw value does not overflow.
    const std::int64_t v = Money::fromRaw(raw).rounded(decimals).raw();
    const bool neg = v < 0;
    const unsigned long long a = neg ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    unsigned long long whole = a / Money::Scale;
    unsigned long long frac = a % Money::Scale;

    char text[64];
    int end = sizeof text;
    const int shown = qMin(decimals, 4);
    if (shown > 0) {
        // The four fractional digits are written most significant first, and the first `shown` of
        // them are kept. Worked example: raw 12345678 at two decimals rounds to 12345700. That
        // gives whole 1234 and frac 5700, so "57" is kept and format yields "1.234,57".
        char digits[4];
        for (int i = 3; i >= 0; --i, frac /= 10)
            digits[i] = char('0' + frac % 10);
        end -= shown;
        std::memcpy(text + end, digits, size_t(shown));
        text[--end] = char(sep.unicode());
    }
    int count = 0;
    // The text is built right to left. A '.' group mark goes before every third whole digit when
    // grouping is asked for.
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

QString Money::toSql() const
{
    // All four decimals are kept, so a bound value is exactly the stored amount.
    return digitsText(m_raw, 4, u'.', false);
}
QString Money::toDot(int decimals) const
{
    return digitsText(m_raw, decimals, u'.', false);
}
QString Money::toPlain(int decimals) const
{
    return digitsText(m_raw, decimals, u',', false);
}
QString Money::format(int decimals) const
{
    return digitsText(m_raw, decimals, u',', true);
}
QString Money::formatEuro(int decimals) const
{
    return format(decimals) + QStringLiteral(" €");
}

Money Money::mul(Money a, Money b)
{
    // The product of two raws carries the scale twice, and dividing by Scale removes one. Worked
    // example: 1,5 × 2,5 is 15000×25000/10000 = 37500, which is 3,7500.
    return Money(roundHalfEven(__int128(a.m_raw) * b.m_raw, Scale));
}

Money Money::mulDiv(Money a, Money b, Money c)
{
    // The scales of b and c cancel, so the quotient stays in raw units.
    return Money(roundHalfEven(__int128(a.m_raw) * b.m_raw, c.m_raw));
}

Money Money::div(Money a, Money b)
{
    return Money(roundHalfEven(__int128(a.m_raw) * Scale, b.m_raw));
}

Money Money::percentOf(Money amount, Money percent)
{
    // Worked example: 200,0000 at 23% is 2000000×230000/1000000 = 460000, which is 46,0000.
    return Money(roundHalfEven(__int128(amount.m_raw) * percent.m_raw, __int128(Scale) * 100));
}
