/*
 * Computes sale-line amounts in __int128 from raw fixed-point values, multiplying first and
 * calling roundHalfEven only once, at the end. A product of n raw factors carries n-1 extra Scale
 * factors, which are divided out in that single rounding together with any percent denominators.
 */
#include "till/lineformulas.h"

Money productOf(std::initializer_list<Money> factors)
{
    __int128 num = 1;
    __int128 den = 1;
    bool first = true;
    for (Money f : factors) {
        num *= f.raw();
        if (!first)
            den *= Money::Scale;
        first = false;
    }
    // With no factors the answer is 1; a single factor comes back unchanged, since den stays 1.
    if (first)
        return Money::fromUnits(1);
    return Money::fromRaw(roundHalfEven(num, den));
}

Money remainderFactor(Money percent)
{
    // Example: percent 12,5 gives (100 - 12,5) / 100 = 0,875.
    return Money::fromRaw(roundHalfEven(__int128(Money::fromUnits(100).raw() - percent.raw()), 100));
}

Money lineValue(Money qtd, Money preco, Money desconto, Money dcomercial)
{
    // Each discount factor is exact (a percent with four decimals over 100 has at most six), so the
    // product is taken over the raw percentages and divided once.
    const __int128 hundred = Money::fromUnits(100).raw();
    __int128 num = __int128(qtd.raw()) * preco.raw();
    num *= hundred - desconto.raw();
    num *= hundred - dcomercial.raw();
    const __int128 den = __int128(Money::Scale) * hundred * hundred;
    return Money::fromRaw(roundHalfEven(num, den));
}

Money promotionFactor(int promocao, const QDate& start, const QDate& end, Money percent, QDate workDate)
{
    if (promocao != 1 || !start.isValid() || !end.isValid() || !workDate.isValid())
        return Money::fromUnits(1);
    if (start <= workDate && workDate <= end)
        return remainderFactor(percent);
    return Money::fromUnits(1);
}

qint64 articleIncrement(Money qtd)
{
    // A fractional quantity such as 1,5 counts as one article; a whole -3 counts as -3.
    if (qtd.raw() % Money::Scale != 0)
        return 1;
    return qtd.units();
}

bool withinSaleLimit(Money qtd, Money preco, Money total, Money replaced)
{
    const __int128 gross = __int128(qtd.raw()) * preco.raw();
    const __int128 limit = __int128(MaxSaleAmount.raw()) * Money::Scale;
    if (gross > limit || gross < -limit)
        return false;
    // gross / Scale truncates toward zero instead of rounding.
    const __int128 after = __int128(total.raw()) - replaced.raw() + gross / Money::Scale;
    return after <= MaxSaleAmount.raw() && after >= -MaxSaleAmount.raw();
}
