#pragma once

#include "app/dates.h"

#include <QDate>
#include <QString>

#include <optional>

// What the back-office edit boxes accept when the focus leaves them.

// A typed date rewritten in the short format; nothing when it is not a date or its year was left out (the
// editors want the year typed). Dates are read by the program's one rule, ParseShortDate.
std::optional<QString> NormalisedDate(const QString& text);
// A typed amount rewritten in its shortest form ("2,50" -> "2,5", "3,0" -> "3"); nothing when it is not one.
std::optional<QString> ShortestAmount(const QString& text);
// A typed whole number rewritten without leading zeros ("007" -> "7"); nothing when it is not one.
std::optional<QString> WholeNumber(const QString& text);

// Where a check failed: the message and the control (by object name) that takes the focus, and the page
// of a paged editor that is brought forward (-1: none).
struct CheckFailure
{
    QString message;
    QString field;
    int page = -1;
    bool operator==(const CheckFailure&) const = default;
};
