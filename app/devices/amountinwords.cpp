/*
 * Writes a receipt amount in Portuguese words. AmountInWords splits the integer part into a
 * thousands group and a units group of three digits each, plus a two-digit cents group.
 * HundredsToWords names each three-digit group and TensToWords names the cents. groupValue checks
 * every group and throws std::invalid_argument on anything that is not digits. The word tables are
 * indexed directly by a digit or by a value below 20.
 */
#include "app/devices/amountinwords.h"

#include <array>
#include <stdexcept>

namespace {

// Index 0 is empty so that a zero part adds no word; indexes 10 to 19 hold the irregular teens.
const std::array<QString, 20> Units = {
    QString(),
    QStringLiteral("Um"),
    QStringLiteral("Dois"),
    QStringLiteral("Três"),
    QStringLiteral("Quatro"),
    QStringLiteral("Cinco"),
    QStringLiteral("Seis"),
    QStringLiteral("Sete"),
    QStringLiteral("Oito"),
    QStringLiteral("Nove"),
    QStringLiteral("Dez"),
    QStringLiteral("Onze"),
    QStringLiteral("Doze"),
    QStringLiteral("Treze"),
    QStringLiteral("Quatorze"),
    QStringLiteral("Quinze"),
    QStringLiteral("Dezasseis"),
    QStringLiteral("Dezassete"),
    QStringLiteral("Dezoito"),
    QStringLiteral("Dezanove"),
};
const std::array<QString, 10> Tens = {
    QString(),
    QStringLiteral("Dez"),
    QStringLiteral("Vinte"),
    QStringLiteral("Trinta"),
    QStringLiteral("Quarenta"),
    QStringLiteral("Cinquenta"),
    QStringLiteral("Sessenta"),
    QStringLiteral("Setenta"),
    QStringLiteral("Oitenta"),
    QStringLiteral("Noventa"),
};
const std::array<QString, 10> Hundreds = {
    QString(),
    QStringLiteral("Cento"),
    QStringLiteral("Duzentos"),
    QStringLiteral("Trezentos"),
    QStringLiteral("Quatrocentos"),
    QStringLiteral("Quinhentos"),
    QStringLiteral("Seiscentos"),
    QStringLiteral("Setecentos"),
    QStringLiteral("Oitocentos"),
    QStringLiteral("Novecentos"),
};

// A group of exactly `width` decimal digits; anything else (sign, blank, separator) is refused.
int groupValue(const QString& digits, qsizetype width)
{
    // A wrong width alone is enough to throw, even when every character is a digit: "12" for a
    // width of 3 is refused.
    bool ok = digits.size() == width;
    int n = 0;
    for (QChar c : digits) {
        if (c < u'0' || c > u'9') {
            ok = false;
            break;
        }
        n = n * 10 + (c.unicode() - u'0');
    }
    if (!ok)
        throw std::invalid_argument(QStringLiteral("\"%1\" não é um valor inteiro válido").arg(digits).toStdString());
    return n;
}

} // namespace

QString HundredsToWords(const QString& digits)
{
    const int n = groupValue(digits, 3);
    // Values 0 to 19 come straight from Units, so "000" gives empty and "015" gives "Quinze"; 100
    // alone is "Cem", while 101 to 199 use "Cento".
    if (n < 20)
        return Units[n];
    if (n == 100)
        return QStringLiteral("Cem");
    QString out = Hundreds[n / 100];
    const int t = n % 100;
    // A zero hundreds digit leaves out empty, so "021" gives "Vinte e Um" with no leading " e ",
    // whereas "121" gives "Cento e Vinte e Um".
    if (t > 19) {
        if (!out.isEmpty())
            out += QStringLiteral(" e ");
        out += Tens[t / 10];
        if (t % 10 != 0)
            out += QStringLiteral(" e ") + Units[t % 10];
    } else if (t > 0) {
        // Here out is never empty: n is at least 20, so with t of 19 or less there is always a
        // hundreds word, as in "105" giving "Cento e Cinco".
        out += QStringLiteral(" e ") + Units[t];
    }
    return out;
}

QString TensToWords(const QString& digits)
{
    const int n = groupValue(digits, 2);
    // "40" gives "Quarenta" with no join, and "45" gives "Quarenta e Cinco".
    if (n > 19)
        return n % 10 ? QString(Tens[n / 10] + QStringLiteral(" e ") + Units[n % 10]) : Tens[n / 10];
    return Units[n];
}

QString AmountInWords(const QString& amount)
{
    if (amount.size() < 3)
        throw std::invalid_argument(QStringLiteral("\"%1\" não é um valor válido").arg(amount).toStdString());
    const QString whole = amount.left(amount.size() - 3);
    // One million or more is outside what receipts state.
    if (whole.size() > 6)
        throw std::invalid_argument(QStringLiteral("\"%1\" excede o valor máximo").arg(amount).toStdString());
    // The last three characters are the separator and the cents, and the separator itself is never
    // checked. For "1250,00", whole is "1250", padded is "001250", A is "001" and B is "250", so
    // a=1 and b=250.
    const QString padded = whole.rightJustified(6, u'0');
    const QString A = padded.left(3), B = padded.right(3);
    const int a = groupValue(A, 3), b = groupValue(B, 3);
    const QString WA = HundredsToWords(A), WB = HundredsToWords(B);
    const QString C = amount.right(2);
    const int c = groupValue(C, 2);

    // "Mil Duzentos e Cinquenta" but "Mil e Cem", "Mil e Cinco": the join depends on the units part.
    const bool noJoin = b >= 101 && b % 100 != 0;
    // The branches continue the example: a=1, b=250 takes the a == 1 branch with noJoin, giving
    // "Mil Duzentos e Cinquenta Euros". "2250,00" gives "Dois Mil, Duzentos e Cinquenta Euros",
    // and "2100,00" gives "Dois Mil e Cem Euros".
    QString E;
    if (a == 0 && b == 0)
        E = QStringLiteral("Zero Euros");
    else if (a == 0 && b == 1)
        E = QStringLiteral("Um Euro");
    else if (a == 0)
        E = WB + QStringLiteral(" Euros");
    else if (b == 0)
        E = (a == 1 ? QStringLiteral("Mil") : WA + QStringLiteral(" Mil")) + QStringLiteral(" Euros");
    else if (a == 1)
        E = (noJoin ? QStringLiteral("Mil ") : QStringLiteral("Mil e ")) + WB + QStringLiteral(" Euros");
    else
        E = WA + (noJoin ? QStringLiteral(" Mil, ") : QStringLiteral(" Mil e ")) + WB + QStringLiteral(" Euros");

    if (c == 0)
        return E;
    const QString cents = c == 1 ? QStringLiteral("Um Cêntimo") : QString(TensToWords(C) + QStringLiteral(" Cêntimos"));
    // A whole part of zero returns only the cents, so "0,50" gives "Cinquenta Cêntimos" rather
    // than "Zero Euros e …"; "2100,05" gives "Dois Mil e Cem Euros e Cinco Cêntimos".
    if (a > 0 || b > 0)
        return E + QStringLiteral(" e ") + cents;
    return cents;
}
