#pragma once

#include "app/money.h"

#include <QString>

#include <array>
#include <cstdint>

// Entry rules of the till's touch keypads, kept apart from the windows so they can be tested alone.
// Every display writes numbers with "." as decimal point; a digit is refused once the display holds
// as many characters as it has room for.

// Amount in the general format: no fixed decimals, trailing zeros dropped, "." as decimal point.
QString GeneralText(Money value);

// A keypad whose value is a whole count of its smallest step (hundredths, the price's last decimal,
// whole numbers). Until the first key the display shows the caller's value.
class StepEntry
{
public:
    // decimals: digits after the point (0..4); limit: characters the display holds.
    StepEntry(int decimals, int limit);

    // Shows the caller's value, with fixed decimals or in the general format.
    void start(Money shown, bool general = false);
    // Starts at zero already typed (the display shows the count from the beginning).
    void startAtZero();

    // Each returns false when the key was refused (display full).
    bool digit(int d);
    // ",00" / ".00": two zeros at once, or none when both do not fit.
    bool zeros();
    void back();
    void clear();

    bool typed() const { return m_typed; }
    // The display's text, before right-alignment.
    QString text() const;
    // The value the display shows (the caller's value, rounded as shown, until the first key).
    Money value() const;
    std::int64_t count() const { return m_count; }

private:
    QString countText(std::int64_t count) const;

    int m_decimals;
    int m_limit;
    std::int64_t m_count = 0;
    bool m_typed = false;
    Money m_shown;
    bool m_general = false;
};

// The first-quantity keypad: a typed decimal text, starting "0", with a decimal-point key.
class QuantityEntry
{
public:
    static constexpr int Limit = 9;

    void start(Money shown);
    bool digit(int d);
    bool point();
    void back();
    void clear();

    bool typed() const { return m_typed; }
    QString text() const;
    Money value() const;

private:
    QString m_text = QStringLiteral("0");
    bool m_typed = false;
    Money m_shown;
};

// The total-change keypad: a string of at most nine digits read as hundredths.
class TotalEntry
{
public:
    static constexpr int Limit = 9;

    // Starts from the whole hundredths of the amount (truncated).
    void start(Money amount);
    bool digit(int d);
    // ".00": appends two zeros when they still fit in nine digits.
    bool zeros();
    // "DEL": drops the last digit.
    void del();
    void clear();

    QString text() const;
    Money value() const;

private:
    std::int64_t m_hundredths = 0;
};

// Final price after a line discount, rounded once to the money's four decimals.
Money PriceAfterDiscount(Money price, Money percent);

// The till's touch keyboards: five layers of five rows of twelve keys (A1..E12).
namespace PadKeys {
constexpr int Layers = 5;
constexpr int Rows = 5;
constexpr int Columns = 12;
// Layer 1..5, row 0..4 (A..E), column 1..12; a blank marks an inactive key.
QChar caption(int layer, int row, int column);
// A character typed on a physical keyboard: a to z become capitals in upper-case mode.
QChar typedChar(QChar c, bool upperCase);
} // namespace PadKeys

// Registration plate typed for a cash sale: "MM-MM-MM".
bool IsPlateFormat(const QString& plate);

// Colour and size buttons come eight to a page.
struct ButtonPage
{
    int skip = 0; // rows before the page
    bool canUp = false;
    bool canDown = false;
};
ButtonPage PageOfButtons(int rows, int page, int perPage = 8);
