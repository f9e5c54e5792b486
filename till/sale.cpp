/*
 * Holds the single sale shared by the till and routes its print flag to settings().PrintEnabled.
 */
#include "till/sale.h"

#include "app/settings.h"

TillSale& sale()
{
    static TillSale s;
    return s;
}

TillSale::PrintFlag& TillSale::PrintFlag::operator=(bool on)
{
    settings().PrintEnabled = on;
    return *this;
}

TillSale::PrintFlag::operator bool() const
{
    return settings().PrintEnabled;
}
