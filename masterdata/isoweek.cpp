/*
 * Works out ISO weeks with QDate::weekNumber, which also reports the ISO year. It turns a year and
 * week into that week's Monday to Sunday span, or into a message when the week is out of range.
 */
#include "masterdata/isoweek.h"

namespace IsoWeeks {

IsoWeek of(const QDate& day)
{
    IsoWeek w;
    w.week = day.weekNumber(&w.year);
    return w;
}

int weeksIn(int isoYear)
{
    return QDate(isoYear, 12, 28).weekNumber();
}

std::optional<WeekPeriod> period(int isoYear, int week)
{
    if (week < 1 || week > weeksIn(isoYear))
        return std::nullopt;
    // 4 January is always in week 1.
    const QDate jan4(isoYear, 1, 4);
    // If 4 January is a Sunday (dayOfWeek 7), week 1's Monday falls 6 days earlier, in the
    // December of the year before.
    const QDate monday = jan4.addDays(1 - jan4.dayOfWeek() + 7 * (week - 1));
    return WeekPeriod{monday, monday.addDays(6)};
}

QString check(int isoYear, int week)
{
    if (week < 1)
        return QStringLiteral("Semana incorrecta!");
    const int last = weeksIn(isoYear);
    if (week > last)
        return QStringLiteral("A semana não pode ser superior a %1!").arg(last);
    return {};
}

} // namespace IsoWeeks
