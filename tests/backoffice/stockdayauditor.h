#pragma once

#include "tests/backoffice/stockshop.h"

#include <QDate>

#include <functional>
#include <string>
#include <vector>

// The day a change to the stock is recorded on, held against an event log. The rule: a new document moves the stock on
// its own date, and so do goods received by direct entry and a stock adjustment; any later change to what a recorded
// document moved (a cancel, a reactivation, a save again with other quantities, products or date, a removal) moves it
// on the day it is really made by the server's clock, or on the line's own day when that is later; a balance that no
// document records (typed in the product editor, a new product's, stock keeping switched off or on, replaced by the
// start-up import) moves on the day it is really made by the server's clock. That day is the server's clock read in the
// shop's one time zone. Neither the working date nor the workstation's own clock or time zone dates a change.
// "Inventário na Data" must reckon, for every product and day, the stock held at the start of that day as that log
// says, whatever its sign, and list exactly the products that held some.
class StockDayAuditor
{
public:
    enum class Kind { NewDocument, Change, Balance };
    struct Event
    {
        QDate real;    // the server's day it was made on
        QDate docDate; // the document's or the line's own day
        int product;
        Money qty;
        Kind kind;
        QDate recordedOn() const;
    };

    // A step of the play, told in the story.
    void step(const std::string& what) { m_story += what + '\n'; }
    void log(const Event& e);
    Money startOf(int product, const QDate& day) const;
    Money onHand(int product) const;
    QDate lastDay() const;
    const std::string& story() const { return m_story; }

    // What the shop reads against the log, from `first` to `last`, for products 1 to `products` (each valued at its
    // purchase price of 2; `kept`: whether it keeps stock): the first figure that reads otherwise, or nothing.
    std::string wrong(const StockShop::Days& read, const QDate& first, const QDate& last, int products,
                      const std::function<bool(int)>& kept) const;

private:
    std::vector<Event> m_events;
    std::string m_story;
};
