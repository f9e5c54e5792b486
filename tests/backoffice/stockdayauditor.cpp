/*
 * Keeps the model's log of stock events and checks what the shop reads against it. log stores each
 * non-zero event and adds a line to the story; startOf, onHand and lastDay sum or scan that log by
 * the day recordedOn gives each event from its kind. wrong walks every day and product, compares
 * the shop's figure and listing with startOf, then each stored balance with onHand, and returns
 * the first mismatch as text.
 */
#include "tests/backoffice/stockdayauditor.h"

#include <algorithm>

// A Change counts on the later of the server's day and the line's day: made on the 12th for a line
// dated the 14th, it counts on the 14th; for a line dated the 10th, on the 12th.
QDate StockDayAuditor::Event::recordedOn() const
{
    switch (kind) {
    case Kind::NewDocument:
        return docDate;
    case Kind::Change:
        return std::max(real, docDate);
    case Kind::Balance:
        break;
    }
    return real;
}

void StockDayAuditor::log(const Event& e)
{
    // A zero movement changes no sum, so it is neither stored nor told.
    if (e.qty.isZero())
        return;
    m_events.push_back(e);
    m_story += QStringLiteral("    product %1 %2 on %3\n")
                   .arg(e.product)
                   .arg(e.qty.toPlain(0), e.recordedOn().toString(QStringLiteral("dd")))
                   .toStdString();
}

Money StockDayAuditor::startOf(int product, const QDate& day) const
{
    Money sum;
    // Only events strictly before the day count: one recorded on the 12th shows in startOf the
    // 13th, not the 12th. The sum may be negative.
    for (const Event& e : m_events)
        if (e.product == product && e.recordedOn() < day)
            sum += e.qty;
    return sum;
}

Money StockDayAuditor::onHand(int product) const
{
    Money sum;
    for (const Event& e : m_events)
        if (e.product == product)
            sum += e.qty;
    return sum;
}

QDate StockDayAuditor::lastDay() const
{
    QDate last;
    // The server's day is taken too, since an event may count on a day other than the one it was
    // made on.
    for (const Event& e : m_events)
        last = std::max({last, e.real, e.recordedOn()});
    return last;
}

std::string StockDayAuditor::wrong(const StockShop::Days& read, const QDate& first, const QDate& last, int products,
                                   const std::function<bool(int)>& kept) const
{
    // A reading that found a day and product twice is reported before any figure.
    if (!read.twice.empty())
        return read.twice;
    for (QDate d = first; d <= last; d = d.addDays(1))
        for (int product = 1; product <= products; ++product) {
            const std::string at =
                "product " + std::to_string(product) + " on " + d.toString(Qt::ISODate).toStdString();
            const Money held = startOf(product, d);
            const auto figure = read.figures.find({d, product});
            const Money reckoned = figure == read.figures.end() ? Money() : figure->second;
            if (reckoned != held)
                return at + " reckons " +
                       (figure == read.figures.end() ? "nothing" : reckoned.toPlain(0).toStdString()) + ", the model " +
                       held.toPlain(0).toStdString();
            const auto listed = read.listed.find({d, product});
            // A product must be listed exactly when the model holds more than zero of it.
            if ((listed != read.listed.end()) != (held > Money()))
                return at + (held > Money() ? " is not listed" : " is listed") + ", the model " +
                       held.toPlain(0).toStdString();
            // A listed product must show the holding and its worth at a purchase price of 2: 3
            // held lists as 3 worth 6.
            if (listed != read.listed.end() && listed->second != std::pair(held, Money::mul(held, Money::fromUnits(2))))
                return at + " is listed as " + listed->second.first.toPlain(0).toStdString() + " worth " +
                       listed->second.second.toPlain(2).toStdString() + ", the model " + held.toPlain(0).toStdString();
        }
    for (int product = 1; product <= products; ++product) {
        const std::optional<Money> stored = StockShop::balance(product);
        const std::string of = "product " + std::to_string(product);
        // A stored balance must exist exactly for the products the model says keep stock.
        if (stored.has_value() != kept(product))
            return of + (kept(product) ? " keeps no stock" : " keeps stock") + ", the model " +
                   (kept(product) ? "keeps it" : "none");
        if (stored.value_or(Money()) != onHand(product))
            return "the stock on hand of " + of + " is " + stored.value_or(Money()).toPlain(0).toStdString() +
                   ", the model " + onHand(product).toPlain(0).toStdString();
    }
    return {};
}
