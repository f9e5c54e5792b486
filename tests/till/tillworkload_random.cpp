#include "tests/till/tillauditor.h"
#include "tests/till/tillworkload.h"

#include "tests/till/test_recordingfixture.h"

#include <algorithm>

// The random steps: sales paid every way with their vouchers and excess notes, credit notes, goods returned, parked and
// recalled sales, settlements, cash movements, emptied sales, tills closed or killed, the back office's steps, and the
// other till racing inside a step's dialog; biased toward the claims a refusal leaves behind.
namespace tillmodel {

namespace {

bool anyItem(const Screen& s, bool (*holds)(const Item&))
{
    return std::any_of(s.items.begin(), s.items.end(), holds);
}

} // namespace

struct TillWorkload::Pick
{
    std::mt19937& random;
    int operator()(int n) { return int(random() % unsigned(n)); }
};

// The screen a step is chosen for, and the notes that may still pay, in a random order.
struct TillWorkload::Context
{
    const Screen& s;
    std::vector<int> unused;
    Money total() const
    {
        Money t;
        for (const Item& g : s.items)
            if (!g.isValue())
                t += g.valor;
        return t;
    }
    long goods() const
    {
        return std::count_if(s.items.begin(), s.items.end(), [](const Item& i) { return !i.isValue(); });
    }
};

Op TillWorkload::randomOp(std::mt19937& random, bool ghost)
{
    Pick pick{random};
    Op op;
    // A run alive after all issues the note on its screen, empties its sale, or is closed at last.
    if (ghost && pick(3) == 0) {
        const Screen& g = m_books.tills[Ghost].screen;
        op.till = Ghost;
        const int r = g.empty() ? 2 : pick(3);
        op.kind = r == 0 ? Op::Return : r == 1 ? Op::Empty : Op::Close;
        for (const Item& i : g.items)
            if (i.follows)
                op.customer = i.customer ? i.customer : shop::Customers[pick(3)];
        return op;
    }
    int bias = chooseBias(op, pick);
    // A till whose session takes nothing more opens a new one, most often at once.
    if (!m_books.filing(op.till) && pick(3) != 0) {
        op.kind = Op::Open;
        op.amount = Money::fromUnits(50 + pick(100));
        return op;
    }
    Context c{m_books.tills[op.till].screen, {}};
    for (const auto& [n, valor] : m_books.notes)
        if (m_books.usable(n))
            c.unused.push_back(n);
    std::shuffle(c.unused.begin(), c.unused.end(), random);
    op.customer = shop::Customers[pick(3)];
    op.tick = pick(4) == 0;
    for (;;) {
        int r = pick(100);
        // Goods keyed are paid for more often than not: the sales make the claims.
        if (bias < 0 && c.goods() > 0 && pick(2) == 0)
            r = 22 + pick(28);
        const Biased b = biased(op, bias, r, c, pick);
        if (b == Biased::Done)
            break;
        bias = -1;
        if (b == Biased::Again)
            continue;
        if (ranged(op, r, c, pick))
            break;
    }
    const bool forCustomer = op.kind == Op::Bare || op.kind == Op::Return || op.kind == Op::Settle ||
                             (op.kind == Op::Pay && (op.cashSale || op.voucher || op.way == Way::Notes ||
                                                     op.way == Way::Account || op.way == Way::SplitInvoice));
    if (!forCustomer && op.kind != Op::Convert)
        op.customer = 0;
    // The back office cancels the sale whose note the till is issuing while the note's customer list is open.
    if (op.kind == Op::Return && pick(5) == 0)
        for (const Item& i : c.s.items)
            if (i.follows && m_books.standing(*i.follows)) {
                Op cancel;
                cancel.kind = Op::Cancel;
                cancel.target = *m_books.standing(*i.follows);
                cancel.stock = pick(2) == 0;
                op.race = {cancel};
                break;
            }
    // Now and then the back office closes the till's session while the step is under way: what it records then goes
    // under a session closed.
    if (op.race.empty() && (op.kind == Op::Pay || op.kind == Op::Settle || op.kind == Op::Move) &&
        m_books.filing(op.till) && pick(10) == 0) {
        Op shut;
        shut.kind = Op::Shut;
        shut.idcx = m_books.filesUnder(op.till);
        op.race = {shut};
        // As its first dialog opens, or from another workstation at one of its statements.
        if (pick(2) == 0)
            op.raceFirst = true;
        else
            op.raceAt = 1 + pick(12);
    }
    // Now and then the server ends the till's link as the keep-alive ticks in one of the step's dialogs.
    if (op.tick && pick(3) == 0)
        op.cutAt = 1 + pick(op.kind == Op::Closing ? 10 : 2);
    if (!op.office())
        fault(op, c, pick);
    return op;
}

int TillWorkload::chooseBias(Op& op, Pick& pick) const
{
    const auto& tills = m_books.tills;
    // Notes a refused sale holds meet what most often takes them: a settlement at its till, the other till paid with
    // them, emptying the sale, or a step of that till's.
    const int holder = !tills[0].screen.listed.empty() ? 0 : !tills[1].screen.listed.empty() ? 1 : -1;
    static const int biases[] = {0, 0, 1, 2, 5, -1};
    int bias = holder >= 0 && pick(2) == 0 ? biases[pick(6)] : -1;
    op.till = bias == 1 ? 1 - holder : bias >= 0 ? holder : pick(2);
    // So do a credit note's value left on the screen and the next customer's goods returned.
    const auto valued = [&tills](int till) {
        return anyItem(tills[till].screen, [](const Item& i) { return i.isValue(); });
    };
    if (bias < 0 && (valued(0) || valued(1)) && pick(2) == 0) {
        op.till = valued(0) ? 0 : 1;
        bias = 3;
    }
    // And a line the till never heard of: the note done again, a recall or a park over it.
    if (bias < 0 && !(tills[0].strays.empty() && tills[1].strays.empty()) && pick(2) == 0) {
        op.till = tills[0].strays.empty() ? 1 : 0;
        bias = 4;
    }
    // A till whose screen shows what a sale owes its customer is now and then killed, and started again at once.
    const auto owing = [&tills](int till) {
        return anyItem(tills[till].screen, [](const Item& i) { return i.follows.has_value(); });
    };
    if (bias < 0 && (owing(0) || owing(1)) && pick(6) == 0) {
        op.till = owing(0) ? 0 : 1;
        bias = 6;
    }
    // Now and then the back office cancels, reactivates or converts a sale of the tills', or a till closes its cash
    // session.
    if (bias < 0 && pick(100) < 8)
        bias = 7;
    else if (bias < 0 && pick(100) < 3)
        bias = 8;
    return bias;
}

TillWorkload::Biased TillWorkload::biased(Op& op, int bias, int& r, const Context& c, Pick& pick) const
{
    const Screen& s = c.s;
    switch (bias) {
    case 0:
        r = 80; // a settlement
        break;
    case 1: {
        const int holder = 1 - op.till;
        const int note = m_books.tills[holder].screen.listed.begin()->first;
        if (c.goods() && c.goods() == std::ssize(s.items) && m_books.usable(note) &&
            m_books.notes.at(note) >= c.total()) {
            op.kind = Op::Pay;
            op.way = Way::Notes;
            op.notes = {note};
            return Biased::Done;
        }
        r = 10; // goods first
        break;
    }
    case 2:
        r = 95; // empty it
        break;
    case 3: {
        // Goods returned below a value; an excess, which goes on a note of its own, issued as it stands.
        const bool follows = anyItem(s, [](const Item& i) { return i.follows.has_value(); });
        // A note a sale owes, left on the screen, is issued, or the sale emptied around it, parked, or the till
        // killed and started again at once.
        static const int withNote[] = {55, 55, 55, 96, 62, 90};
        r = c.goods() == 0 && !follows ? 10 : follows ? withNote[pick(6)] : 55;
        op.soon = true;
        break;
    }
    case 4: {
        static const int over[] = {55, 64, 70, 96};
        r = over[pick(4)]; // the note again, a park, a recall, the sale emptied
        break;
    }
    case 5:
        r = 62; // parked, its notes listed
        break;
    case 6:
        op.kind = Op::Kill;
        op.soon = true;
        op.alive = pick(3) == 0;
        return Biased::Done;
    case 7:
        return officeOp(op, pick) ? Biased::Done : Biased::Again;
    case 8:
        op.kind = Op::Closing;
        op.tick = true;
        return Biased::Done;
    default:
        break;
    }
    return Biased::Go;
}

bool TillWorkload::ranged(Op& op, int r, Context& c, Pick& pick) const
{
    const Screen& s = c.s;
    if (r < 22) {
        if (s.items.size() >= 4)
            return false;
        op.kind = Op::Key;
        op.product = shop::Products[pick(3)];
        op.tick = false;
        return true;
    }
    if (r < 50) {
        if (s.empty())
            return false;
        payment(op, c, pick);
    } else if (r < 60) {
        op.kind = s.empty() ? Op::Bare : Op::Return;
        static const char* const values[] = {"5", "10", "15", "7.5"};
        op.amount = recfx::m(values[pick(4)]);
        for (long g = 0; g < c.goods(); ++g)
            op.restock.push_back(pick(3) != 0);
    } else if (r < 66) {
        if (s.empty())
            return false;
        op.kind = Op::Park;
        op.tick = false;
    } else if (r < 72) {
        return recall(op, c, pick);
    } else if (r < 84) {
        return settlement(op, c, pick);
    } else if (r < 88) {
        op.kind = Op::Move;
        op.in = pick(2) == 0;
        op.amount = Money::fromUnits(5 + pick(20));
    } else if (r < 94) {
        op.kind = pick(2) == 0 ? Op::Close : Op::Kill;
        op.soon = op.soon || pick(2) == 0;
        op.alive = op.kind == Op::Kill && op.soon && pick(4) == 0;
        op.powerCut = op.kind == Op::Kill && !op.alive && pick(3) == 0;
        op.tick = false;
    } else {
        if (s.empty() && m_books.tills[op.till].strays.empty())
            return false;
        op.kind = Op::Empty;
        op.tick = false;
    }
    return true;
}

std::vector<int> TillWorkload::notesFor(Money amount, bool cover, const Context& c, Pick& pick) const
{
    // Notes that cover `amount` (at least), or that stay within it (at most).
    std::vector<int> out;
    Money sum;
    for (const int n : c.unused) {
        if (cover && sum >= amount)
            break;
        if (!cover && (sum + m_books.notes.at(n) > amount || pick(2) == 0))
            continue;
        out.push_back(n);
        sum += m_books.notes.at(n);
    }
    if (cover && sum < amount)
        out.clear();
    return out;
}

void TillWorkload::payment(Op& op, const Context& c, Pick& pick) const
{
    op.kind = Op::Pay;
    // Credit notes and split payments the most: they hold most claims.
    static const Way ways[] = {Way::Cash,    Way::Cash,    Way::Cheque,       Way::DebitCard,    Way::CreditCard,
                               Way::Notes,   Way::Notes,   Way::Notes,        Way::Notes,        Way::Split,
                               Way::Split,   Way::Split,   Way::SplitInvoice, Way::SplitInvoice, Way::Account,
                               Way::Account, Way::Internal};
    op.way = ways[pick(int(std::size(ways)))];
    op.cashSale = pick(4) == 0 && op.way <= Way::Split;
    if (op.way == Way::Notes) {
        op.notes = notesFor(c.total(), true, c, pick);
        op.issueExcess = pick(5) != 0;
        const int slip = pick(6);
        op.zeroValue = slip == 0;
        op.otherValue = slip == 1;
        if (op.notes.empty())
            op.way = Way::Cash;
    } else if (op.way == Way::Split || op.way == Way::SplitInvoice) {
        op.notes = notesFor(toCents(c.total()) - Money::fromCents(op.way == Way::SplitInvoice ? 1 : 0), false, c, pick);
        if (op.way == Way::SplitInvoice) {
            const Money left = toCents(c.total()) - m_books.worth(op.notes);
            op.amount = left > Money::fromUnits(1) && pick(2) ? Money::fromUnits(1) : Money();
        }
    } else if (op.way == Way::Internal) {
        op.cashSale = false;
    }
    // The voucher for the next purchase after a sale settled at once; now and then its note given up.
    op.voucher = op.way <= Way::Split && op.way != Way::Notes && pick(3) == 0;
    op.onDifference = op.voucher && pick(2) == 0;
    // A cash sale's voucher goes to its customer, with no list to cancel.
    op.giveUpNote = ((op.voucher && !op.cashSale) || op.way == Way::Notes) && pick(8) == 0;
    // Now and then the notes listed are used, or the invoices settled, at the other till while the dialog is open.
    if (!op.notes.empty() && pick(4) == 0)
        noteUsedMeanwhile(op);
}

void TillWorkload::noteUsedMeanwhile(Op& op) const
{
    // The other till, its sale empty, sells goods paid with the first note listed here while this step's dialog is
    // open.
    Op other;
    other.kind = Op::Pay;
    other.till = 1 - op.till;
    other.customer = op.customer;
    const Money valor = m_books.notes.at(op.notes.front());
    if (!m_books.tills[other.till].screen.empty())
        return;
    Op key;
    key.till = other.till;
    key.product = valor >= shop::price(11) ? 11 : valor >= shop::price(13) ? 13 : 12;
    op.race.push_back(key);
    // A note worth less than the goods pays a part of them.
    other.way = valor >= shop::price(key.product) ? Way::Notes : Way::Split;
    other.notes = {op.notes.front()};
    op.race.push_back(other);
}

void TillWorkload::otherTillFirst(Op& op)
{
    // The other till takes the same parked sale, or settles the same customer's invoices, first.
    Op other;
    other.kind = op.kind;
    other.till = 1 - op.till;
    other.parked = op.parked;
    other.customer = op.customer;
    op.race.push_back(other);
}

bool TillWorkload::recall(Op& op, const Context& c, Pick& pick) const
{
    // Now and then over a sale being keyed, which it must not join.
    if ((!c.s.empty() && pick(2) != 0) || m_books.parked.empty())
        return false;
    op.kind = Op::Recall;
    auto at = m_books.parked.begin();
    std::advance(at, pick(int(m_books.parked.size())));
    op.parked = at->first;
    op.tick = false;
    // Now and then the other till takes the same parked sale first.
    if (c.s.empty() && m_books.tills[1 - op.till].screen.empty() && pick(4) == 0)
        otherTillFirst(op);
    return true;
}

bool TillWorkload::settlement(Op& op, const Context& c, Pick& pick) const
{
    std::vector<int> owing;
    for (const auto& [numero, invoice] : m_books.invoices)
        if (!invoice.settled && std::find(owing.begin(), owing.end(), invoice.customer) == owing.end())
            owing.push_back(invoice.customer);
    if (owing.empty())
        return false;
    op.kind = Op::Settle;
    op.customer = owing[size_t(pick(int(owing.size())))];
    Money due;
    for (const auto& [numero, invoice] : m_books.invoices)
        if (invoice.customer == op.customer && !invoice.settled)
            due += toCents(invoice.deve);
    if (pick(2) == 0)
        op.notes = notesFor(due, false, c, pick);
    // Now and then the other till settles them first, or pays with a note listed here.
    if (!op.notes.empty() && pick(4) == 0) {
        noteUsedMeanwhile(op);
    } else if (pick(4) == 0) {
        otherTillFirst(op);
    }
    return true;
}

void TillWorkload::fault(Op& op, const Context& c, Pick& pick)
{
    // A sale paid with notes, or with a voucher, meets a row fault most often: the sale refused with its notes listed,
    // or the note it owes refused, or its answer lost, after the sale.
    if (op.kind == Op::Pay && (!op.notes.empty() || op.voucher) && pick(3) == 0) {
        op.fault = {Fault(1 + pick(4)), 1, !op.notes.empty() && pick(2) == 0 ? QString() : QStringLiteral("ncemitida")};
        // Or the answer to the line of the note lost, once the sale took its own lines: the till never heard of it.
        if (pick(4) == 0)
            op.fault = {Fault::LostAfter, int(c.goods()) + 1, QStringLiteral("consumo")};
        return;
    }
    // Steps that leave claims behind when refused meet a fault more often. Most faults go to the next statement in
    // turn for the kind of step; some to a row of the books.
    const bool leaves = (op.kind == Op::Pay && (!op.notes.empty() || op.voucher)) || op.kind == Op::Bare;
    if (pick(100) >= (leaves ? 60 : 40))
        return;
    op.fault.kind = Fault(1 + pick(4));
    if (op.kind == Op::Kill) {
        op.fault.statement = true;
        op.fault.at = 1 + pick(8);
    } else if (pick(4) != 0) {
        op.fault.statement = true;
        const int kind = int(op.kind) * 16 + int(op.way);
        if (!m_turn.count(kind))
            m_turn[kind] = 1 + pick(6);
        op.fault.at = m_turn[kind];
    } else {
        op.fault.at = 1 + pick(3);
        // Now and then at a row of one table, which reaches further into a step (the note after a sale).
        static const char* const tables[] = {"documentos", "ncemitida", "ncpagdoc",    "docpag",
                                             "vendas",     "clientes",  "compensacoes"};
        if (pick(3) == 0)
            op.fault.table = QString::fromLatin1(tables[pick(int(std::size(tables)))]);
        else if (op.kind == Op::Pay && !op.notes.empty() && pick(2) == 0)
            op.fault.at = 1; // the notes' own row: the sale refused, its notes listed
        else if (op.kind == Op::Bare && pick(2) == 0)
            op.fault = {Fault::LostAfter, 1, QStringLiteral("consumo")}; // the value's line, the till never told
    }
}

bool TillWorkload::officeOp(Op& op, Pick& pick) const
{
    // Now and then "Fechar" in the back office, on a session a till may still have open.
    if (pick(4) == 0) {
        op.kind = Op::Shut;
        op.idcx = m_books.filesUnder(pick(2));
        op.tick = false;
        if (op.idcx)
            return true;
    }
    // The tills' sales; most often one whose note is still owed, as it stands now.
    std::vector<DocId> sales, owing;
    for (const auto& [id, e] : m_books.docs)
        if (!e.seeded && (id.first == QStringLiteral("TK") || id.first == QStringLiteral("VD")))
            sales.push_back(id);
    for (const auto& [sale, o] : m_books.owed)
        if (!m_books.issued.count(sale))
            owing.push_back(m_books.standing(sale).value_or(sale));
    if (sales.empty())
        return false;
    const std::vector<DocId>& from = !owing.empty() && pick(3) != 0 ? owing : sales;
    op.target = from[size_t(pick(int(from.size())))];
    const Expected& e = m_books.docs.at(op.target);
    op.stock = pick(2) == 0;
    op.customer = shop::Customers[pick(3)];
    op.tick = false;
    // Now and then what is refused: a cancel of a sale cancelled, a reactivation of one that stands.
    if (e.cancelled)
        op.kind = pick(5) == 0 ? Op::Cancel : Op::Reactivate;
    else if (op.target.first == QStringLiteral("TK") && pick(2) == 0)
        op.kind = Op::Convert;
    else
        op.kind = pick(8) == 0 ? Op::Reactivate : Op::Cancel;
    return true;
}

void TillWorkload::met(const Op& op, bool met)
{
    // The next statement in turn for the next fault of this kind of step; past the last, the first again.
    if (op.fault.statement && op.fault.counting == LinkRelay::Counting::Every) {
        const int kind = int(op.kind) * 16 + int(op.way);
        m_turn[kind] = met ? op.fault.at + 1 : 1;
    }
}

} // namespace tillmodel
