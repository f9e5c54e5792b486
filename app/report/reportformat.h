#pragma once

#include "app/money.h"
#include "app/variantpeek.h"

#include <QString>
#include <QVariant>

#include <optional>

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

// The currency mask with the given decimals: ",#0.00 €".
QString currencyMask(int decimals = 2);

// A value read as a number: Money, integers, doubles and numeric text. Empty when it is none.
std::optional<Money> toMoney(const QVariant& value);

} // namespace ReportFormat
