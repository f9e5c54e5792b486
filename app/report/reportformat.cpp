#include "app/report/reportformat.h"

#include <QDate>
#include <QDateTime>

namespace {

bool isNumberChar(QChar c)
{
    return c == u'0' || c == u'#' || c == u',' || c == u'.';
}

// Literal text of a mask piece: quotes are dropped, their content kept.
void appendLiteral(QString& out, QStringView s)
{
    for (QChar c : s)
        if (c != u'\'' && c != u'"')
            out += c;
}

// dd/MM/yyyy, and " hh:mm:ss" after it for a time, written digit by digit: a listing prints a date on each
// of thousands of lines. Years of other than four digits go through Qt's own formatting.
void appendNumber(QString& out, int value, int digits)
{
    char16_t d[4];
    for (int i = digits - 1; i >= 0; --i, value /= 10)
        d[i] = char16_t(u'0' + value % 10);
    out.append(reinterpret_cast<const QChar*>(d), digits);
}

QString shortDate(QDate date, const QTime* time)
{
    QString out;
    out.reserve(time ? 19 : 10);
    appendNumber(out, date.day(), 2);
    out += u'/';
    appendNumber(out, date.month(), 2);
    out += u'/';
    appendNumber(out, date.year(), 4);
    if (time) {
        out += u' ';
        appendNumber(out, time->hour(), 2);
        out += u':';
        appendNumber(out, time->minute(), 2);
        out += u':';
        appendNumber(out, time->second(), 2);
    }
    return out;
}

bool fourDigitYear(QDate date)
{
    return date.isValid() && date.year() >= 1000 && date.year() <= 9999;
}

} // namespace

std::optional<Money> ReportFormat::toMoney(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    if (value.userType() == qMetaTypeId<Money>())
        return value.value<Money>();
    switch (value.metaType().id()) {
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
        return Money::parse(QStringView(value.toString()).trimmed());
    default:
        return std::nullopt;
    }
}

QString ReportFormat::plain(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return {};
    if (value.userType() == qMetaTypeId<Money>() || value.metaType().id() == QMetaType::Double ||
        value.metaType().id() == QMetaType::Float) {
        QString t = toMoney(value)->toPlain(4);
        while (t.endsWith(u'0'))
            t.chop(1);
        if (t.endsWith(u','))
            t.chop(1);
        return t == QLatin1String("-0") ? QStringLiteral("0") : t;
    }
    switch (value.metaType().id()) {
    case QMetaType::QDate: {
        const QDate date = value.toDate();
        return fourDigitYear(date) ? shortDate(date, nullptr) : date.toString(QStringLiteral("dd/MM/yyyy"));
    }
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        const QDate date = dt.date();
        const QTime time = dt.time();
        if (time == QTime(0, 0))
            return fourDigitYear(date) ? shortDate(date, nullptr) : date.toString(QStringLiteral("dd/MM/yyyy"));
        return fourDigitYear(date) && time.isValid() ? shortDate(date, &time)
                                                     : dt.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    }
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("hh:mm:ss"));
    case QMetaType::Int:
        return QString::number(*static_cast<const int*>(value.constData()));
    case QMetaType::LongLong:
        return QString::number(*static_cast<const qlonglong*>(value.constData()));
    case QMetaType::QString:
        return *static_cast<const QString*>(value.constData());
    default:
        return value.toString();
    }
}

QString ReportFormat::masked(const QVariant& value, const QString& mask)
{
    if (mask.isEmpty())
        return plain(value);
    const std::optional<Money> number = toMoney(value);
    if (!number)
        return plain(value);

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
    if (start < 0) {
        QString text;
        appendLiteral(text, mask);
        return text;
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

    QString text;
    text.reserve(mask.size() + wholeDigits + wholeDigits / 3 + fracDigits + 2);
    appendLiteral(text, QStringView(mask).left(start));
    if (rounded.raw() < 0)
        text += u'-';
    for (int i = 0; i < wholeDigits; ++i) {
        if (group && i > 0 && (wholeDigits - i) % 3 == 0)
            text += u'.';
        const int fromRight = wholeDigits - 1 - i;
        text += fromRight < n ? QChar(whole[fromRight]) : QChar(u'0');
    }
    if (fracDigits > 0) {
        text += u',';
        for (int k = 0; k < fracDigits; ++k)
            text += QChar(fracDigit(k));
    }
    appendLiteral(text, QStringView(mask).mid(end));
    return text;
}

QString ReportFormat::currencyMask(int decimals)
{
    return decimals > 0 ? QStringLiteral(",#0.") + QString(decimals, u'0') + QStringLiteral(" €")
                        : QStringLiteral(",#0 €");
}
