/*
 * Drives the shop through random steps from a seeded generator and logs in the auditor what each
 * step should move. The constructor makes two products and the three supplier kinds. Each step
 * sets the server's, the workstation's and the working dates, draws a product, a quantity and
 * perhaps a document date, and then plays one act chosen by weight. The acts call the shop and log
 * through made, changed or balance, whose event kind fixes the day each movement counts on.
 * m_sales and m_lines hold what each sale moved, so that a cancel or a reactivation gives back or
 * takes again exactly that; m_supplier holds each supplier document as last saved.
 */
#include "tests/backoffice/stockdayworkload.h"

#include "app/clock.h"
#include "app/globals.h"
#include "backoffice/accountpayment.h"
#include "backoffice/salesdocuments.h"
#include "masterdata/product.h"
#include "masterdata/stockadjustment.h"
#include "till/documentcustomer.h"

#include <algorithm>

namespace {

// The text of a quantity, indexed by it; quantities drawn here run from 0 to 6.
const char* const Units[] = {"0", "1", "2", "3", "4", "5", "6"};

// Gives " of 2 of product 1 and 1 of product 3" for two lines, and an empty string for none.
std::string linesTold(const std::vector<StockShop::DocLine>& ls)
{
    std::string out;
    for (const StockShop::DocLine& l : ls)
        out += (out.empty() ? " of " : " and ") + std::to_string(l.qty) + " of product " + std::to_string(l.product);
    return out;
}

std::string dd(const QDate& d)
{
    return d.toString(QStringLiteral("dd")).toStdString();
}

} // namespace

const StockDayWorkload::Spread& StockDayWorkload::usual()
{
    // The working date is 0 three times in nine draws and the workstation's clock 0 four times in
    // seven; a chosen document date falls within 2 days of the working date.
    static const Spread s{{-4, -2, -1, 0, 0, 0, 1, 2, 3}, {-3, -1, 0, 0, 0, 0, 2}, 2};
    return s;
}

StockDayWorkload::StockDayWorkload(unsigned seed, const Spread& spread, StockDayAuditor& log)
    : m_spread(spread), m_log(log), m_rng(seed)
{
    // The server's day is its clock read in UTC; the model's server day starts Reach days before
    // it.
    m_today = QDateTime::fromSecsSinceEpoch(StockShop::serverSeconds(StockShop::db()), Qt::UTC).date();
    m_start = m_today.addDays(-Reach);
    m_real = m_start;
    // Slot 0 stays unused, so a product code indexes m_goods directly and products() is size minus
    // one.
    m_goods.resize(1);
    for (int p = 1; p <= 2; ++p) {
        // Braced initializers run left to right, so the same seed draws the same products. A
        // product keeps stock in two draws of three and is sized in one of three.
        m_goods.push_back({pick(3) != 0, pick(3) == 0});
        // The stock is drawn even for a product that keeps none, which keeps the draws that follow
        // in step.
        const int stock = pick(7);
        StockShop::product(p, "2", isKept(p) ? QByteArray::number(stock).constData() : nullptr);
        if (sized(p))
            StockShop::sellInSizes(p);
        if (isKept(p))
            m_log.log({m_start, m_start.addDays(-30), p, Money::fromUnits(stock), StockDayAuditor::Kind::NewDocument});
    }
    for (int p = 1; p <= products(); ++p)
        if (sized(p))
            StockShop::shadesOf(p);
    // A purchase moves stock up and is undone by the shop. The notes give a product a balance and
    // are removed; a return note moves stock down.
    m_supplier = {
        {"purchase", 1, false, StockShop::savePurchase, StockShop::undoPurchase},
        {"delivery note", 1, true, StockShop::saveDelivery,
         [](int numero, const QDate&) { StockShop::removeNote(SupplierNoteKind::Delivery, numero); }},
        {"return note", -1, true, StockShop::saveReturn,
         [](int numero, const QDate&) { StockShop::removeNote(SupplierNoteKind::Return, numero); }},
    };
}

bool StockDayWorkload::step(int step)
{
    m_step = step;
    m_idle = false;
    setClocks(step);
    m_p = 1 + pick(products());
    m_q = 1 + pick(4);
    // A document's date other than the working date, as the editors let it be chosen.
    m_chosen = pick(3) == 0 ? m_work.addDays(pick(2 * m_spread.chosen + 1) - m_spread.chosen) : m_work;
    // Every path that writes a balance or a movement, each as often as its weight says.
    static const std::pair<void (StockDayWorkload::*)(), int> acts[] = {
        {&StockDayWorkload::sell, 4},         {&StockDayWorkload::cancel, 4},      {&StockDayWorkload::reactivate, 2},
        {&StockDayWorkload::convert, 3},      {&StockDayWorkload::payAccount, 1},  {&StockDayWorkload::supply, 3},
        {&StockDayWorkload::changeSupply, 4}, {&StockDayWorkload::adjust, 1},      {&StockDayWorkload::typeBalance, 2},
        {&StockDayWorkload::newProduct, 1},   {&StockDayWorkload::directEntry, 1}, {&StockDayWorkload::import, 1}};
    // The weights add to 27. A draw of 9 goes 5, then 1, then -1 and plays reactivate.
    int total = 0;
    for (const auto& [act, weight] : acts)
        total += weight;
    int at = pick(total);
    for (const auto& [act, weight] : acts)
        if ((at -= weight) < 0) {
            (this->*act)();
            break;
        }
    // An act that found nothing to work on sets m_idle, and the step then reports false.
    return !m_idle;
}

void StockDayWorkload::setClocks(int step)
{
    // One step in eight moves the server a day on, never past Reach days after its own day.
    if (pick(8) == 0 && m_real < m_today.addDays(Reach))
        m_real = m_real.addDays(1);
    // The server's clock, as the shop's zone reads it, on the model's day: mid-morning, or half an hour either side of
    // its midnight, where a workstation an hour away from the shop's zone (the Azores beside the mainland) is on the
    // other day.
    static const int times[] = {9 * 3600, 9 * 3600, 23 * 3600 + 1800, 1800};
    // Seconds after the shop's midnight; m_apart puts the workstation's zone an hour behind, level
    // with or ahead of the shop's.
    m_at = times[pick(4)];
    m_apart = pick(3) - 1;
    const auto among = [this](const std::vector<int>& v) { return v[size_t(pick(int(v.size())))]; };
    m_clock = m_real.addDays(among(m_spread.clock));
    m_work = m_real.addDays(among(m_spread.work));
    // Every clock is handed to the shop before the act runs, so the shop and the model share one
    // step's dates.
    StockShop::setClocks(m_real, m_at, m_apart, m_clock, m_work);
}

void StockDayWorkload::tell(const std::string& what)
{
    m_log.step(
        QStringLiteral("step %1, server %2 %3 (workstation's zone %4 h), clock %5, work %6: ")
            .arg(m_step)
            .arg(m_real.toString(QStringLiteral("dd")), QTime(0, 0).addSecs(m_at).toString(QStringLiteral("HH:mm")))
            .arg(m_apart)
            .arg(m_clock.toString(QStringLiteral("dd")), m_work.toString(QStringLiteral("dd")))
            .toStdString() +
        what);
}

void StockDayWorkload::made(const QDate& day, int p, Money q)
{
    // A new document counts on its own date, whatever the server's day.
    m_log.log({m_real, day, p, q, StockDayAuditor::Kind::NewDocument});
}

void StockDayWorkload::changed(const QDate& lineDay, int p, Money q)
{
    // A change counts on the later of the server's day and the line's own day.
    m_log.log({m_real, lineDay, p, q, StockDayAuditor::Kind::Change});
}

void StockDayWorkload::balance(int p, Money q)
{
    // A balance no document records counts on the server's day.
    m_log.log({m_real, m_real, p, q, StockDayAuditor::Kind::Balance});
}

std::vector<size_t> StockDayWorkload::salesWhere(const std::function<bool(const Sale&)>& holds) const
{
    std::vector<size_t> out;
    for (size_t i = 0; i < m_sales.size(); ++i)
        if (holds(m_sales[i]))
            out.push_back(i);
    return out;
}

// Logs the difference between what a line should now hold out and what it has, then stores the new
// amount: a line of -3 cancelled with its stock put back logs +3 and holds 0, and reactivating it
// takes its stock out again by logging -3.
void StockDayWorkload::restate(const Sale& s, bool takeAgain)
{
    // What the till moves for each line of the sales it answers for, where the product keeps stock now.
    if (s.kind == DocKind::CreditNote)
        return; // a credit note's goods stay where it put them
    for (const size_t i : s.lines) {
        Line& l = m_lines[i];
        if (!isKept(l.product))
            continue; // what it moved stays moved
        const Money becomes = takeAgain ? l.full : Money();
        changed(l.day, l.product, becomes - l.out);
        l.out = becomes;
    }
}

std::vector<StockDayWorkload::DocLine> StockDayWorkload::someLines(bool oncePerSized)
{
    // One or two lines: of one product, two, or one product twice.
    std::vector<DocLine> out{{m_p, m_q}};
    const int other = 1 + pick(products());
    // With oncePerSized, a sized product is not put on a second line; otherwise one draw in three
    // adds a second line.
    if (pick(3) == 0 && !(oncePerSized && other == m_p && sized(m_p)))
        out.push_back({other, 1 + pick(4)});
    return out;
}

void StockDayWorkload::moved(const SupplierKind& k, std::vector<DocLine>& lines)
{
    // A note's line gives its product a balance; each line moves what it holds where the product keeps stock.
    for (DocLine& l : lines) {
        // A note switches stock keeping on before the line is valued, so its own line moves stock.
        if (k.keepsStock)
            isKept(l.product) = true;
        // Each unit moves by the kind's sign: 2 on a return note moves -2.
        l.moved = isKept(l.product) ? Money::fromUnits(k.sign * l.qty) : Money();
    }
}

void StockDayWorkload::sell()
{
    static const struct
    {
        DocKind kind;
        PaymentKind payment;
        bool goodsLeftOut;
        const char* name;
    } kinds[] = {
        {DocKind::Ticket, PaymentKind::Cash, false, "a ticket"},
        {DocKind::Ticket, PaymentKind::Cash, false, "a ticket"},
        {DocKind::Ticket, PaymentKind::CustomerAccount, false, "a ticket on account"},
        {DocKind::Ticket, PaymentKind::CustomerAccount, false, "a ticket on account"},
        {DocKind::CashSale, PaymentKind::Cash, false, "a cash sale"},
        {DocKind::Invoice, PaymentKind::CustomerAccount, false, "an invoice on account"},
        {DocKind::CreditNote, PaymentKind::Cash, false, "a credit note"},
        {DocKind::CreditNote, PaymentKind::Cash, true, "a credit note leaving its goods out"},
    };
    // The table repeats tickets, so four draws in eight sell one.
    const auto& k = kinds[pick(int(std::size(kinds)))];
    const bool account = k.payment == PaymentKind::CustomerAccount;
    const std::vector<DocLine> keyed = someLines(false);
    QList<StockShop::Item> items;
    for (const DocLine& l : keyed) {
        // A sized product in one of its sizes and colours, with a balance of its own or none.
        const std::pair<int, int> shade = StockShop::Shades[pick(4)];
        items << (sized(l.product) ? StockShop::Item{l.product, Units[l.qty], 0, shade.first, shade.second}
                                   : StockShop::Item{l.product, Units[l.qty]});
    }
    const int numero = StockShop::sell(k.kind, items, k.payment, account ? StockShop::Customer : 0,
                                       k.goodsLeftOut ? StockShop::keepOut() : SaleRecorder::RestockQuestion{});
    // Only a ticket can be on account or paid at the till; converts and account payments look for
    // these two flags.
    m_sales.push_back(
        {k.kind, numero, {}, k.kind == DocKind::Ticket && account, k.kind == DocKind::Ticket && !account});
    tell(std::string(k.name) + linesTold(keyed) + ": " + m_sales.back().name());
    for (const DocLine& l : keyed) {
        // A sale takes goods out (negative) and a credit note puts them back. Nothing moves where
        // the product keeps no stock or the goods were left out, and the log drops that zero.
        const Money full = Money::fromUnits(k.kind == DocKind::CreditNote ? l.qty : -l.qty);
        const Money out = isKept(l.product) && !k.goodsLeftOut ? full : Money();
        m_lines.push_back({l.product, m_work, full, out});
        m_sales.back().lines.push_back(m_lines.size() - 1);
        made(m_work, l.product, out);
    }
}

void StockDayWorkload::cancel()
{
    // A sale already taken by a cash sale is left alone; that cash sale answers for its stock.
    const std::vector<size_t> standing = salesWhere([](const Sale& s) { return !s.cancelled && !s.takenBy; });
    if (standing.empty()) {
        m_idle = true;
        return;
    }
    Sale& s = m_sales[choose(standing)];
    const bool restock = pick(3) != 0;
    tell("cancel " + s.name() + (restock ? " putting its stock back" : " leaving its stock out"));
    StockShop::cancel(s.kind, s.numero, restock);
    s.cancelled = true;
    for (const size_t t : s.tickets)
        m_sales[t].takenBy.reset(); // owed on the account again
    if (restock)
        restate(s, false);
}

void StockDayWorkload::reactivate()
{
    const std::vector<size_t> cancelled = salesWhere([](const Sale& s) { return s.cancelled; });
    if (cancelled.empty()) {
        m_idle = true;
        return;
    }
    const size_t i = choose(cancelled);
    Sale& s = m_sales[i];
    const bool unstock = pick(3) != 0;
    tell("reactivate " + s.name() + (unstock ? " taking its stock out" : " leaving its stock in"));
    // An account payment's cash sale pays its tickets again only while each is still owed.
    const bool owed = std::all_of(s.tickets.begin(), s.tickets.end(),
                                  [&](size_t t) { return !m_sales[t].cancelled && !m_sales[t].takenBy; });
    if (!owed) {
        // The shop must refuse the reactivation, and the model stays as it was.
        EXPECT_THROW(ReactivateDocument(StockShop::db(), s.kind, s.numero, unstock), DocumentRefused);
        return;
    }
    ReactivateDocument(StockShop::db(), s.kind, s.numero, unstock);
    s.cancelled = false;
    for (const size_t t : s.tickets)
        m_sales[t].takenBy = i;
    if (unstock)
        restate(s, true);
}

void StockDayWorkload::convert()
{
    const std::vector<size_t> paid =
        salesWhere([](const Sale& s) { return s.paidTicket && !s.cancelled && !s.takenBy; });
    if (paid.empty()) {
        m_idle = true;
        return;
    }
    const size_t t = choose(paid);
    // Converted from its detail: the cash sale answers for the ticket's stock from now on.
    const int vd = ConvertTicket(StockShop::db(), m_sales[t].numero, DocumentCustomer{0}, m_work, Clock::now());
    // The cash sale shares the ticket's line indices, so cancelling it puts back the ticket's
    // stock through restate.
    m_sales.push_back({DocKind::CashSale, vd, m_sales[t].lines});
    m_sales[t].takenBy = m_sales.size() - 1;
    tell("convert " + m_sales[t].name() + " into " + m_sales.back().name());
}

void StockDayWorkload::payAccount()
{
    const std::vector<size_t> owed =
        salesWhere([](const Sale& s) { return s.onAccount && !s.cancelled && !s.takenBy; });
    if (owed.empty()) {
        m_idle = true;
        return;
    }
    const QList<AccountPayment::Ticket> pending = AccountPayment::Pending(StockShop::db(), StockShop::Customer);
    // The shop's pending tickets must match the model's owed ones before paying them all; a
    // mismatch ends the act.
    ASSERT_EQ(size_t(pending.size()), owed.size()) << "step " << m_step;
    const int vd = AccountPayment::Pay(StockShop::db(), StockShop::Customer, QStringLiteral("Ana"), pending,
                                       PaymentKind::Cash, AccountPayment::Option::CashSale, m_work)
                       .cashSale;
    // This cash sale has no lines of its own; it answers only for its tickets' payment.
    m_sales.push_back({DocKind::CashSale, vd, {}});
    m_sales.back().tickets = owed;
    for (const size_t t : owed)
        m_sales[t].takenBy = m_sales.size() - 1;
    tell("the account payment's " + m_sales.back().name() + " pays " + std::to_string(owed.size()) + " ticket(s)");
}

void StockDayWorkload::supply()
{
    SupplierKind& k = m_supplier[size_t(pick(int(m_supplier.size())))];
    // A note's date at the supplier: mostly days before it is entered, at times the same day or later.
    StockShop::SupplierDoc d{0, m_chosen, m_chosen.addDays(pick(5) - 3), someLines(k.sign > 0 && !k.keepsStock)};
    moved(k, d.lines);
    // Saved under the chosen date as the working date, then set back so that later acts see the
    // step's own.
    run().WorkDate = m_chosen; // the document's date, as typed
    d.numero = k.save(d, [this](int p) { return sized(p); });
    run().WorkDate = m_work;
    k.docs.push_back(d);
    tell("a " + k.name + linesTold(d.lines) + " dated " + dd(m_chosen) +
         (k.keepsStock ? ", the supplier's " + dd(d.guia) : "") + ": number " + std::to_string(d.numero));
    for (const DocLine& l : d.lines)
        made(m_chosen, l.product, l.moved);
}

void StockDayWorkload::changeSupply()
{
    SupplierKind& k = m_supplier[size_t(pick(int(m_supplier.size())))];
    if (k.docs.empty()) {
        m_idle = true;
        return;
    }
    // Half the time the latest document, so that chains of changes to it come up soon.
    const size_t i = pick(2) == 0 ? k.docs.size() - 1 : size_t(pick(int(k.docs.size())));
    StockShop::SupplierDoc& d = k.docs[i];
    // What its lines moved is given back where the product keeps stock now; else it stays moved.
    const auto giveBack = [&] {
        for (const DocLine& l : d.lines)
            if (isKept(l.product))
                changed(d.day, l.product, -l.moved);
    };
    if (pick(3) == 0) {
        tell(k.name + " " + std::to_string(d.numero) + " undone");
        k.undo(d.numero, m_work);
        giveBack();
        // An undone document is dropped, so it is not changed again.
        k.docs.erase(k.docs.begin() + std::ptrdiff_t(i));
        return;
    }
    // Saved again with a line's quantity or product, a line more or fewer, or its dates changed.
    StockShop::SupplierDoc again = d;
    DocLine& one = again.lines[size_t(pick(int(again.lines.size())))];
    // For a purchase, a sized product may not end up on two lines, so cases 1 and 3 skip any edit
    // that would do that.
    const bool split = k.sign > 0 && !k.keepsStock; // a sized product on one line only
    const auto onAnotherLine = [&](int product) {
        return std::count_if(again.lines.begin(), again.lines.end(),
                             [&](const DocLine& l) { return l.product == product && &l != &one; }) > 0;
    };
    switch (pick(6)) {
    case 0:
        one.qty = m_q;
        break;
    case 1:
        if (!(split && sized(m_p) && onAnotherLine(m_p)))
            one.product = m_p;
        break;
    case 2:
        // A document never loses its last line; with one line, its quantity changes instead.
        if (again.lines.size() > 1)
            again.lines.erase(again.lines.begin() + (&one - again.lines.data()));
        else
            one.qty = m_q;
        break;
    case 3: {
        const bool taken =
            std::any_of(again.lines.begin(), again.lines.end(), [&](const DocLine& l) { return l.product == m_p; });
        if (!(split && sized(m_p) && taken))
            again.lines.push_back({m_p, m_q});
        break;
    }
    case 4:
        again.day = m_chosen;
        break;
    default:
        again.guia = again.guia.addDays(pick(2) == 0 ? -2 : 2);
        break;
    }
    tell(k.name + " " + std::to_string(d.numero) + " saved again" + linesTold(again.lines) + " dated " + dd(again.day) +
         (k.keepsStock ? ", the supplier's " + dd(again.guia) : ""));
    k.save(again, [this](int p) { return sized(p); });
    // The old lines are given back before the new ones are valued and logged, so each change
    // counts both the old and the new amount.
    giveBack();
    moved(k, again.lines);
    for (const DocLine& l : again.lines)
        changed(again.day, l.product, l.moved);
    // The stored copy becomes the saved one, so the next change gives back what this save moved.
    d = again;
}

void StockDayWorkload::adjust()
{
    const int p = m_p;
    if (!isKept(p) && pick(2) == 0) {
        // Stock keeping started from the adjustment window: a balance of none.
        tell("stock keeping of product " + std::to_string(p) + " started by an adjustment");
        StockAdjustment::enableStock(StockShop::db(), p, StockShop::article(p));
        isKept(p) = true;
        return;
    }
    const Money a = Money::fromUnits(pick(2) == 0 ? m_q : -m_q);
    tell("a stock adjustment of " + a.toPlain(0).toStdString() + " of product " + std::to_string(p) + " dated " +
         dd(m_chosen));
    const std::optional<StockAdjustment::Result> r =
        StockAdjustment::apply(StockShop::db(), m_chosen, p, StockShop::article(p), a);
    // The shop must apply an adjustment only where the product keeps stock; a mismatch ends the
    // act.
    ASSERT_EQ(r.has_value(), isKept(p)) << "step " << m_step;
    if (r)
        made(m_chosen, p, a);
}

void StockDayWorkload::typeBalance()
{
    const int p = m_p;
    const int typed = pick(7);
    if (isKept(p) && pick(2) == 0) {
        tell("a balance of " + std::to_string(typed) + " typed for product " + std::to_string(p));
        // The difference is logged so that onHand becomes the typed figure: with 5 on hand and 2
        // typed, -3.
        balance(p, Money::fromUnits(typed) - m_log.onHand(p));
        StockShop::typeBalance(p, Units[typed]);
    } else if (isKept(p)) {
        tell("stock keeping of product " + std::to_string(p) + " switched off");
        // Switching stock keeping off logs the stock on hand away, bringing onHand to zero.
        balance(p, -m_log.onHand(p));
        StockShop::manageStock(p, nullptr);
        isKept(p) = false;
    } else {
        tell("stock keeping of product " + std::to_string(p) + " switched on with " + std::to_string(typed));
        balance(p, Money::fromUnits(typed));
        StockShop::manageStock(p, Units[typed]);
        isKept(p) = true;
    }
}

void StockDayWorkload::newProduct()
{
    // No more than MostProducts products are made; past that the step is idle.
    if (products() >= MostProducts) {
        m_idle = true;
        return;
    }
    // Made in the product editor, with a balance typed or none, in sizes and colours or not.
    const int code = products() + 1;
    ProductData data;
    data.rec.codigo = code;
    data.rec.descricao = StockShop::article(code);
    data.rec.iva = 23;
    // A purchase price of 2, the price the auditor values listed stock at.
    data.rec.precocompra = StockShop::Q("2");
    data.rec.precovenda = StockShop::Q("1");
    const bool inSizes = pick(2) == 0;
    if (inSizes) {
        data.sizes = {ProductSize{1, QStringLiteral("P")}, ProductSize{2, QStringLiteral("M")}};
        data.colours = {1, 2};
    }
    const int typed = pick(7);
    // Two products in three get a typed balance; the rest keep no stock.
    if (pick(3) != 0)
        data.stock = ProductStock{Money(), Money(), Money::fromUnits(typed)};
    tell("product " + std::to_string(code) + (inSizes ? " in sizes and colours" : "") + " made" +
         (data.stock ? " with a balance of " + std::to_string(typed) : " keeping no stock"));
    ASSERT_EQ(ProductStore::save(StockShop::db(), data, ProductSaveRequest{}), ProductSaveResult::Saved)
        << "step " << m_step;
    m_goods.push_back({data.stock.has_value(), inSizes});
    if (inSizes)
        StockShop::shadesOf(code);
    // A new product's typed balance is logged on the server's day.
    if (data.stock)
        balance(code, Money::fromUnits(typed));
}

void StockDayWorkload::directEntry()
{
    tell("direct entry of " + std::to_string(m_q) + " of product " + std::to_string(m_p));
    StockShop::enterDirectly(m_p, QByteArray::number(m_q).constData());
    // A direct entry makes the product keep stock and counts on the working date.
    isKept(m_p) = true;
    made(m_work, m_p, Money::fromUnits(m_q));
}

void StockDayWorkload::import()
{
    // The start-up import: the invoicing program holds every product, with a balance or none.
    std::vector<std::pair<int, std::optional<Money>>> held;
    std::string what = "the start-up import:";
    for (int product = 1; product <= products(); ++product) {
        std::optional<Money> b;
        // Three products in four arrive with a balance from 0 to 6.
        if (pick(4) != 0)
            b = Money::fromUnits(pick(7));
        held.emplace_back(product, b);
        what += " " + std::to_string(product) + (b ? "=" + b->toPlain(0).toStdString() : ":none");
    }
    tell(what);
    StockShop::importFromInvoicing(held);
    for (const auto& [product, b] : held) {
        // Each product is brought to its imported balance, or to zero when it has none, and keeps
        // stock exactly when it has one.
        balance(product, b.value_or(Money()) - m_log.onHand(product));
        isKept(product) = b.has_value();
    }
}
