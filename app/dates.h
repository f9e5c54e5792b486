#pragma once

#include <QDate>
#include <QString>

#include <optional>

// A date typed in a date field: day, month and year separated by "/", "-", "." or ":"; a year of one or two
// digits is of this century (below 50) or the last; no year is the current one. Impossible dates are refused.
std::optional<QDate> ParseShortDate(const QString& Text);
// The short date format of the regional settings: "01/02/2024".
QString ShortDate(const QDate& Date);
