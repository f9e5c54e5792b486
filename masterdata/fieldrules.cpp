#include "masterdata/fieldrules.h"

#include "app/money.h"

#include <QRegularExpression>

std::optional<QDate> ParseShortDate(const QString& text)
{
    static const QRegularExpression re(QStringLiteral("^\\s*(\\d{1,2})[/.-](\\d{1,2})[/.-](\\d{2}|\\d{4})\\s*$"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    int year = m.captured(3).toInt();
    if (m.captured(3).size() == 2)
        year += year < 50 ? 2000 : 1900; // the regional two-digit year window
    const QDate d(year, m.captured(2).toInt(), m.captured(1).toInt());
    if (!d.isValid())
        return std::nullopt;
    return d;
}

QString ShortDate(const QDate& d)
{
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

std::optional<QString> NormalisedDate(const QString& text)
{
    const std::optional<QDate> d = ParseShortDate(text);
    if (!d)
        return std::nullopt;
    return ShortDate(*d);
}

std::optional<QString> ShortestAmount(const QString& text)
{
    // With a decimal comma present, dots can only be thousand separators.
    QString t = text.trimmed();
    if (t.contains(u','))
        t.remove(u'.');
    const std::optional<Money> m = Money::parse(t);
    if (!m)
        return std::nullopt;
    QString s = m->toPlain(4);
    while (s.endsWith(u'0'))
        s.chop(1);
    if (s.endsWith(u','))
        s.chop(1);
    return s;
}

std::optional<QString> WholeNumber(const QString& text)
{
    bool ok = false;
    const qlonglong n = text.trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return QString::number(n);
}
