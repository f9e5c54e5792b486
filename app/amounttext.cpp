/*
 * Formats Money as text for the general number format, the customer display and the nine-wide LED
 * labels.
 */
#include "app/amounttext.h"

#include "app/text.h"

QString GeneralNumber(Money m)
{
    QString t = m.toPlain(4);
    // Zeros are stripped only after a separator, so a whole amount such as "100" keeps its own
    // zeros.
    if (t.contains(DecimalSeparator())) {
        while (t.endsWith(u'0'))
            t.chop(1);
        if (t.endsWith(DecimalSeparator()))
            t.chop(1);
    }
    return t;
}

QString DisplayAmount(Money m, int width)
{
    return PadLeft(m.toPlain(2) + QStringLiteral(" Eur"), width);
}

QString LedAmount(Money m)
{
    // Right-aligned to nine, never cut: a larger amount is shown whole.
    const QString text = m.toDot(2);
    return text.size() >= 9 ? text : PadLeft(text, 9);
}

QString LedAmountOrDashes(Money m)
{
    return m < Money() ? QStringLiteral("---------") : LedAmount(m);
}
