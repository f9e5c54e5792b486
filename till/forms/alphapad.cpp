#include "till/forms/alphapad.h"

#include "till/sale.h"
#include "till/touchentry.h"

Talphapad::Talphapad(QWidget* parent) : TouchPad(parent, false)
{
    sale().AlphapadUpperCase = false;
}

QChar Talphapad::typed(QChar c) const
{
    return PadKeys::typedChar(c, sale().AlphapadUpperCase);
}
