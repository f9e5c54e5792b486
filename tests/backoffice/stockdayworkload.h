#pragma once

#include "tests/backoffice/stockdayauditor.h"
#include "tests/backoffice/stockshop.h"

#include <QByteArray>
#include <QDate>

#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

// The steps of the stock-day play: every path that writes a balance or a stock movement, each as often as its weight
// says, under a server's clock, a workstation's zone and clock and a working date set apart; each step logs in the
// auditor what it moved, and on which days.
class StockDayWorkload
{
public:
    // How far apart the clocks and dates of a play may be.
    struct Spread
    {
        std::vector<int> work;  // the working date, days from the server's
        std::vector<int> clock; // the workstation's clock, days from the server's
        int chosen;             // a document's date typed, days either side of the working date
    };
    static const Spread& usual();
    static constexpr int MostProducts = 4;
    // How many days either side of its own the server's clock is read on: a zone is at most 167 hours from UTC.
    static constexpr int Reach = 5;

    StockDayWorkload(unsigned seed, const Spread& spread, StockDayAuditor& log);

    // Sets the clocks for the next step and plays it; false when it found nothing to act on and was left out.
    bool step(int step);
    // The days the log may name, and one either side; the products made so far, and whether each keeps stock.
    QDate firstDay() const { return m_start.addDays(-1); }
    QDate lastDay() const { return std::max({m_log.lastDay(), m_real, m_work}).addDays(1); }
    int products() const { return int(m_goods.size()) - 1; }
    bool kept(int product) const { return m_goods[size_t(product)].kept; }

private:
    // A product: whether it keeps stock, and whether it is sold in sizes and colours.
    struct Goods
    {
        bool kept;
        bool sized;
    };
    // A sale line, with what the till moves for it and what it has moved and not given back.
    struct Line
    {
        int product;
        QDate day;
        Money full, out;
    };
    struct Sale
    {
        DocKind kind;
        int numero;
        std::vector<size_t> lines; // whose stock it answers for: its own, or a converted cash sale's ticket's
        bool onAccount = false;    // a ticket on the customer's account
        bool paidTicket = false;   // a ticket paid at the till, which may be converted into a cash sale
        bool cancelled = false;
        std::optional<size_t> takenBy = {}; // a ticket converted or paid by an account payment: that cash sale
        std::vector<size_t> tickets = {};   // an account payment's cash sale: the tickets it paid
        std::string name() const { return kind.code().toStdString() + ' ' + std::to_string(numero); }
    };
    // A purchase, a delivery note or a return note: made, saved again with a line, its product or quantity, its dates
    // changed, or undone.
    struct SupplierKind
    {
        std::string name;
        int sign;        // what a unit of its line moves
        bool keepsStock; // its line gives a product that keeps no stock a balance (a note's does)
        std::function<int(const StockShop::SupplierDoc&, const std::function<bool(int)>&)> save;
        std::function<void(int numero, const QDate& work)> undo;
        std::vector<StockShop::SupplierDoc> docs = {};
    };
    using DocLine = StockShop::DocLine;

    int pick(int n) { return int(m_rng() % unsigned(n)); }
    // A document to change: as often the latest as any, so that chains of changes (a sale keyed ahead cancelled before
    // its day, a ticket converted and its cash sale cancelled) come up within a few steps.
    size_t choose(const std::vector<size_t>& v) { return pick(2) == 0 ? v.back() : v[size_t(pick(int(v.size())))]; }
    std::vector<size_t> salesWhere(const std::function<bool(const Sale&)>& holds) const;
    bool& isKept(int p) { return m_goods[size_t(p)].kept; }
    bool sized(int p) const { return m_goods[size_t(p)].sized; }

    void setClocks(int step);
    void tell(const std::string& what);
    void made(const QDate& day, int p, Money q);
    void changed(const QDate& lineDay, int p, Money q);
    void balance(int p, Money q);
    void restate(const Sale& s, bool takeAgain);
    std::vector<DocLine> someLines(bool oncePerSized);
    void moved(const SupplierKind& k, std::vector<DocLine>& lines);

    void sell();
    void cancel();
    void reactivate();
    void convert();
    void payAccount();
    void supply();
    void changeSupply();
    void adjust();
    void typeBalance();
    void newProduct();
    void directEntry();
    void import();

    const Spread& m_spread;
    StockDayAuditor& m_log;
    std::mt19937 m_rng;
    // The server's own day, the days either side of it its clock is read on in the shop's zone, and the day it is now.
    QDate m_today, m_start, m_real;
    std::vector<Goods> m_goods;
    std::vector<Line> m_lines;
    std::vector<Sale> m_sales;
    std::vector<SupplierKind> m_supplier;
    // The step under way: its clocks, its product and quantity, and a document's date chosen for it.
    int m_step = 0;
    int m_at = 0, m_apart = 0;
    QDate m_clock, m_work, m_chosen;
    int m_p = 0, m_q = 0;
    bool m_idle = false; // the act found nothing to act on
};
