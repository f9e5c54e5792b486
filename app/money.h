#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>

#include <compare>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>

// Fixed-point amount with four decimals, the precision of the database's money columns.
// Quantities, percentages and prices share it. Each formula rounds once, at the end, ties to even.
//
// Cents: how a stored amount becomes what is paid, printed and counted (one rule for every document).
// - Documents keep four decimals where they store amounts: lines, totals, VAT summaries, what is owed.
// - What a document asks to be paid is its stored total rounded to the cent, halves away from zero
//   (cents()): a total stored as 8,5320 is asked, printed, taken and counted in the drawer as 8,53.
//   Halves away from zero is how shops and the tax authority round to the cent, and it is PostgreSQL's
//   round(x, 2), so the sums the server makes (SUM(ROUND(total, 2))) agree with the program's. Every
//   amount shown with fewer than four decimals rounds the same way: a printed amount is the amount paid.
// - Documents paid or counted together (a receipt's invoices, a cash query or closing, a listing of
//   documents) add up their cents, never take the cents of their sum: each was asked for on its own. A
//   listing of documents prints each in its cents and its totals are the sums of the rows it prints.
// - A debt moves by the stored amounts: settling a document clears exactly what it added, and the
//   fraction of a cent between its stored total and the amount paid is rounding, not debt.
// - A printed summary of stored amounts with no row of documents above it (a VAT summary, a listing by
//   rate, payment code, employee or product) prints the cents of the whole, and each amount to the cent so
//   that its lines add up to it: SummaryCents() and ApportionCents() share out the cents by largest
//   remainder.
// - A value Money cannot hold is an error (MoneyError) for the caller to report, never a wrong amount.
class MoneyError : public std::runtime_error
{
public:
    explicit MoneyError(const QString& message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

class Money
{
public:
    static constexpr std::int64_t Scale = 10000;

    constexpr Money() = default;
    static constexpr Money fromRaw(std::int64_t raw) { return Money(raw); }
    static constexpr Money fromUnits(std::int64_t units) { return Money(checkedMul(units, Scale)); }
    // Cents as typed on the till's money keypad.
    static constexpr Money fromCents(std::int64_t cents) { return Money(checkedMul(cents, 100)); }
    // num / den in units, rounded once to four decimals, ties to even.
    static Money fromRatio(__int128 num, __int128 den);
    static Money fromDouble(double v);

    // Exact decimal text: optional sign, digits, one decimal separator ('.' or ','), digits.
    // Thousands separators are not accepted. More than four decimals round ties to even.
    static std::optional<Money> parse(QStringView text);
    static std::optional<Money> parse(QLatin1StringView text);
    // Value of a NUMERIC column read with QSql::HighPrecision (a string), or of a number; NULL is 0.
    // Throws MoneyError for a value it cannot hold.
    static Money fromSql(const QVariant& v);

    constexpr std::int64_t raw() const { return m_raw; }
    double toDouble() const { return double(m_raw) / Scale; }
    bool isZero() const { return m_raw == 0; }

    // Rounded to the given number of decimals (0..4), halves away from zero.
    Money rounded(int decimals) const;
    // The amount to pay, print and count for this stored amount (the rule above).
    Money cents() const { return rounded(2); }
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

    constexpr Money operator-() const { return Money(checkedSub(0, m_raw)); }
    constexpr Money operator+(Money o) const { return Money(checkedAdd(m_raw, o.m_raw)); }
    constexpr Money operator-(Money o) const { return Money(checkedSub(m_raw, o.m_raw)); }
    Money& operator+=(Money o) { return *this = *this + o; }
    Money& operator-=(Money o) { return *this = *this - o; }
    constexpr auto operator<=>(const Money&) const = default;

    // a * b, rounded once.
    static Money mul(Money a, Money b);
    // a * b / c, rounded once; c must not be zero.
    static Money mulDiv(Money a, Money b, Money c);
    // a / b, rounded once; b must not be zero.
    static Money div(Money a, Money b);
    // amount * percent / 100, rounded once.
    static Money percentOf(Money amount, Money percent);

    [[noreturn]] static void overflow();

private:
    static constexpr std::int64_t checkedAdd(std::int64_t a, std::int64_t b)
    {
        std::int64_t r = 0;
        if (__builtin_add_overflow(a, b, &r))
            overflow();
        return r;
    }
    static constexpr std::int64_t checkedSub(std::int64_t a, std::int64_t b)
    {
        std::int64_t r = 0;
        if (__builtin_sub_overflow(a, b, &r))
            overflow();
        return r;
    }
    static constexpr std::int64_t checkedMul(std::int64_t a, std::int64_t b)
    {
        std::int64_t r = 0;
        if (__builtin_mul_overflow(a, b, &r))
            overflow();
        return r;
    }

    constexpr explicit Money(std::int64_t raw) : m_raw(raw) {}
    std::int64_t m_raw = 0;
};

Q_DECLARE_METATYPE(Money)

// Rounds num/den to the nearest integer, ties to even. Throws MoneyError when the result does not fit.
std::int64_t roundHalfEven(__int128 num, __int128 den);

// A printed summary of stored amounts: rows of two amounts (a base and its VAT). Each row's sum gets its
// share of the printed total by largest remainder, then its two amounts share the row's cents the same way:
// the rows add up to their printed sums and the columns with the rows to the printed total. The printed
// total is the cents of the whole unless given (a listing that prints its total elsewhere). Both spans have
// one entry per row; they are rewritten in place.
void SummaryCents(std::span<Money> first, std::span<Money> second, std::optional<Money> total = std::nullopt);
// Amounts rounded to the cent so that they add up to `total` (by default the cents of their sum): each
// rounded down, then the cents left over go to the largest remainders.
void ApportionCents(std::span<Money> parts, std::optional<Money> total = std::nullopt);
