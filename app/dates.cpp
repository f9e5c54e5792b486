/*
 * Turns typed day-month-year text into a QDate, and formats dates back as dd/MM/yyyy.
 */
#include "app/dates.h"

#include "app/clock.h"

#include <QRegularExpression>

std::optional<QDate> ParseShortDate(const QString& Text)
{
    static const QRegularExpression form(QStringLiteral(R"(^\s*(\d{1,2})[/\-.:](\d{1,2})(?:[/\-.:](\d{1,4}))?\s*$)"));
    const QRegularExpressionMatch m = form.match(Text);
    if (!m.hasMatch())
        return std::nullopt;
    int year = Clock::today().year();
    const QString y = m.captured(3);
    if (!y.isEmpty()) {
        year = y.toInt();
        // Only years of one or two digits are widened: 49 gives 2049 and 50 gives 1950, while 024
        // stays year 24.
        if (y.size() <= 2)
            year += year < 50 ? 2000 : 1900;
    }
    const QDate d(year, m.captured(2).toInt(), m.captured(1).toInt());
    if (!d.isValid())
        return std::nullopt;
    return d;
}

QString ShortDate(const QDate& Date)
{
    return Date.toString(QStringLiteral("dd/MM/yyyy"));
}
