#pragma once

#include <QDate>
#include <QString>

#include <optional>

// Return weeks are ISO 8601 weeks (Monday to Sunday; week 1 holds the year's first Thursday), always
// together with the ISO year they belong to: 29/12/2014 is in week 1 of 2015, 01/01/2016 in week 53 of 2015.
struct IsoWeek
{
    int year = 0;
    int week = 0;
    bool operator==(const IsoWeek&) const = default;
};

struct WeekPeriod
{
    QDate monday;
    QDate sunday;
    bool operator==(const WeekPeriod&) const = default;
};

namespace IsoWeeks {
// The week of a day, with its ISO year.
IsoWeek of(const QDate& day);
// 53 for a year whose 28 December falls in week 53, else 52.
int weeksIn(int isoYear);
// Monday and Sunday of the week; nothing when the year has no such week.
std::optional<WeekPeriod> period(int isoYear, int week);
// The message for a week the year has not ("A semana não pode ser superior a 52!"); empty when it is valid.
QString check(int isoYear, int week);
} // namespace IsoWeeks
