/*
 * Normalises text typed into back-office edit boxes: dates must carry a year and are rewritten in
 * the short format, amounts are reparsed without trailing decimal zeros, and whole numbers are
 * reparsed. Each returns nothing when the text does not convert.
 */
#include "masterdata/fieldrules.h"

#include "app/money.h"

#include <QRegularExpression>

std::optional<QString> NormalisedDate(const QString& text)
{
    // Day and month take one or two digits, the separators / . : - are allowed, and the year has
    // two or four digits. "1/2" fails here.
    static const QRegularExpression withYear(QStringLiteral("^\\s*\\d{1,2}[/.:-]\\d{1,2}[/.:-](\\d{2}|\\d{4})\\s*$"));
    if (!withYear.match(text).hasMatch())
        return std::nullopt;
    const std::optional<QDate> d = ParseShortDate(text);
    if (!d)
        return std::nullopt;
    return ShortDate(*d);
}

std::optional<QString> ShortestAmount(const QString& text)
{
    // With a decimal comma present, dots can only be thousand separators.
    QString t = text.trimmed();
    // Example: "1.234,5" becomes "1234,5". Without a comma the dots are kept for Money::parse to
    // judge.
    if (t.contains(u','))
        t.remove(u'.');
    const std::optional<Money> m = Money::parse(t);
    if (!m)
        return std::nullopt;
    QString s = m->toPlain(4);
    // Unlike amountText no minimum is kept: "2,5000" becomes "2,5".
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
