#include "app/amounttext.h"

#include "app/text.h"

QString GeneralNumber(Money m)
{
    QString t = m.toPlain(4);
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
