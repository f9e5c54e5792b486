#pragma once

#include "app/money.h"

#include <QString>

// An amount as the general number format writes it: no trailing zeros, decimal comma ("1,5", "2").
QString GeneralNumber(Money m);
// An amount for the customer display: two decimals, decimal comma and " Eur", right-aligned in width.
QString DisplayAmount(Money m, int width = 13);
