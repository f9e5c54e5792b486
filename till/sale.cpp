#include "till/sale.h"

TillSale& sale()
{
    static TillSale s;
    return s;
}
