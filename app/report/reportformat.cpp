#include "app/report/reportformat.h"

#include <QDate>
#include <QDateTime>

namespace {

bool isNumberChar(QChar c)
{
    return c == u'0' || c == u'#' || c == u',' || c == u'.';
}

// Literal text of a mask piece: quotes are dropped, their content kept.
void putLiteral(char16_t*& to, QStringView s)
{
    for (QChar c : s)
        if (c != u'\'' && c != u'"')
            *to++ = c.unicode();
}

// Writes a number's last `digits` digits, zero-padded, at `at`.
void putDigits(char16_t* at, unsigned value, int digits)
{
    for (int i = digits - 1; i >= 0; --i, value /= 10)
        at[i] = char16_t(u'0' + value % 10);
}

// dd/MM/yyyy, and " hh:mm:ss" after it for a time, written in one go: a listing prints a date on each of
// thousands of lines. Null for what Qt's own formatting must write: years of other than four digits.
QString shortDate(QDate date, const QTime* time)
{
    int year = 0, month = 0, day = 0;
    date.getDate(&year, &month, &day);
    if (!date.isValid() || year < 1000 || year > 9999 || (time && !time->isValid()))
        return {};
    char16_t text[19];
    putDigits(text, unsigned(day), 2);
    text[2] = u'/';
    putDigits(text + 3, unsigned(month), 2);
    text[5] = u'/';
    putDigits(text + 6, unsigned(year), 4);
    if (time) {
        const int s = time->msecsSinceStartOfDay() / 1000;
        text[10] = u' ';
        putDigits(text + 11, unsigned(s / 3600), 2);
        text[13] = u':';
        putDigits(text + 14, unsigned(s / 60 % 60), 2);
        text[16] = u':';
        putDigits(text + 17, unsigned(s % 60), 2);
    }
    return QString(reinterpret_cast<const QChar*>(text), time ? 19 : 10);
}

// A whole number, or a fixed-point one with `decimals` places whose trailing zeros are dropped ("12,3", "10"),
// written in one go without the locale's detour: codes, numbers and amounts fill a listing's columns.
QString plainDigits(qlonglong raw, int decimals)
{
    char16_t text[32];
    int at = 32;
    const unsigned long long a =
        raw < 0 ? 0ULL - static_cast<unsigned long long>(raw) : static_cast<unsigned long long>(raw);
    unsigned long long scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    unsigned long long whole = a / scale, frac = a % scale;
    for (; decimals > 0 && frac % 10 == 0; --decimals)
        frac /= 10;
    for (int i = 0; i < decimals; ++i, frac /= 10)
        text[--at] = char16_t(u'0' + frac % 10);
    if (decimals > 0)
        text[--at] = u',';
    do {
        text[--at] = char16_t(u'0' + whole % 10);
        whole /= 10;
    } while (whole != 0);
    if (raw < 0)
        text[--at] = u'-';
    return QString(reinterpret_cast<const QChar*>(text + at), 32 - at);
}

} // namespace

std::optional<Money> ReportFormat::toMoney(const QVariant& value)
{
    if (VariantPeek::isNull(value))
        return std::nullopt;
    const int type = VariantPeek::type(value).id();
    if (type == qMetaTypeId<Money>())
        return *static_cast<const Money*>(value.constData());
    switch (type) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return Money::fromUnits(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return Money::fromDouble(value.toDouble());
    case QMetaType::QString:
        return Money::parse(QStringView(*static_cast<const QString*>(value.constData())).trimmed());
    default:
        return std::nullopt;
    }
}

QString ReportFormat::plain(const QVariant& value)
{
    if (VariantPeek::isNull(value))
        return {};
    const int type = VariantPeek::type(value).id();
    static_assert(Money::Scale == 10000, "four decimals");
    if (type == qMetaTypeId<Money>())
        return plainDigits(static_cast<const Money*>(value.constData())->raw(), 4);
    switch (type) {
    case QMetaType::Double:
    case QMetaType::Float:
        return plainDigits(toMoney(value)->raw(), 4);
    case QMetaType::QDate: {
        const QDate& date = *static_cast<const QDate*>(value.constData());
        const QString text = shortDate(date, nullptr);
        return text.isNull() ? date.toString(QStringLiteral("dd/MM/yyyy")) : text;
    }
    case QMetaType::QDateTime: {
        // Its own wall time, as stored: the date alone at midnight.
        const QDateTime& dt = *static_cast<const QDateTime*>(value.constData());
        const QTime time = dt.time();
        const bool midnight = time.isValid() && time.msecsSinceStartOfDay() == 0;
        const QString text = shortDate(dt.date(), midnight ? nullptr : &time);
        if (!text.isNull())
            return text;
        return midnight ? dt.date().toString(QStringLiteral("dd/MM/yyyy"))
                        : dt.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    }
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("hh:mm:ss"));
    case QMetaType::Int:
        return plainDigits(*static_cast<const int*>(value.constData()), 0);
    case QMetaType::LongLong:
        return plainDigits(*static_cast<const qlonglong*>(value.constData()), 0);
    case QMetaType::QString:
        return *static_cast<const QString*>(value.constData());
    default:
        return value.toString();
    }
}

// dd/MM/yyyy[ hh:mm:ss] from ISO's text: the digits in their places, as shortDate writes them.
qsizetype ReportFormat::isoWallTime(std::string_view text, char16_t* out)
{
    if (text.size() < 10 || text[0] == '0')
        return 0;
    // Midnight to the millisecond prints the date alone.
    bool midnight = true;
    for (size_t i = 11; i < text.size() && midnight; ++i)
        midnight = text[i] < '1' || text[i] > '9';
    const char* in = text.data();
    out[0] = char16_t(in[8]);
    out[1] = char16_t(in[9]);
    out[2] = u'/';
    out[3] = char16_t(in[5]);
    out[4] = char16_t(in[6]);
    out[5] = u'/';
    for (int i = 0; i < 4; ++i)
        out[6 + i] = char16_t(in[i]);
    if (midnight)
        return 10;
    for (int i = 10; i < 19; ++i) // " hh:mm:ss" where it stands
        out[i] = char16_t(in[i]);
    return 19;
}

QString ReportFormat::masked(const QVariant& value, const QString& mask)
{
    if (mask.isEmpty())
        return plain(value);
    const std::optional<Money> number = toMoney(value);
    if (!number)
        return plain(value);
    return maskedMoney(*number, mask);
}

QString ReportFormat::maskedMoney(const Money& amount, const QString& mask)
{
    if (mask.isEmpty())
        return plainDigits(amount.raw(), 4);
    QString text(maskedMoneyRoom(mask), Qt::Uninitialized);
    text.truncate(maskedMoney(amount, mask, reinterpret_cast<char16_t*>(text.data())));
    return text;
}

qsizetype ReportFormat::maskedMoneyRoom(const QString& mask)
{
    // The mask's own characters, then digits: a whole part of 15 at most or as many as the mask's zeros, a
    // separator every three, the decimals the mask has, a sign and a comma.
    return 4 * mask.size() + 32;
}

qsizetype ReportFormat::maskedMoney(const Money& amount, const QString& mask, char16_t* out)
{
    static_assert(Money::Scale == 10000, "four decimals");
    const Money* number = &amount;

    // The number's part of the mask: the first run of 0 # , . holding a digit placeholder.
    int start = -1, end = -1;
    for (int i = 0; i < mask.size() && start < 0; ++i) {
        if (!isNumberChar(mask[i]))
            continue;
        int j = i;
        bool placeholder = false;
        while (j < mask.size() && isNumberChar(mask[j])) {
            placeholder = placeholder || mask[j] == u'0' || mask[j] == u'#';
            ++j;
        }
        if (placeholder) {
            start = i;
            end = j;
        }
        i = j - 1;
    }
    char16_t* to = out;
    if (start < 0) {
        putLiteral(to, mask);
        return to - out;
    }

    // Every amount of a listing goes through here: counted and written without temporary strings.
    bool group = false;
    int point = -1, minInt = 0, minDec = 0, maxDec = 0;
    for (int i = start; i < end; ++i) {
        const QChar c = mask[i];
        if (c == u',')
            group = true;
        else if (c == u'.' && point < 0)
            point = i;
        else if (c == u'0' || c == u'#') {
            if (point >= 0)
                ++maxDec;
            if (c == u'0')
                ++(point < 0 ? minInt : minDec);
        }
    }

    const Money rounded = number->rounded(std::min(maxDec, 4));
    const std::uint64_t raw = rounded.raw() < 0 ? std::uint64_t(-rounded.raw()) : std::uint64_t(rounded.raw());
    // The whole part's digits, then as many leading zeros as the mask asks; a lone 0 only when asked.
    char16_t whole[40];
    int n = 0;
    for (std::uint64_t w = raw / Money::Scale; w > 0; w /= 10)
        whole[n++] = char16_t(u'0' + w % 10);
    if (n == 0 && minInt > 0)
        whole[n++] = u'0';
    const int wholeDigits = std::max(n, minInt);
    // The decimals the mask shows: four at most from the value, zeros beyond, trailing zeros dropped
    // down to the mask's minimum.
    const std::uint64_t frac = raw % Money::Scale;
    constexpr std::uint64_t Place[4] = {1000, 100, 10, 1};
    const auto fracDigit = [&](int k) { return k < 4 ? char16_t(u'0' + frac / Place[k] % 10) : u'0'; };
    int fracDigits = maxDec;
    while (fracDigits > minDec && fracDigit(fracDigits - 1) == u'0')
        --fracDigits;

    putLiteral(to, QStringView(mask).left(start));
    if (rounded.raw() < 0)
        *to++ = u'-';
    for (int i = 0; i < wholeDigits; ++i) {
        if (group && i > 0 && (wholeDigits - i) % 3 == 0)
            *to++ = u'.';
        const int fromRight = wholeDigits - 1 - i;
        *to++ = fromRight < n ? whole[fromRight] : u'0';
    }
    if (fracDigits > 0) {
        *to++ = u',';
        for (int k = 0; k < fracDigits; ++k)
            *to++ = fracDigit(k);
    }
    putLiteral(to, QStringView(mask).mid(end));
    return to - out;
}

QString ReportFormat::currencyMask(int decimals)
{
    return decimals > 0 ? QStringLiteral(",#0.") + QString(decimals, u'0') + QStringLiteral(" €")
                        : QStringLiteral(",#0 €");
}
