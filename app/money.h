#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>

#include <compare>
#include <cstdint>
#include <optional>

// Fixed-point amount with four decimals, the precision of the database's money columns.
// Quantities, percentages and prices share it. Each formula rounds once, at the end, ties to even.
class Money
{
public:
    static constexpr std::int64_t Scale = 10000;

    constexpr Money() = default;
    static constexpr Money fromRaw(std::int64_t raw) { return Money(raw); }
    static constexpr Money fromUnits(std::int64_t units) { return Money(units * Scale); }
    // Cents as typed on the till's money keypad.
    static constexpr Money fromCents(std::int64_t cents) { return Money(cents * 100); }
    // num / den in units, rounded once to four decimals, ties to even.
    static Money fromRatio(__int128 num, __int128 den);
    static Money fromDouble(double v);

    // Exact decimal text: optional sign, digits, one decimal separator ('.' or ','), digits.
    // Thousands separators are not accepted. More than four decimals round ties to even.
    static std::optional<Money> parse(QStringView text);
    // Value of a NUMERIC column read with QSql::HighPrecision (a string), or of a number.
    static Money fromSql(const QVariant& v);

    constexpr std::int64_t raw() const { return m_raw; }
    double toDouble() const { return double(m_raw) / Scale; }
    bool isZero() const { return m_raw == 0; }

    // Rounded to the given number of decimals (0..4), ties to even.
    Money rounded(int decimals) const;
    // Whole units, truncated towards zero.
    std::int64_t units() const { return m_raw / Scale; }

    // Text for SQL binding: "-1234.5000".
    QString toSql() const;
    QVariant toVariant() const { return QVariant(toSql()); }
    // "1234.56" with '.' and no grouping (receipts, touch labels).
    QString toDot(int decimals = 2) const;
    // "1234,56" with the Portuguese decimal comma, no grouping (edit boxes, settings).
    QString toPlain(int decimals = 2) const;
    // "1.234,56" Portuguese grouping.
    QString format(int decimals = 2) const;
    // "1.234,56 €" as screens and A4 reports show amounts.
    QString formatEuro(int decimals = 2) const;

    constexpr Money operator-() const { return Money(-m_raw); }
    constexpr Money operator+(Money o) const { return Money(m_raw + o.m_raw); }
    constexpr Money operator-(Money o) const { return Money(m_raw - o.m_raw); }
    Money& operator+=(Money o) { m_raw += o.m_raw; return *this; }
    Money& operator-=(Money o) { m_raw -= o.m_raw; return *this; }
    constexpr auto operator<=>(const Money&) const = default;

    // a * b, rounded once.
    static Money mul(Money a, Money b);
    // a * b / c, rounded once; c must not be zero.
    static Money mulDiv(Money a, Money b, Money c);
    // a / b, rounded once; b must not be zero.
    static Money div(Money a, Money b);
    // amount * percent / 100, rounded once.
    static Money percentOf(Money amount, Money percent);

private:
    constexpr explicit Money(std::int64_t raw) : m_raw(raw) {}
    std::int64_t m_raw = 0;
};

Q_DECLARE_METATYPE(Money)

// Rounds num/den to the nearest integer, ties to even.
std::int64_t roundHalfEven(__int128 num, __int128 den);
