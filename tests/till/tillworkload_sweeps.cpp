#include "tests/till/tillmodel.h"

#include <algorithm>

// The fixed steps the sweeps play, each with what its turns prepare in the books and the steps before it: each
// operation of the till's money; two tills racing inside one step; what a sale owes its customer through every life of
// the sale and of the tills; the cash closing.
namespace tillmodel {

namespace {

const Told Recorded = Told::Recorded;
const Told Nothing = Told::Nothing;

Op kind(Op::Kind k)
{
    Op op;
    op.kind = k;
    return op;
}

std::function<std::vector<Op>()> steps(std::vector<Op> ops)
{
    return [ops] { return ops; };
}

} // namespace

class TillMoney::Sweeps
{
public:
    explicit Sweeps(TillMoney& m) : m(m) {}

    std::vector<SweepCase> operations();
    std::vector<SweepCase> races();
    std::vector<SweepCase> lives();
    std::vector<SweepCase> closings();

private:
    // The note handed over, issued before each turn.
    std::function<void()> issue(const char* value)
    {
        return [this, value] { fresh = m.seedNote(recfx::m(value)); };
    }
    // One invoice of customer 30 owing at each turn, whatever the turns before left: a settlement's statements stay as
    // many from turn to turn.
    void oneOwing(const char* value)
    {
        if (std::none_of(m.m_books.invoices.begin(), m.m_books.invoices.end(),
                         [](const auto& i) { return i.second.customer == 30 && !i.second.settled; }))
            m.seedInvoice(30, recfx::m(value));
    }
    // The note handed over, and the next ticket's number, read as each turn begins: the back office's steps name it.
    std::function<void()> owing(const char* value)
    {
        return [this, value] {
            fresh = m.seedNote(recfx::m(value));
            ticket = m.db().scalar(QStringLiteral("SELECT tk + 1 FROM numdoc")).toInt();
        };
    }
    // Maria's ticket of 12,50 paid with the note handed over, of more: the sale is recorded, the server refuses the
    // note of the excess, which stays on the screen.
    std::vector<Op> owedOnTheScreen() const
    {
        return {key(0, 11), with(pay(0, Way::Notes, {fresh}, 20), Fault::DiskFull, "ncemitida", {Recorded, Nothing})};
    }
    std::function<std::vector<Op>()> owedThen(const std::function<std::vector<Op>()>& more) const
    {
        return [this, more] {
            std::vector<Op> ops = owedOnTheScreen();
            for (const Op& op : more())
                ops.push_back(op);
            return ops;
        };
    }
    Op office(Op::Kind k) const
    {
        Op o = kind(k);
        o.target = {QStringLiteral("TK"), ticket};
        o.customer = 30;
        return o;
    }
    Op recallNewest() const
    {
        Op recall = kind(Op::Recall);
        recall.parked = m.m_books.parked.rbegin()->first;
        return recall;
    }
    static Op voucher()
    {
        Op v = pay(0, Way::Cash, {}, 30);
        v.voucher = true;
        return v;
    }
    static Op revived()
    {
        Op kill = kind(Op::Kill);
        kill.soon = true;
        kill.alive = true;
        return kill;
    }
    static Op closed(int till)
    {
        Op close = kind(Op::Close);
        close.till = till;
        return close;
    }
    // A second run of till 1's station, started on the second run's till: `lapse`, as till 1's link is lost unnoticed;
    // `lastRelease`, of the last release.
    static Op beside(bool lapse, bool lastRelease = false)
    {
        Op start = kind(Op::Start);
        start.till = Ghost;
        start.lapse = lapse;
        start.lastRelease = lastRelease;
        return start;
    }
    static Op killed(int till)
    {
        Op kill = kind(Op::Kill);
        kill.till = till;
        kill.soon = true;
        return kill;
    }
    static Op closing()
    {
        Op c = kind(Op::Closing);
        c.tick = true;
        return c;
    }
    // The steps after opening a session anew, where till 1's takes nothing more.
    std::function<std::vector<Op>()> opened(std::vector<Op> then) const
    {
        return [this, then] {
            std::vector<Op> ops;
            if (!m.m_books.filing(0)) {
                Op open = kind(Op::Open);
                open.amount = recfx::m("50");
                ops.push_back(open);
            }
            ops.insert(ops.end(), then.begin(), then.end());
            return ops;
        };
    }
    // "Fechar" in the back office on till 1's session as the step's first dialog opens, or (`raceFirst` false) at a
    // statement the sweep chooses.
    Op shutMeanwhile(Op op, bool raceFirst = true) const
    {
        Op shut = kind(Op::Shut);
        shut.idcx = m.m_books.filesUnder(0);
        op.race = {shut};
        op.raceFirst = raceFirst;
        return op;
    }

    TillMoney& m;
    int fresh = 0;
    int ticket = 0;
};

std::vector<TillMoney::SweepCase> TillMoney::Sweeps::operations()
{
    Op returned = note(0, Op::Return, "0", 40);
    returned.restock = {false, true};
    Op out = kind(Op::Move);
    out.in = false;
    out.amount = recfx::m("10");
    const Op park = kind(Op::Park);
    return {
        {"a product keyed", {}, {}, [] { return key(0, 12); }},
        {"a payment with a credit note and its excess", issue("15"), steps({key(0, 11)}),
         [this] { return pay(0, Way::Notes, {fresh}, 20); }},
        {"a cash payment and its discount voucher", {}, steps({key(0, 11)}), voucher},
        {"a split payment with a note, a part invoiced", issue("7.5"), steps({key(0, 11)}),
         [this] {
             Op p = pay(0, Way::SplitInvoice, {fresh}, 40);
             p.amount = recfx::m("1");
             return p;
         }},
        {"a credit note's value keyed", {}, {}, [] { return note(0, Op::Bare, "10", 20); }},
        {"goods returned, one of them not put back",
         {},
         steps({key(0, 11), key(0, 12)}),
         [returned] { return returned; }},
        {"a sale parked", {}, steps({key(0, 13)}), [park] { return park; }},
        // Note 4 of 15,00 handed over for a sale the server refuses: parked, the sale lets it go.
        {"a sale parked with the notes listed for it",
         {},
         steps({key(0, 11), with(pay(0, Way::Notes, {4}, 20), Fault::DiskFull, "documentos", {Nothing})}),
         [park] { return park; }},
        {"a parked sale taken back", {}, steps({key(0, 13), park}), [this] { return recallNewest(); }},
        {"invoices settled with a note",
         [this] {
             oneOwing("12.3456");
             fresh = m.seedNote(recfx::m("5"));
         },
         {},
         [this] { return settle(0, 30, {fresh}); }},
        {"cash taken out", {}, {}, [out] { return out; }},
        {"the sale emptied", {}, steps({key(0, 11)}), [] { return empty(0); }},
        {"the sale emptied around the discount voucher refused after it",
         {},
         steps({key(0, 11), with(voucher(), Fault::DiskFull, "ncemitida", {Recorded, Nothing})}),
         [] { return empty(0); }},
        {"the till closed with a sale on it", {}, steps({key(0, 11)}), [] { return kind(Op::Close); }},
    };
}

std::vector<TillMoney::SweepCase> TillMoney::Sweeps::races()
{
    // Two tills racing inside one step: what one lists or picks, the other takes while its dialog is open; and steps
    // the operator should not take.
    Op settledMeanwhile = settle(0, 30);
    settledMeanwhile.race = {settle(1, 30)};
    const Op park = kind(Op::Park);
    return {
        {"a note used at the other till while the payment's dialog is open", issue("15"), steps({key(0, 11)}),
         [this] {
             Op p = pay(0, Way::Notes, {fresh}, 20);
             p.race = {key(1, 11), pay(1, Way::Notes, {fresh}, 30)};
             return p;
         }},
        {"a note listed for a settlement used at the other till while its dialog is open",
         [this] {
             oneOwing("7.5");
             fresh = m.seedNote(recfx::m("5"));
         },
         {},
         [this] {
             Op s = settle(0, 30, {fresh});
             s.race = {key(1, 13), pay(1, Way::Notes, {fresh}, 20)};
             return s;
         }},
        {"invoices settled at the other till while the settlement's dialog is open",
         [this] { oneOwing("7.5"); },
         {},
         [settledMeanwhile] { return settledMeanwhile; }},
        {"a parked sale taken back at the other till while the recall's dialog is open",
         {},
         steps({key(0, 13), park}),
         [this] {
             Op recall = recallNewest();
             Op other = recall;
             other.till = 1;
             recall.race = {other};
             return recall;
         }},
        {"a split payment with a note, its voucher on the difference", issue("7.5"), steps({key(0, 11)}),
         [this] {
             Op p = pay(0, Way::Split, {fresh}, 30);
             p.voucher = true;
             p.onDifference = true;
             return p;
         }},
        // A parked sale comes back only into an empty sale, and a line the screen never showed joins it nowhere.
        {"a parked sale recalled over a sale being keyed",
         {},
         steps({key(0, 13), park, key(0, 12)}),
         [this] { return recallNewest(); }},
        {"a parked sale recalled over a line the screen never showed",
         {},
         steps({key(0, 13), park, with(key(0, 11), Fault::LostAfter, "consumo", {})}),
         [this] { return recallNewest(); }},
    };
}

std::vector<TillMoney::SweepCase> TillMoney::Sweeps::lives()
{
    // What a sale owes its customer, through every life of the sale and of the tills.
    const Op park = kind(Op::Park);
    const auto nothing = [] { return std::vector<Op>(); };
    return {
        // Both tills at the default station 0, side by side: the note on one's screen is never the other's.
        {"a note owed on the screen of one of two tills at station 0, the other's sale emptied", owing("15"),
         [this] {
             std::vector<Op> ops = owedOnTheScreen();
             ops.push_back(key(1, 12));
             return opened(ops)();
         },
         [] { return empty(1); }, false, false, false, true},
        {"the note of an excess keyed as nothing", issue("15"), steps({key(0, 11)}),
         [this] {
             Op p = pay(0, Way::Notes, {fresh}, 20);
             p.zeroValue = true;
             return p;
         }},
        {"the note of an excess keyed at another value", issue("15"), steps({key(0, 11)}),
         [this] {
             Op p = pay(0, Way::Notes, {fresh}, 20);
             p.otherValue = true;
             return p;
         }},
        {"a note owed, parked and taken back at the other till", owing("15"), owedThen(steps({park})),
         [this] {
             Op recall = recallNewest();
             recall.till = 1;
             return recall;
         }},
        // The other till holds it now: the till that owes it takes it no more.
        {"the till emptied while the other till holds the note it owes", owing("15"),
         [this] {
             std::vector<Op> ops = owedOnTheScreen();
             ops.push_back(kind(Op::Park));
             Op recall = kind(Op::Recall);
             recall.till = 1; // the newest parked sale, once parked
             ops.push_back(recall);
             ops.push_back(key(0, 12));
             return ops;
         },
         [] { return empty(0); }},
        // The notes a ticket issued follow it into the cash sale it becomes, and are cancelled with that sale.
        {"a cash sale made from a ticket whose note was issued, cancelled", owing("15"),
         [this] {
             return std::vector<Op>{key(0, 11), pay(0, Way::Notes, {fresh}, 20), office(Op::Convert)};
         },
         [this] {
             Op cancel = office(Op::Cancel);
             cancel.target = {QStringLiteral("VD"), m.m_books.converted.at(ticket)};
             return cancel;
         }},
        {"a sale emptied around a note owed by a sale the back office cancelled", owing("15"),
         owedThen([this] { return std::vector<Op>{office(Op::Cancel)}; }), [] { return empty(0); }},
        {"the other till emptied while a note owed by a sale reactivated waits for its own till", owing("15"),
         owedThen([this] {
             return std::vector<Op>{office(Op::Cancel), empty(0), key(0, 12), office(Op::Reactivate), key(1, 12)};
         }),
         [] { return empty(1); }},
        {"a note owed by a ticket made into a cash sale, issued", owing("15"),
         owedThen([this] { return std::vector<Op>{office(Op::Convert)}; }),
         [] { return note(0, Op::Return, "0", 20); }},
        {"a note owed issued while the back office cancels its sale", owing("15"), owedThen(nothing),
         [this] {
             Op issue = note(0, Op::Return, "0", 20);
             issue.race = {office(Op::Cancel)};
             return issue;
         }},
        // The till killed and started again at once while its old run was alive after all: the note stays on the old
        // run's screen, and the new one, begun while it lived, never takes it; once the old run is closed, the
        // station's run begun after that does.
        {"a note owed on the screen of a run alive after all, issued there", owing("15"), owedThen(steps({revived()})),
         [] { return note(2, Op::Return, "0", 20); }},
        {"a note owed on the screen of a run alive after all, issued by its station's run begun after it closed",
         owing("15"), owedThen(steps({revived(), closed(Ghost), empty(0), killed(0)})),
         [] { return note(0, Op::Return, "0", 20); }},
        // Till 1's link lost unnoticed inside the dialogs of the note on its screen, as a second run of its station
        // starts: till 1 looks over, and the new run shows the note and issues it. Till 1 finishes its dialogs: it lost
        // the race, is told so, and keeps nothing.
        {"a note owed on the screen of a till taken for over inside the note's dialogs, issued by its station's second "
         "run",
         owing("15"), owedThen(nothing),
         [] {
             Op issue = note(0, Op::Return, "0", 20);
             issue.race = {beside(true), note(Ghost, Op::Return, "0", 20)};
             return issue;
         }},
        // The same between two steps: till 1 presses once the new run has issued the note.
        {"a note owed on the screen of a till taken for over as its station's second run starts, issued there first",
         owing("15"), owedThen(steps({beside(true), note(Ghost, Op::Return, "0", 20)})),
         [] { return note(0, Op::Return, "0", 20); }},
        // A run of the last release, which named no station, killed with a note owed on its screen: the first run of
        // this release at any station started after it shows the note at once.
        {"a note owed on the screen of a run of the last release, killed, shown by another station's run begun after",
         owing("15"),
         [this] {
             Op kill = killed(Ghost);
             return std::vector<Op>{
                 beside(false, true), key(Ghost, 11),
                 with(pay(Ghost, Way::Notes, {fresh}, 20), Fault::DiskFull, "ncemitida", {Recorded, Nothing}), kill};
         },
         [] { return closed(1); }},
        // The keep-alive ticks at each step of the closing's wait window, inside its transaction.
        {"the cash session closed", {}, steps({key(0, 11), pay(0, Way::Cash)}), closing},
        {"the cash session closed as the server ends its link inside the closing",
         {},
         steps({key(0, 11), pay(0, Way::Cash)}),
         [] {
             Op o = closing();
             o.cutAt = 3;
             return o;
         }},
        {"a till killed with a note owed on its screen, started again at once", owing("15"), owedThen(nothing),
         [] {
             Op kill = kind(Op::Kill);
             kill.soon = true;
             return kill;
         },
         true},
    };
}

std::vector<TillMoney::SweepCase> TillMoney::Sweeps::closings()
{
    // "Fechar" in the back office on a session a till still has open: without "Utilizar sessoes" the till goes on
    // filing under it, and closes it again counting all; with it, the session takes nothing more, and the till opens
    // another.
    Op out = kind(Op::Move);
    out.in = false;
    out.amount = recfx::m("10");
    std::vector<SweepCase> cases;
    for (const bool sessions : {false, true}) {
        const std::string with = sessions ? ", with sessions" : ", without sessions";
        const auto named = [&with](const char* what) { return what + with; };
        cases.push_back({named("a sale paid in cash as the back office closes its session"),
                         {},
                         opened({key(0, 11)}),
                         [this] { return shutMeanwhile(pay(0, Way::Cash)); },
                         false,
                         sessions});
        cases.push_back({named("invoices settled as the back office closes the session"), [this] { oneOwing("7.5"); },
                         opened({}), [this] { return shutMeanwhile(settle(0, 30)); }, false, sessions});
        cases.push_back({named("cash taken out as the back office closes the session"),
                         {},
                         opened({}),
                         [this, out] { return shutMeanwhile(out); },
                         false,
                         sessions});
        cases.push_back({named("the till closing a session the back office closed"),
                         {},
                         [this] {
                             std::vector<Op> ops = opened({key(0, 11), pay(0, Way::Cash)})();
                             Op shut = kind(Op::Shut);
                             shut.idcx = m.m_books.filesUnder(0);
                             ops.push_back(shut);
                             ops.push_back(key(0, 12));
                             ops.push_back(pay(0, Way::DebitCard));
                             return ops;
                         },
                         closing,
                         false,
                         sessions});
    }
    // With sessions, at each statement of a settlement and of a cash movement up to its COMMIT: the closing waits for
    // the transaction that holds the session, or the transaction finds the session closed.
    cases.push_back({"invoices settled as the back office closes the session at each of its statements",
                     [this] { oneOwing("7.5"); }, opened({}), [this] { return shutMeanwhile(settle(0, 30), false); },
                     false, true, true});
    cases.push_back({"cash taken out as the back office closes the session at each of its statements",
                     {},
                     opened({}),
                     [this, out] { return shutMeanwhile(out, false); },
                     false,
                     true,
                     true});
    return cases;
}

void TillMoney::sweepCases(bool atCommits)
{
    const auto every = qEnvironmentVariableIsSet("TAVIX_TILL_MODEL_SWEEP") ? Sweep::Every : Sweep::Statements;
    Sweeps s(*this);
    std::vector<SweepCase> odd = s.races();
    for (SweepCase& c : s.lives())
        odd.push_back(std::move(c));
    for (SweepCase& c : s.closings())
        odd.push_back(std::move(c));
    int offset = 0;
    for (const SweepCase& c : s.operations()) {
        SCOPED_TRACE(c.name);
        if (!atCommits && !sweep(c.prepare, c.setUp, c.op, offset, every))
            return;
        ++offset;
    }
    for (const SweepCase& c : odd) {
        SCOPED_TRACE(c.name);
        if (!(c.stationZero ? atStations(0, 0) : atStations(1, 2)))
            return;
        useSessions(c.sessions);
        m_books.sessions = c.sessions;
        const Sweep how = c.meanwhile                                 ? Sweep::Meanwhile
                          : every == Sweep::Every || c.everyStatement ? every
                                                                      : Sweep::Commits;
        if (atCommits && !sweep(c.prepare, c.setUp, c.op, offset, how))
            return;
        ++offset;
    }
}

} // namespace tillmodel
