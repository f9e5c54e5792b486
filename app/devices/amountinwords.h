#pragma once

#include <QString>

// Amounts in Portuguese words, as receipts state the amount received.

// "000" to "999" in words; "000" gives the empty text.
QString HundredsToWords(const QString& digits);
// "00" to "99" in words.
QString TensToWords(const QString& digits);
// An amount of at most 999999,99 written with two decimals after any one-character separator and no
// thousands separators or sign, e.g. "121,50" -> "Cento e Vinte e Um Euros e Cinquenta Cêntimos".
// Throws std::invalid_argument when a digit group is not a number or the amount has more than six
// integer digits.
QString AmountInWords(const QString& amount);
