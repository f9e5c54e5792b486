#pragma once

#include <QDate>
#include <QString>

#include <optional>

// What the back-office edit boxes accept when the focus leaves them.

// A day typed as dd/MM/yyyy (also d/M/yy, and with "-" or "."); nothing when it is not a date.
std::optional<QDate> ParseShortDate(const QString& text);
// The short date format, "dd/MM/yyyy".
QString ShortDate(const QDate& d);
// A typed date rewritten in the short format; nothing when it is not a date.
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
