/*
 * Stateless text helpers shared by the program. The separators are fixed characters, and the
 * conversion and key filters build on them. The padding helpers work in characters, and accent
 * folding maps one character to one, so lengths are kept. Key filters return the character to
 * keep, a replacement separator, or the null character to cancel the key.
 */
#include "app/text.h"

QChar DecimalSeparator()
{
    return u',';
}

QChar ThousandSeparator()
{
    return u'.';
}

QChar DateSeparator()
{
    return u'/';
}

QString PadRight(const QString& Text, int Width)
{
    // A zero or negative width gives an empty string.
    if (Width <= 0)
        return QString();
    // PadRight("abc", 5) gives "abc  "; PadRight("abcdef", 4) gives "abcd".
    if (Text.size() >= Width)
        return Text.left(Width);
    return Text + QString(Width - Text.size(), u' ');
}

QString PadLeft(const QString& Text, int Width)
{
    if (Width <= 0)
        return QString();
    // Too long a text keeps its first characters: PadLeft("abcdef", 4) gives "abcd", not "cdef".
    if (Text.size() >= Width)
        return Text.left(Width);
    return QString(Width - Text.size(), u' ') + Text;
}

QString TwoDigits(int N)
{
    // 7 gives "07"; 10 gives "10".
    return N > 9 ? QString::number(N) : QStringLiteral("0") + QString::number(N);
}

static QChar foldOne(QChar c)
{
    const char16_t u = c.unicode();
    // Only the accented Latin-1 letters are folded; every other character, including those inside
    // this range that no case below matches, is returned as it is.
    if (u < 0xC0 || u > 0xFC)
        return c;
    if (u <= 0xC4)
        return u'A';
    if (u == 0xC7)
        return u'C';
    if (u >= 0xC8 && u <= 0xCB)
        return u'E';
    if (u >= 0xCC && u <= 0xCF)
        return u'I';
    if (u == 0xD1)
        return u'N';
    if (u >= 0xD2 && u <= 0xD6)
        return u'O';
    if (u >= 0xD9 && u <= 0xDC)
        return u'U';
    if (u >= 0xE0 && u <= 0xE4)
        return u'a';
    if (u == 0xE7)
        return u'c';
    if (u >= 0xE8 && u <= 0xEB)
        return u'e';
    if (u >= 0xEC && u <= 0xEF)
        return u'i';
    if (u == 0xF1)
        return u'n';
    if (u >= 0xF2 && u <= 0xF6)
        return u'o';
    // The upper bound checked at the top limits this case to 0xF9–0xFC.
    if (u >= 0xF9)
        return u'u';
    return c;
}

QString FoldAccents(const QString& Text)
{
    QString out = Text;
    for (QChar& c : out)
        c = foldOne(c);
    return out;
}

bool ContainsIgnoreAccents(const QString& Pattern, const QString& Text)
{
    // Both sides are folded and upper-cased, so "acao" is found in "AÇÃO".
    return FoldAccents(Text).toUpper().contains(FoldAccents(Pattern).toUpper());
}

static QString replaceFirst(const QString& Text, QChar from, QChar to)
{
    QString out = Text;
    // Only the first occurrence changes: "3,50" becomes "3.50".
    const qsizetype i = out.indexOf(from);
    if (i >= 0)
        out[i] = to;
    return out;
}

QString DecimalToDot(const QString& Text)
{
    return replaceFirst(Text, DecimalSeparator(), u'.');
}

QString DotToDecimal(const QString& Text)
{
    return replaceFirst(Text, u'.', DecimalSeparator());
}

static bool passesAlways(QChar Key)
{
    // Every key filter lets these through unchanged.
    return (Key >= u'0' && Key <= u'9') || Key == KeyBackspace || Key == KeyEnter;
}

QChar FilterDigitKey(QChar Key)
{
    return passesAlways(Key) ? Key : QChar();
}

QChar FilterDecimalKey(QChar Key)
{
    if (passesAlways(Key))
        return Key;
    // Either key becomes the decimal separator, so "1.5" typed reads "1,5".
    if (Key == u',' || Key == u'.')
        return DecimalSeparator();
    return QChar();
}

QChar FilterDateKey(QChar Key)
{
    if (passesAlways(Key))
        return Key;
    if (Key == u'-' || Key == u'.' || Key == u'/' || Key == u':')
        return DateSeparator();
    return QChar();
}

QChar DateOnlyKey(QChar Key)
{
    // Refuses ":" before FilterDateKey would turn it into "/".
    return Key == u':' ? QChar() : FilterDateKey(Key);
}
