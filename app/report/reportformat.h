#pragma once

#include "app/money.h"
#include "app/variantpeek.h"

#include <QString>
#include <QVariant>

#include <optional>
#include <string_view>

// How report values become text, in the Portuguese locale.
namespace ReportFormat {

// A value without a mask: numbers plainly with a decimal comma ("12,3", "10"), dates as
// dd/MM/yyyy, moments as dd/MM/yyyy hh:mm:ss (the date alone at midnight).
QString plain(const QVariant& value);

// A number through a mask: digits "0" (always shown) and "#" (shown when significant), "." marks
// the decimals, a "," anywhere in the number asks for thousands grouping; any other text around
// the number is printed as it stands (",#0.00 €" -> "1.234,56 €", "#0 Produto(s)" -> "7 Produto(s)").
// Rounds once, ties to even. A value that is not a number is shown plain.
QString masked(const QVariant& value, const QString& mask);

// What masked() gives for an amount, made without a QVariant.
QString maskedMoney(const Money& amount, const QString& mask);
// The same through a mask that is not empty, written at `out`, which has room for maskedMoneyRoom(mask) characters:
// how many.
qsizetype maskedMoney(const Money& amount, const QString& mask, char16_t* out);
qsizetype maskedMoneyRoom(const QString& mask);
// What masked() gives for a date or a moment, written at `out` (room for 19 characters) from ISO's text of a valid
// date ("YYYY-MM-DD") or of a valid moment's wall time ("YYYY-MM-DD HH:MM:SS", up to three decimals), of a year from
// 1000: how many characters, none for a text Qt writes (years before 1000).
qsizetype isoWallTime(std::string_view text, char16_t* out);

// The currency mask with the given decimals: ",#0.00 €".
QString currencyMask(int decimals = 2);

// A value read as a number: Money, integers, doubles and numeric text. Empty when it is none.
std::optional<Money> toMoney(const QVariant& value);

} // namespace ReportFormat
