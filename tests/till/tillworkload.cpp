/*
 * Turns the workload's steps and verdicts into words for test failure reports, and builds the
 * steps of fixed rows. toldBy classifies a till message by its phrases for nothing recorded and
 * for not known, and the name functions label enum values by indexing arrays in declaration order.
 * Op::describe builds a one-line account of a step from its kind and that kind's fields (through
 * describeKind), then its customer, notes, keep-alive, fault and race, describing each raced step
 * in turn. The builders fill a default Op; with and expecting attach a fault plan or expected
 * verdicts to one already built.
 */
#include "tests/till/tillworkload.h"

#include "tests/till/test_recordingfixture.h"

#include <algorithm>
#include <sstream>

namespace tillmodel {

const char* name(Told t)
{
    // Indexed by the enum's value, so the labels must follow Told's declaration order, and a new
    // enumerator needs a label here too.
    static const char* const names[] = {"recorded", "nothing recorded", "not known", "contradicting", "untold"};
    return names[int(t)];
}

Told toldBy(const QString& words)
{
    // The till's phrases for not knowing whether the write went in. They are matched as
    // substrings, so one message may carry phrases of both kinds.
    const bool unknown =
        words.contains(QStringLiteral("Não se sabe se")) || words.contains(QStringLiteral("Confirme se ficou gravad"));
    const bool nothing = words.contains(QStringLiteral("Nada foi gravado")) ||
                         words.contains(QStringLiteral("não foi registad")) ||
                         words.contains(QStringLiteral("não foi emitid")) ||
                         words.contains(QStringLiteral("foi emitida entretanto noutro ecrã"));
    // A message with both kinds of phrase gives the operator two opposite answers, so it gets a
    // verdict of its own rather than either one.
    if (unknown && nothing)
        return Told::Contradicting;
    // With neither phrase, a plain error text comes out Untold, not Nothing.
    return unknown ? Told::Unknown : nothing ? Told::Nothing : Told::Untold;
}

const char* name(Fault f)
{
    static const char* const names[] = {"none", "disk full", "lock timeout", "link lost before", "link lost after"};
    return names[int(f)];
}

namespace {

const char* wayName(Way w)
{
    // Follows Way's declaration order; for example, Way::SplitInvoice is index 6, "split
    // invoiced".
    static const char* const names[] = {"cash",  "cheque",         "debit card", "credit card", "credit notes",
                                        "split", "split invoiced", "on account", "internal use"};
    return names[int(w)];
}

// What the kind of step is told as, and whatever its payment adds.
void describeKind(std::ostringstream& o, const Op& op)
{
    switch (op.kind) {
    case Op::Key:
        o << " product " << op.product;
        break;
    case Op::Pay:
        o << " " << wayName(op.way) << (op.cashSale ? " as a cash sale" : "");
        // For a split invoice, amount holds the part paid in cash.
        if (op.way == Way::SplitInvoice)
            o << " (" << str(op.amount) << " in cash)";
        if (op.way == Way::Notes && !op.issueExcess)
            o << " (no excess note)";
        if (op.voucher)
            o << ", the voucher on" << (op.onDifference ? " (on the difference)" : "");
        if (op.giveUpNote)
            o << ", the note that follows given up";
        if (op.zeroValue)
            o << ", the note's value keyed as nothing";
        if (op.otherValue)
            o << ", the note's value keyed as another";
        break;
    case Op::Bare:
        o << " of " << str(op.amount);
        break;
    case Op::Return:
        // The answers are listed only when at least one is a no. All yes, or none given (which the
        // planner treats as yes), is the usual return and adds nothing.
        if (std::find(op.restock.begin(), op.restock.end(), false) != op.restock.end()) {
            o << ", back into stock:";
            for (const bool b : op.restock)
                o << (b ? " yes" : " no");
        }
        break;
    case Op::Recall:
        o << " " << op.parked;
        break;
    case Op::Kill:
        o << (op.powerCut ? ", its power cut" : "")
          << (op.soon ? ", started again at once" : ", started again long after")
          << (op.alive ? ", the old run alive after all" : "");
        break;
    case Op::Cancel:
        o << (op.stock ? ", its goods back into stock" : ", its goods left out of stock");
        break;
    case Op::Reactivate:
        o << (op.stock ? ", its goods taken out of stock again" : ", the stock left as it is");
        break;
    case Op::Move:
        o << (op.in ? " in " : " out ") << str(op.amount);
        break;
    case Op::Open:
        o << " with " << str(op.amount);
        break;
    default:
        break;
    }
}

} // namespace

bool Op::usesNotes() const
{
    // A notes or split payment with an empty list hands over no notes, so a split paid wholly in
    // money gives false.
    return kind == Pay && (way == Way::Notes || way == Way::Split || way == Way::SplitInvoice) && !notes.empty();
}

std::string Op::describe() const
{
    std::ostringstream o;
    // Indexed by Kind, so the labels follow its order. Closing and Shut share a label; Shut is
    // told apart by its prefix and its session number below.
    static const char* const kinds[] = {"key",
                                        "pay",
                                        "issue a note",
                                        "return on a note",
                                        "park",
                                        "recall",
                                        "settle invoices",
                                        "move cash",
                                        "empty the sale",
                                        "open the session",
                                        "close the till",
                                        "kill the till",
                                        "close the cash session",
                                        "cancel",
                                        "reactivate",
                                        "convert into a cash sale",
                                        "close the cash session",
                                        "start"};
    // Shut is tested before office() because it lies inside the office range yet names a cash
    // session rather than a target sale.
    if (kind == Shut)
        o << "back office: " << kinds[kind] << " " << idcx << " (\"Fechar\")";
    else if (office())
        o << "back office: " << kinds[kind] << " " << str(target);
    else if (kind == Start)
        o << (lastRelease ? "a run of the last release on till " : "a second run of the station of till ") << beside + 1
          << (lapse ? " starts, as that till's link is lost unnoticed" : " starts");
    else if (till == 2)
        o << "the station's second run: " << kinds[kind];
    else
        o << "till " << till + 1 << ": " << kinds[kind];
    describeKind(o, *this);
    // These kinds take no customer of their own, so any customer field set on them is not printed.
    if (customer && kind != Key && kind != Park && kind != Recall && kind != Move && kind != Empty && kind != Cancel &&
        kind != Reactivate)
        o << " for customer " << customer;
    if (!notes.empty()) {
        o << " with notes";
        for (int n : notes)
            o << " " << n;
    }
    if (tick)
        o << ", the keep-alive ticking in its dialogs";
    if (cutAt)
        o << ", the server ending the link as the keep-alive ticks in dialog " << cutAt;
    if (fault.kind != Fault::None) {
        // Indexed by int(fault.counting), so the order must match LinkRelay::Counting's values.
        static const char* const counted[] = {"statement ", "COMMIT ", "statement ending its transaction "};
        // Without statement, at counts the rows written to the books, limited to table when one is
        // named.
        o << ", fault: " << name(fault.kind) << " at " << (fault.statement ? counted[int(fault.counting)] : "row ")
          << fault.at;
        if (!fault.table.isEmpty())
            o << " of " << str(fault.table);
    }
    if (!race.empty()) {
        // raceAt wins over raceFirst when both are set.
        if (raceAt)
            o << ", as its statement " << raceAt << " is on its way {";
        else
            o << (raceFirst ? ", as its first dialog opens {" : ", while its dialog is open {");
        for (size_t i = 0; i < race.size(); ++i)
            o << (i ? "; " : "") << race[i].describe();
        o << "}";
    }
    return o.str();
}

Op key(int till, int product, int times)
{
    Op op;
    op.till = till;
    op.product = product;
    // Here amount is the number of times the product is keyed.
    op.amount = Money::fromUnits(times);
    return op;
}

Op pay(int till, Way way, std::vector<int> notes, int customer)
{
    Op op;
    op.kind = Op::Pay;
    op.till = till;
    op.way = way;
    op.notes = std::move(notes);
    op.customer = customer;
    return op;
}

Op note(int till, Op::Kind kind, const char* value, int customer)
{
    Op op;
    op.kind = kind;
    op.till = till;
    op.amount = recfx::m(value);
    op.customer = customer;
    return op;
}

Op settle(int till, int customer, std::vector<int> notes)
{
    Op op;
    op.kind = Op::Settle;
    op.till = till;
    op.customer = customer;
    op.notes = std::move(notes);
    return op;
}

Op empty(int till)
{
    Op op;
    op.kind = Op::Empty;
    op.till = till;
    return op;
}

Op with(Op op, Fault fault, const char* table, std::vector<Told> expect, int at)
{
    // statement and counting keep their defaults, so this plan counts rows written.
    op.fault = {fault, at, QString::fromLatin1(table)};
    op.expect = std::move(expect);
    return op;
}

Op expecting(Op op, std::vector<Told> expect)
{
    // The fault plan is left as it is; only the expected verdicts change.
    op.expect = std::move(expect);
    return op;
}

} // namespace tillmodel
