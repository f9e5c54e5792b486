#pragma once

#include "app/money.h"

#include <QDate>

#include <initializer_list>

// The money formulas of a sale line. Each multiplies in full precision and rounds once, at the end.

// Product of the factors, rounded once to four decimals, ties to even.
Money productOf(std::initializer_list<Money> factors);

// (100 - percent) / 100, the factor a discount leaves.
Money remainderFactor(Money percent);

// qtd x preco x (100 - desconto)/100 x (100 - dcomercial)/100, rounded once.
Money lineValue(Money qtd, Money preco, Money desconto, Money dcomercial);

// Promotion factor of a product on the working day: (100 - percent)/100 kept to four decimals while the
// promotion is on (promocao = 1) and start <= working day <= end, both days included; 1 otherwise.
Money promotionFactor(int promocao, const QDate& start, const QDate& end, Money percent, QDate workDate);

// What a line adds to the article count: its quantity when whole (also when negative), 1 otherwise.
qint64 articleIncrement(Money qtd);

// The largest sale total the till takes, 99 999 999 999 999,99: sums of lines never overflow an amount and
// the database's money columns always hold them.
inline constexpr Money MaxSaleAmount = Money::fromRaw(999'999'999'999'999'900);

// Whether a line of qtd x preco, replacing a line worth `replaced` in a sale of `total`, keeps the line
// and the sale within MaxSaleAmount.
bool withinSaleLimit(Money qtd, Money preco, Money total, Money replaced);
