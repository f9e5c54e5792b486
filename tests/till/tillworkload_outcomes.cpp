#include "tests/till/tillauditor.h"
#include "tests/till/tillworkload.h"

#include "tests/till/test_recordingfixture.h"

#include <algorithm>

// What each step may come to: what it asks the till to record, what the till may tell of it, the screens it may leave.
namespace tillmodel {

namespace {

// The notes a payment names, each at its value.
void nameNotes(Expected& e, const Op& op, const std::map<int, Money>& notes)
{
    for (const int n : op.notes)
        e.notes[n] = notes.at(n);
}

// A payment of `cash` in money and `named` in credit notes, as its parts.
void paidInParts(Expected& e, Money cash, Money named)
{
    if (cash != Money())
        e.parts.insert({1, cash});
    if (named > Money())
        e.parts.insert({8, named});
}

} // namespace

Heard TillWorkload::hear(const Op& op, const QList<Notice>& told) const
{
    // A receipt or stock of the invoicing database that failed after a commit says that it was recorded.
    Heard h;
    for (const Notice& n : told) {
        if (n.kind != Notice::Kind::Error && n.kind != Notice::Kind::Warning)
            continue;
        if (n.text.contains(QStringLiteral("deve ser superior a zero"))) {
            if (!op.zeroValue)
                h.wrong = "told \"" + str(n.text) + "\" of a value nobody keyed as nothing";
            h.slip = true;
        } else if (n.text.contains(QStringLiteral("O valor da nota de crédito é o que a venda"))) {
            if (!op.otherValue)
                h.wrong = "told \"" + str(n.text) + "\" of a value nobody keyed as another";
            h.slip = true;
        } else if (n.text == QStringLiteral("Falta abrir a sessão!") ||
                   n.text == QStringLiteral("A sessão ainda não foi aberta") ||
                   n.text == QStringLiteral("A sessão já foi fechada!")) {
            h.noSession = true;
        } else if (toldBy(n.text) == Told::Contradicting) {
            h.wrong = "told \"" + str(n.text) + "\", which says both that nothing was recorded and that nobody knows";
        } else if (!n.text.contains(QStringLiteral("não foi impresso")) &&
                   !n.text.contains(QStringLiteral("stock da facturação")) &&
                   !n.text.contains(QStringLiteral("sinal de vida"))) {
            (n.text.contains(QStringLiteral("que se lhe segue")) ? h.follow : h.main) << n.text;
            h.settled = h.settled || n.text.contains(QStringLiteral("sai do ecrã")) ||
                        n.text.contains(QStringLiteral("noutro ecrã")) ||
                        n.text.contains(QStringLiteral("foi anulada entretanto"));
        }
        if (!h.wrong.empty())
            return h;
    }
    return h;
}

std::vector<Attempt> TillWorkload::plan(const Op& op) const
{
    switch (op.kind) {
    case Op::Pay:
        return planPay(op);
    case Op::Bare:
    case Op::Return:
        return planNote(op);
    case Op::Settle:
        return {planSettle(op)};
    case Op::Move: {
        Attempt a;
        a.what = "the cash movement";
        a.movement = CashMovement{op.in, op.amount, QString()};
        return {a};
    }
    case Op::Open:
    case Op::Closing: {
        Attempt a;
        a.what = op.kind == Op::Open ? "the cash session's opening" : "the cash closing";
        (op.kind == Op::Open ? a.opening : a.closing) = true;
        return {a};
    }
    default:
        return {};
    }
}

std::vector<Attempt> TillWorkload::planPay(const Op& op) const
{
    // The payment of an empty sale is none: the button does nothing.
    if (m_books.tills[op.till].screen.empty())
        return {};
    Attempt a;
    a.what = "the sale";
    Expected e = saleOf(op, a.valid);
    if (op.way == Way::SplitInvoice) {
        a.docs = invoiced(op, e, a.valid);
        return {a};
    }
    const std::optional<Owed> owes = paidBy(op, e, a.valid);
    // A voucher of nothing is issued all the same, as the percentage gives it; but nobody is owed it.
    if (owes && owes->valor > Money())
        e.owes = owes;
    a.docs.push_back(e);
    if (!owes)
        return {a};
    // The note that issues it: its customer is the sale's, or the one picked for it.
    Attempt x;
    x.what = owes->tipo == 1 ? "the note of the excess" : "the discount voucher";
    x.givenUp = op.giveUpNote;
    // A value keyed as nothing, or as other than what the sale owes, issues nothing.
    x.valid = !op.zeroValue && !op.otherValue;
    Expected n;
    n.doc = QStringLiteral("NC");
    n.total = -owes->valor;
    n.net = -withoutVat(owes->valor, 23);
    n.cliente = op.customer;
    n.pagamento = 7;
    n.tipo = 1;
    n.idcx = m_books.filesUnder(op.till);
    n.followUp = true;
    n.lines.insert(lineOf(0, 23, owes->valor, owes->valor, true, Money()));
    n.vat[23] = owes->valor;
    x.docs.push_back(n);
    return {a, x};
}

Expected TillWorkload::saleOf(const Op& op, bool& valid) const
{
    // The goods on the screen, at their value (at cost for internal use), each taking one out of stock; only goods,
    // and notes that may still pay.
    const TillBook& t = m_books.tills[op.till];
    const Screen& s = t.screen;
    bool goods = false, values = false;
    Expected e;
    e.doc = op.cashSale ? QStringLiteral("VD") : QStringLiteral("TK");
    e.idcx = m_books.filesUnder(op.till);
    e.cliente = op.cashSale ? op.customer : 0;
    for (const Item& g : s.items) {
        if (g.isValue()) {
            values = true;
            continue;
        }
        goods = true;
        const Money valor = op.way == Way::Internal ? shop::cost(g.codigo) : g.valor;
        e.total += valor;
        e.stock[g.codigo] -= Money::fromUnits(1);
        e.lines.insert(lineOf(g.codigo, g.iva, op.way == Way::Internal ? valor : shop::price(g.codigo), valor, false,
                              -Money::fromUnits(1)));
        e.vat[g.iva] += valor;
        e.net += withoutVat(valor, g.iva);
    }
    valid = !s.stale() && goods && !values && m_books.usable(op.notes);
    return e;
}

std::optional<Owed> TillWorkload::paidBy(const Op& op, Expected& e, bool& valid) const
{
    // How the sale is paid, and what it owes its customer beside it: the excess of its notes, or the voucher for the
    // next purchase.
    const int station = m_books.tills[op.till].station;
    const int run = m_books.tills[op.till].run;
    const Money total = e.total;
    const Money named = m_books.worth(op.notes);
    switch (op.way) {
    case Way::Cash:
    case Way::Cheque:
    case Way::DebitCard:
    case Way::CreditCard:
        e.pagamento = int(op.way) + 1;
        if (op.voucher)
            return Owed{2, voucherOf(total, recfx::m("10")), 23, e.cliente, station, run};
        break;
    case Way::Notes:
        e.pagamento = 8;
        nameNotes(e, op, m_books.notes);
        valid = valid && named >= total;
        if (named > total && op.issueExcess)
            return Owed{1, named - total, 0, e.cliente, station, run};
        break;
    case Way::Split:
        e.pagamento = 9;
        nameNotes(e, op, m_books.notes);
        paidInParts(e, toCents(total) - named, named);
        valid = valid && named <= toCents(total);
        if (op.voucher && (named.isZero() || op.onDifference))
            return Owed{2, voucherOf(total - named, recfx::m("10")), 23, e.cliente, station, run};
        break;
    case Way::Account:
        e.doc = QStringLiteral("FA");
        e.cliente = op.customer;
        e.pagamento = 5;
        e.tipo = 1;
        e.deve = total;
        e.debt[op.customer] = total;
        break;
    case Way::Internal:
        e.pagamento = 6;
        e.tipo = 1;
        e.deve = total;
        break;
    case Way::SplitInvoice:
        break;
    }
    return std::nullopt;
}

std::vector<Expected> TillWorkload::invoiced(const Op& op, Expected e, bool& valid) const
{
    // The invoice of the part not paid, and the receipt of the part paid, recorded together.
    const Money named = m_books.worth(op.notes);
    e.doc = QStringLiteral("FA");
    e.cliente = op.customer;
    e.pagamento = 9;
    e.tipo = 1;
    e.deve = toCents(e.total) - op.amount - named;
    e.debt[op.customer] = e.deve;
    valid = valid && e.deve > Money();
    if (op.amount + named <= Money())
        return {e};
    Expected r;
    r.doc = QStringLiteral("RC");
    r.total = op.amount + named;
    r.net = r.total;
    r.cliente = op.customer;
    r.pagamento = 9;
    r.idcx = e.idcx;
    r.receipt = true;
    nameNotes(r, op, m_books.notes);
    paidInParts(r, op.amount, named);
    return {e, r};
}

std::vector<Attempt> TillWorkload::planNote(const Op& op) const
{
    const TillBook& t = m_books.tills[op.till];
    const Screen& s = t.screen;
    Attempt a;
    a.what = op.kind == Op::Bare ? "the credit note" : "the credit note of the goods returned";
    Expected e;
    e.doc = QStringLiteral("NC");
    e.cliente = op.customer;
    e.pagamento = 7;
    e.tipo = 1;
    e.idcx = m_books.filesUnder(op.till);
    std::vector<Item> lines = s.items;
    if (op.kind == Op::Bare) {
        lines = {Item{0, op.amount, 23, std::nullopt, op.customer, shop::nameOf(op.customer)}};
        a.valid = s.empty();
    }
    Money total;
    size_t goods = 0, values = 0;
    bool excess = false;
    bool theirs = true;
    for (const Item& i : lines) {
        total += i.valor;
        if (i.isValue()) {
            ++values;
            excess = excess || i.follows.has_value();
            theirs = theirs && (i.customer == 0 || i.customer == op.customer);
            // What a sale owes is issued once, while its sale stands: by the document it stands as now.
            if (i.follows) {
                e.claim = i.follows;
                e.follows = m_books.standing(*i.follows);
                theirs = theirs && m_books.issuable(*i.follows);
            }
            e.lines.insert(lineOf(0, i.iva, i.valor, i.valor, true, Money()));
        } else {
            // Each product asks whether its goods go back; a no leaves its stock as it is.
            const bool back = goods < op.restock.size() ? op.restock[goods] : true;
            ++goods;
            if (back)
                e.stock[i.codigo] += Money::fromUnits(1);
            e.lines.insert(lineOf(i.codigo, i.iva, i.valor, i.valor, true, back ? Money::fromUnits(1) : Money()));
        }
        e.vat[i.iva] += i.valor;
        e.net -= withoutVat(i.valor, i.iva);
    }
    e.total = -total;
    if (op.kind == Op::Return)
        // An excess goes on a note of its own; every value is the customer's it was keyed for.
        a.valid = !s.stale() && !s.empty() && theirs && (!excess || (goods == 0 && values == 1));
    a.docs.push_back(e);
    return {a};
}

Attempt TillWorkload::planSettle(const Op& op) const
{
    Attempt a;
    a.what = "the receipt";
    Expected e;
    e.doc = QStringLiteral("RC");
    e.cliente = op.customer;
    e.pagamento = 9;
    e.idcx = m_books.filesUnder(op.till);
    // Each invoice is asked for in its cents; the debt goes down by what it owed.
    Money due;
    for (const auto& [numero, invoice] : m_books.invoices)
        if (invoice.customer == op.customer && !invoice.settled) {
            e.settles[numero] = invoice.deve;
            due += toCents(invoice.deve);
            e.debt[op.customer] -= invoice.deve;
        }
    e.total = due;
    e.net = due;
    const Money named = m_books.worth(op.notes);
    nameNotes(e, op, m_books.notes);
    paidInParts(e, due - named, named);
    a.valid = !e.settles.empty() && m_books.usable(op.notes) && named <= due;
    a.docs.push_back(e);
    return a;
}

ScreenOutcome TillWorkload::screens(const Op& op, const std::vector<Attempt>& attempts, const Heard& heard) const
{
    const bool failed = heard.failed() || heard.noSession;
    const Screen& s = m_books.tills[op.till].screen;
    const std::vector<Item>& before = s.items;
    const bool present = !attempts.empty() && attempts.front().present;
    ScreenOutcome may;
    switch (op.kind) {
    case Op::Key:
        // A line is keyed only under a session that takes it.
        if (!m_books.filing(op.till))
            may.allowed = {before};
        else
            keying(may, before, goodsItem(op.product), failed);
        break;
    case Op::Pay:
        paying(may, op, attempts);
        break;
    case Op::Bare:
    case Op::Return:
        noting(may, op, present, failed, heard.settled);
        break;
    case Op::Park:
        parking(may, before, failed);
        break;
    case Op::Recall:
        recalling(may, op, before, failed);
        break;
    case Op::Empty: {
        // The goods, the values keyed and the notes listed go; the line of a note a recorded sale still owes stays.
        std::vector<Item> kept;
        for (const Item& i : before)
            if (i.follows && m_books.owed.count(*i.follows) && m_books.issuable(*i.follows))
                kept.push_back(i);
        may.allowed = {kept};
        if (failed) {
            may.allowed.push_back(before);
            may.mayStale = true;
        }
        // An empty screen has nothing to empty: the lines it never heard of may stay.
        may.clears = !failed && !before.empty();
        may.mustSurface = !failed && !before.empty();
        break;
    }
    case Op::Close:
    case Op::Kill:
    case Op::Start:
        // A new run shows at once what its station's sales owe, its dead run's included.
        may.allowed = {{}};
        may.clears = true;
        may.mustSurface = !failed;
        break;
    default:
        may.allowed = {before};
        break;
    }
    return may;
}

void TillWorkload::keying(ScreenOutcome& may, const std::vector<Item>& before, const Item& line, bool failed) const
{
    // The line keyed stays on the screen; refused, it may not have been keyed at all.
    may.inserted = {line};
    std::vector<Item> with = before;
    with.push_back(line);
    may.allowed = {with};
    if (failed)
        may.allowed.push_back(before);
}

void TillWorkload::paying(ScreenOutcome& may, const Op& op, const std::vector<Attempt>& attempts) const
{
    const Screen& s = m_books.tills[op.till].screen;
    if (attempts.empty() || !attempts.front().present) {
        may.allowed = {s.items};
        if (s.stale())
            may.allowed.push_back({});
        return;
    }
    may.clears = true;
    may.allowed = {{}};
    // What the sale owes, not issued: its line stays, to be issued later, keyed for the customer picked for it.
    if (attempts.size() > 1) {
        const Money valor = -attempts[1].docs[0].total;
        Item line{0, valor, 23, attempts[0].recorded.front(), op.customer, shop::nameOf(op.customer)};
        may.inserted.push_back(line);
        // Refused, its outcome not known, or its value keyed as nothing or another (a slip), the note comes back at
        // once: its own line, or the claim read from where the sale keeps it; issued meanwhile on another screen that
        // showed it, nothing of it is kept for this one.
        if (!attempts[1].present && !attempts[1].givenUp && m_books.issuable(attempts[0].recorded.front())) {
            may.allowed.push_back({line});
            may.mustSurface = true;
        }
    } else if (attempts[0].told == Told::Unknown && attempts[0].docs[0].owes) {
        // Gone in though nobody knew: what it owes is on the screen at once.
        may.inserted.push_back(m_books.owedLine(attempts[0].recorded.front()));
        may.mustSurface = true;
    }
}

void TillWorkload::noting(ScreenOutcome& may, const Op& op, bool present, bool failed, bool settled) const
{
    const Screen& s = m_books.tills[op.till].screen;
    const std::vector<Item>& before = s.items;
    const Item value{0, op.amount, 23, std::nullopt, op.customer, shop::nameOf(op.customer)};
    if (present) {
        may.clears = true;
        may.allowed = {{}};
        if (op.kind == Op::Bare)
            may.inserted = {value};
        return;
    }
    if (op.kind == Op::Bare) {
        keying(may, before, value, failed);
        return;
    }
    may.allowed = {before};
    if (s.stale())
        may.allowed.push_back({});
    // Refused for a claim another screen issued or its customer gave up since, or whose sale the back office
    // cancelled, the line of it leaves the screen: nothing is owed any more.
    std::vector<Item> kept;
    for (const Item& i : before)
        if (!i.follows || m_books.issuable(*i.follows))
            kept.push_back(i);
    if (settled && kept.size() == before.size())
        may.wrong = "told that the note leaves the screen, where it is still owed";
    else if (settled)
        may.allowed = {kept};
    else if (kept.size() != before.size())
        may.allowed.push_back(kept);
}

void TillWorkload::parking(ScreenOutcome& may, const std::vector<Item>& before, bool failed) const
{
    // Parked, with exactly what the screen showed and its total.
    const std::vector<int> fresh = m_books.freshParked();
    if (fresh.size() > 1) {
        may.wrong = "parked " + std::to_string(fresh.size()) + " sales at once";
    } else if (!fresh.empty()) {
        may.parks = std::pair(fresh.front(), before);
        may.clears = true;
        may.allowed = {{}};
        if (failed) {
            may.allowed.push_back(before);
            may.mayStale = true;
        }
    } else {
        if (!failed && !before.empty())
            may.wrong = "the sale was not parked, and nothing was told";
        may.allowed = {before};
    }
}

void TillWorkload::recalling(ScreenOutcome& may, const Op& op, const std::vector<Item>& before, bool failed) const
{
    const bool known = op.parked > 0 && m_books.parked.count(op.parked);
    const bool gone = known && !m_books.stillParked(op.parked);
    // A parked sale comes back only into an empty sale.
    if (gone && !before.empty()) {
        may.wrong = "parked sale " + std::to_string(op.parked) + " was taken back over the sale on the screen";
    } else if (gone) {
        const std::vector<Item>& back = m_books.parked.at(op.parked);
        may.recalls = op.parked;
        may.clears = true;
        may.inserted = back;
        // Taken back, its lines are shown; unless the answer was lost, and they are lines the screen never heard of.
        may.allowed = {back};
        if (failed)
            may.allowed.push_back({});
    } else {
        if (!failed && known && before.empty())
            may.wrong = "parked sale " + std::to_string(op.parked) + " was not taken back, and nothing was told";
        may.allowed = {before};
    }
}

} // namespace tillmodel
