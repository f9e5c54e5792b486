#pragma once

#include "app/money.h"

#include <QString>

// An amount as the general number format writes it: no trailing zeros, decimal comma ("1,5", "2").
QString GeneralNumber(Money m);
// An amount for the customer display: two decimals, decimal comma and " Eur", right-aligned in width.
QString DisplayAmount(Money m, int width = 13);

// An amount on the dialogs' LED labels: two decimals, "." as decimal point, right-aligned to nine.
QString LedAmount(Money m);
// The same, or nine hyphens when the amount is negative (a change or a missing amount not yet reached).
QString LedAmountOrDashes(Money m);
