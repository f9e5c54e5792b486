#include "app/report/reportformat.h"

#include <QDate>
#include <QDateTime>

namespace {

bool isNumberChar(QChar c)
{
    return c == u'0' || c == u'#' || c == u',' || c == u'.';
}

// Integer part and the given number of decimal digits of |m|, m already rounded to them.
void digits(Money m, int decimals, QString& whole, QString& fraction)
{
    std::int64_t raw = m.raw() < 0 ? -m.raw() : m.raw();
    whole = QString::number(raw / Money::Scale);
    QString frac = QString::number(raw % Money::Scale).rightJustified(4, u'0');
    fraction = decimals <= 4 ? frac.left(decimals) : frac + QString(decimals - 4, u'0');
}

QString grouped(const QString& whole)
{
    QString out;
    const int n = int(whole.size());
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += u'.';
        out += whole[i];
    }
    return out;
}

// Literal text of a mask piece: quotes are dropped, their content kept.
QString literal(const QString& s)
{
    QString out;
    for (QChar c : s)
        if (c != u'\'' && c != u'"')
            out += c;
    return out;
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
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        if (dt.time() == QTime(0, 0))
            return dt.date().toString(QStringLiteral("dd/MM/yyyy"));
        return dt.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    }
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("hh:mm:ss"));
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
    if (start < 0)
        return literal(mask);

    const QString section = mask.mid(start, end - start);
    const bool group = section.contains(u',');
    const int point = int(section.indexOf(u'.'));
    const QString intPart = point < 0 ? section : section.left(point);
    const QString decPart = point < 0 ? QString() : section.mid(point + 1);
    const int minInt = int(intPart.count(u'0'));
    const int minDec = int(decPart.count(u'0'));
    const int maxDec = int(decPart.count(u'0') + decPart.count(u'#'));

    const Money rounded = number->rounded(std::min(maxDec, 4));
    QString whole, fraction;
    digits(rounded, maxDec, whole, fraction);
    while (fraction.size() > minDec && fraction.endsWith(u'0'))
        fraction.chop(1);
    if (whole == QLatin1String("0") && minInt == 0)
        whole.clear();
    whole = whole.rightJustified(minInt, u'0');
    if (group)
        whole = grouped(whole);
    QString text = whole;
    if (!fraction.isEmpty())
        text += u',' + fraction;
    if (rounded.raw() < 0)
        text.prepend(u'-');
    return literal(mask.left(start)) + text + literal(mask.mid(end));
}

QString ReportFormat::currencyMask(int decimals)
{
    return decimals > 0 ? QStringLiteral(",#0.") + QString(decimals, u'0') + QStringLiteral(" €")
                        : QStringLiteral(",#0 €");
}
