#include "tests/till/tillmodel.h"

#include "app/clock.h"
#include "app/globals.h"
#include "app/settings.h"

// A step played whole: the workload's plan of it, the harness playing it with its fault, the auditor judging what it
// left; random sequences of steps, and sweeps of one step's faults.
namespace tillmodel {

TillMoney::TillMoney()
    : m_books(db(), m_runs, Day, [this](const std::string& what) { return fail(what); }), m_workload(m_books)
{
}

void TillMoney::SetUp()
{
    RecordingDbTest::SetUp();
    if (IsSkipped())
        return;
    m_books.reset();
    m_workload.reset();
    m_nested = -1;
    m_raceFailed = false;
    openShop();
    // José owes FA 1, Maria FA 2 and 4, Ana FA 3 and 5 (one of more than two decimals besides hers of 12,50); notes 1
    // to 6 are still to be used.
    seedInvoice(30, recfx::m("30"));
    seedInvoice(20, recfx::m("20"));
    seedInvoice(40, recfx::m("12.5"));
    seedInvoice(20, recfx::m("8.4"));
    seedInvoice(40, recfx::m("10.3333"));
    for (const char* value : {"50", "60", "20", "15", "7.5", "3.3333"})
        seedNote(recfx::m(value));
    startTills();
}

int TillMoney::seedNote(Money value)
{
    const int numero = db().scalar(QStringLiteral("UPDATE numdoc SET nc = nc + 1 RETURNING nc")).toInt();
    insertDocument(QStringLiteral("NC"), numero, -value, 0, 1, 7, Money());
    m_books.seeded(QStringLiteral("NC"), numero, -value, 0, 1, 7, Money());
    return numero;
}

void TillMoney::seedInvoice(int customer, Money value)
{
    const int numero = db().scalar(QStringLiteral("UPDATE numdoc SET fa = fa + 1 RETURNING fa")).toInt();
    insertDocument(QStringLiteral("FA"), numero, value, customer, 1, 5, value);
    m_books.seeded(QStringLiteral("FA"), numero, value, customer, 1, 5, value);
}

bool TillMoney::fail(const std::string& what)
{
    std::string story;
    for (const std::string& s : m_story)
        story += "  " + s + "\n";
    ADD_FAILURE() << m_where << ": " << what << "\nsteps:\n" << story;
    return false;
}

void TillMoney::race(Till& t, const Op& op)
{
    if (op.race.empty())
        return;
    // The other till's steps run now, while this one waits in its dialog: nothing of them is this step's fault.
    leave(t);
    const Settings kept = settings();
    const std::string where = m_where;
    const qsizetype ui = m_ui.shown().size();
    m_relay->hold(true);
    m_nested = op.till;
    {
        // The other till is another program: nothing it records is this till's operation's.
        const DbOperationAside otherRun;
        for (const Op& other : op.race) {
            if (!step(other)) {
                m_raceFailed = true;
                break;
            }
        }
    }
    m_nested = -1;
    m_relay->hold(false);
    m_ui.truncate(ui);
    m_printMark = printed().size();
    m_displayBefore = m_display.lower();
    m_where = where;
    settings() = kept;
    use(t);
}

bool TillMoney::step(const Op& op)
{
    // A recall of no sale named takes back the newest one parked.
    if (op.kind == Op::Recall && op.parked == 0 && !m_books.parked.empty()) {
        Op newest = op;
        newest.parked = m_books.parked.rbegin()->first;
        return step(newest);
    }
    Till& t = m_tills[op.till];
    ++m_step;
    if (op.kind == Op::Start) {
        startBeside(op);
        m_books.tills[Ghost] = TillBook{m_books.tills[op.beside].station};
    }
    Clock::set(Now.addSecs(m_step));
    m_where = "step " + std::to_string(m_step) + " (" + op.describe() + ")";
    m_story.push_back(std::to_string(m_step) + ". " + op.describe());
    if (op.office()) {
        m_met = false; // the back office meets no fault
        const auto [told, made] = office(op);
        return m_books.office(op, told, made) && (m_quiet || consistent(m_where));
    }
    use(t);
    m_books.tills[op.till].run = t.session;
    std::vector<Attempt> attempts = m_workload.plan(op);
    t.host->told.clear();
    t.host->dialogs.clear();
    const qsizetype uiBefore = m_ui.shown().size();
    const int cuts = m_relay->cuts();
    const int losses = m_relay->losses();
    m_printMark = printed().size();
    m_displayBefore = m_display.lower();
    const int session = t.session;
    const bool parkedBefore = m_books.parked.count(op.parked) != 0;
    if (op.fault.kind != Fault::None)
        arm(t, op.fault);
    perform(t, op, [this, &t, op] {
        if (!op.raceAt)
            race(t, op);
    });
    bool met = true;
    if (op.fault.kind != Fault::None)
        met = disarm(t, op.fault);
    const bool elsewhere = op.raceAt && m_relay->ranMeanwhile() && m_elsewhere;
    m_met = op.raceAt ? elsewhere : met;
    leave(t);
    if (elsewhere && !closedElsewhere(op))
        return false;
    if (op.kind == Op::Kill && op.alive)
        m_books.runGoesOn(op.till);
    if ((op.kind == Op::Start || ((op.kind == Op::Kill || op.kind == Op::Close) && op.till != Ghost)) &&
        !m_books.started(t.session, t.inUse))
        return false;
    if (m_raceFailed)
        return false;
    m_workload.met(op, met);
    QList<Notice> told = t.host->told;
    for (const Ui::Message& shown : m_ui.shown().mid(uiBefore))
        told << Notice::error(shown.text);
    // A recall's parked sale another till took meanwhile is no longer this one's to take.
    Op played = op;
    if (op.kind == Op::Recall && parkedBefore && !m_books.parked.count(op.parked))
        played.parked = -1;
    if ((op.kind == Op::Close || op.kind == Op::Kill) && !op.alive && !m_books.runEnded(op, session))
        return false;
    Observed seen;
    seen.faulted = op.fault.kind != Fault::None || t.host->cutInside;
    seen.met = (op.fault.kind != Fault::None && met) || t.host->cutInside;
    seen.cuts = m_relay->cuts() - cuts;
    seen.losses = m_relay->losses() - losses;
    seen.printed = printed().mid(m_printMark);
    seen.display = m_display.lower();
    seen.displayBefore = m_displayBefore;
    seen.gaveUp = t.host->gaveUp;
    seen.handed = t.host->handed;
    const bool ok = resolve(t, played, attempts, told, seen);
    // The station's second run, closed or killed, is over.
    if (op.endsGhost())
        endRun(t);
    return ok && (m_quiet || consistent(m_where));
}

bool TillMoney::closedElsewhere(const Op& op)
{
    // The back office's closing at a statement of the step, played while the step had recorded nothing: it counted the
    // books as they were before the step.
    m_story.back() += " (the back office's closing ran" +
                      (m_elsewhere->isEmpty() ? std::string() : ", told \"" + str(*m_elsewhere) + "\"") + ")";
    return m_books.office(op.race.front(), *m_elsewhere, 0);
}

bool TillMoney::resolve(Till& t, const Op& op, std::vector<Attempt>& attempts, const QList<Notice>& told,
                        const Observed& seen)
{
    const Heard heard = m_workload.hear(op, told);
    if (!heard.wrong.empty())
        return fail(heard.wrong);
    return m_books.judge(op, attempts, heard, seen) && screenAfter(t, op, attempts, heard, seen);
}

bool TillMoney::screenAfter(Till& t, const Op& op, const std::vector<Attempt>& attempts, const Heard& heard,
                            const Observed& seen)
{
    const bool refused = heard.failed() || heard.noSession;
    const ScreenOutcome may = m_workload.screens(op, attempts, heard);
    if (!may.wrong.empty())
        return fail(may.wrong);
    if (may.parks)
        m_books.parked[may.parks->first] = may.parks->second;
    if (may.recalls)
        m_books.parked.erase(may.recalls);
    const bool present = !attempts.empty() && attempts.front().present;
    return m_books.screen(op, may, op.endsGhost() ? QList<QSqlRecord>() : t.engine->lines(), t.sale.TillTotal,
                          t.session, seen.losses) &&
           m_books.listedAfter(op, present, refused, may.clears, seen.gaveUp, seen.handed, t.session);
}

bool TillMoney::consistent(const std::string& where)
{
    m_where = where;
    std::vector<RunSeen> runs;
    for (int i = 0; i < 3; ++i)
        runs.push_back({m_tills[i].session, live(i)});
    return m_books.consistent(runs, m_nested);
}

void TillMoney::play(unsigned seed, int steps)
{
    // Even seeds play a shop with "Utilizar sessoes" on, where a session closed takes nothing more.
    useSessions(seed % 2 == 0);
    m_books.sessions = seed % 2 == 0;
    std::mt19937 random(seed);
    m_story.clear();
    m_step = 0;
    m_story.push_back("seed " + std::to_string(seed));
    // Every third seed plays the shop as installed: both tills at station 0, the default, no cash session open.
    if (seed % 3 == 0)
        m_story.back() += ", both tills at station 0";
    m_where = m_story.back();
    if (!(seed % 3 == 0 ? atStations(0, 0) : atStations(1, 2)))
        return;
    if (!consistent("seed " + std::to_string(seed) + ", the shop as it starts"))
        return;
    for (int i = 0; i < steps; ++i) {
        const Op op = m_workload.randomOp(random, live(Ghost));
        if (!step(op)) {
            ADD_FAILURE() << "seed " << seed << ", step " << m_step;
            return;
        }
    }
}

bool TillMoney::atStations(int first, int second)
{
    const int stations[] = {first, second};
    if (m_where.empty())
        m_where = "the tills as they start";
    if (m_tills[0].number != first || m_tills[1].number != second) {
        m_where = "both tills started again at stations " + std::to_string(first) + " and " + std::to_string(second);
        for (int i = 0; i < 2; ++i) {
            endRun(m_tills[i]);
            m_tills[i].number = stations[i];
            m_books.tills[i] = TillBook{stations[i]}; // a new run's session holds nothing
        }
        for (int i = 0; i < 2; ++i)
            startRun(m_tills[i], false);
    }
    for (int i = 0; i < 2; ++i)
        if (!m_books.started(m_tills[i].session, m_tills[i].inUse))
            return false;
    return true;
}

bool TillMoney::sweep(const std::function<void()>& prepare, const std::function<std::vector<Op>()>& setUp,
                      const std::function<Op()>& make, int offset, Sweep how)
{
    using Counting = LinkRelay::Counting;
    // One turn: the step after its set-up, the fault at `at` of the statements counted; whether the fault was met.
    const auto turn = [&](Fault f, int at, Counting counting, bool& met) {
        if (prepare)
            prepare();
        m_quiet = true;
        if (setUp)
            for (const Op& s : setUp())
                if (!step(s))
                    return false;
        m_quiet = false;
        Op op = make();
        if (f == Fault::None)
            op.raceAt = at; // the back office's closing, at each statement in turn
        else
            op.fault = {f, at, QString(), true, counting};
        if (!step(op))
            return false;
        met = m_met;
        m_quiet = true;
        const bool tidied = tidy();
        m_quiet = false;
        return tidied;
    };
    // Faults in turn at every statement counted, from the first to the last the step sends.
    const auto each = [&](std::vector<Fault> faults, Counting counting) {
        bool met = true;
        for (int at = 1; met; ++at)
            if (!turn(faults[size_t(at + offset) % faults.size()], at, counting, met))
                return false;
        return true;
    };
    const std::vector<Fault> refusals{Fault::DiskFull, Fault::LockTimeout};
    const std::vector<Fault> losses{Fault::LostBefore, Fault::LostAfter};
    if (how == Sweep::Meanwhile)
        return each({Fault::None}, Counting::Every);
    if (how == Sweep::Every) {
        for (const Fault f : {Fault::DiskFull, Fault::LockTimeout, Fault::LostBefore, Fault::LostAfter})
            if (!each({f}, Counting::Every))
                return false;
        return true;
    }
    return (how == Sweep::Commits || (each(refusals, Counting::Every) && each(losses, Counting::Ending))) &&
           each({Fault::DiskFull}, Counting::Commits) && each({Fault::LockTimeout}, Counting::Commits) &&
           each({Fault::LostBefore}, Counting::Commits) && each({Fault::LostAfter}, Counting::Commits);
}

bool TillMoney::tidy()
{
    for (int till = 0; till < 3; ++till) {
        if (!live(till))
            continue;
        // A till whose session takes nothing more opens a new one first.
        if (till != Ghost && !m_books.filing(till)) {
            Op open;
            open.kind = Op::Open;
            open.till = till;
            open.amount = recfx::m("50");
            if (!step(open))
                return false;
        }
        for (int tries = 0; tries < 4; ++tries) {
            const Screen& s = m_books.tills[till].screen;
            if (s.empty() && m_books.tills[till].strays.empty() && s.listed.empty())
                break;
            Op op;
            op.till = till;
            op.kind = Op::Empty;
            // What a sale owes its customer is issued on a note of its own: emptied, it would come back.
            if (s.items.size() == 1 && s.items.front().follows && m_books.issuable(*s.items.front().follows) &&
                !s.stale()) {
                op.kind = Op::Return;
                op.customer = s.items.front().customer ? s.items.front().customer : shop::Customers[0];
            }
            if (!step(op))
                return false;
        }
    }
    // A run alive after all is closed at last.
    if (live(Ghost)) {
        Op close;
        close.kind = Op::Close;
        close.till = Ghost;
        return step(close);
    }
    return true;
}

} // namespace tillmodel
