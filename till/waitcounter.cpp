/*
 * Steps the three-digit counter text forward and back, wrapping at both ends.
 */
#include "till/waitcounter.h"

namespace {

QString threeDigits(int n)
{
    return QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'));
}

} // namespace

QString WaitCounter::Next(const QString& current)
{
    const int n = current.toInt();
    // Text that fails to parse reads as 0 and gives "001"; "999" or anything out of range restarts
    // at "000".
    return threeDigits(n >= 999 || n < 0 ? 0 : n + 1);
}

QString WaitCounter::Previous(const QString& current)
{
    const int n = current.toInt();
    return threeDigits(n <= 0 || n > 999 ? 999 : n - 1);
}
