#pragma once

#include <QChar>
#include <QString>

// Small text, number and key routines shared by every part of the program. They keep no state.
// Positions and lengths are in characters.

// Regional settings of the workstation: always Portuguese (Portugal).
QChar DecimalSeparator();  // ','
QChar ThousandSeparator(); // '.'
QChar DateSeparator();     // '/'

// Text cut to Width characters, or padded with blanks on the right up to Width.
QString PadRight(const QString& Text, int Width);
// Text cut to its first Width characters, or right-aligned with blanks in front up to Width.
QString PadLeft(const QString& Text, int Width);
// N with a leading "0" when it is 9 or less.
QString TwoDigits(int N);
// Accented Latin letters replaced by their plain letter; every other character kept; same length.
QString FoldAccents(const QString& Text);
// Whether Pattern occurs in Text, ignoring case and accents. An empty Pattern is in every Text.
bool ContainsIgnoreAccents(const QString& Pattern, const QString& Text);
// The first decimal separator turned into ".".
QString DecimalToDot(const QString& Text);
// The first "." turned into the decimal separator.
QString DotToDecimal(const QString& Text);

// Key filters for the key-press handlers of edit boxes: the null character cancels the key.
inline constexpr QChar KeyBackspace = QChar(8);
inline constexpr QChar KeyEnter = QChar(13);
// Digits, backspace and Enter.
QChar FilterDigitKey(QChar Key);
// Digits, backspace and Enter; "," and "." become the decimal separator.
QChar FilterDecimalKey(QChar Key);
// Digits, backspace and Enter; "-", ".", "/" and ":" become the date separator.
QChar FilterDateKey(QChar Key);
// As FilterDateKey, but ":" is refused.
QChar DateOnlyKey(QChar Key);
