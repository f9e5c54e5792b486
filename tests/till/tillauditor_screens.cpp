#include "tests/till/tillauditor.h"

#include "app/dbrow.h"

#include <algorithm>

// What a till's screen and its session hold after a step, and what the back office's steps leave in the books.
namespace tillmodel {

std::map<int, Money> TillAuditor::listedIn(int session) const
{
    std::map<int, Money> listed;
    for (const QSqlRecord& r :
         m_db.rows(QStringLiteral("SELECT numero, valor FROM ncpag WHERE sessao = ? AND doc IS NULL"), {session}))
        listed[r.value(0).toInt()] = Money::fromSql(r.value(1));
    return listed;
}

std::vector<std::pair<int, Item>> TillAuditor::sessionLines(int session) const
{
    std::vector<std::pair<int, Item>> out;
    for (const QSqlRecord& r :
         m_db.rows(QStringLiteral("SELECT * FROM consumo WHERE sessao = ? ORDER BY id"), {session}))
        out.emplace_back(r.value(QStringLiteral("id")).toInt(), itemOf(r));
    return out;
}

void TillAuditor::widen(ScreenOutcome& may, int till, int session, bool over) const
{
    const Screen& s = tills[till].screen;
    // A stale screen read again shows its lines that are still the session's.
    if (s.stale())
        for (size_t i = 0, n = may.allowed.size(); i < n; ++i) {
            std::multiset<Item> left = bag(may.allowed[i]);
            if (!within(s.gone, left))
                continue;
            for (const Item& g : s.gone)
                left.erase(left.find(g));
            may.allowed.push_back(std::vector<Item>(left.begin(), left.end()));
        }
    // A screen left empty may show the oldest claim owed by its station that no line holds; after emptying or a new
    // run, it does.
    const std::optional<Item> up = over ? std::nullopt : surfacing(till, session);
    if (up) {
        may.inserted.push_back(*up);
        for (size_t i = 0, n = may.allowed.size(); i < n; ++i)
            if (may.allowed[i].empty())
                may.allowed.push_back({*up});
        if (may.mustSurface)
            std::erase_if(may.allowed, [](const std::vector<Item>& a) { return a.empty(); });
    }
}

bool TillAuditor::screen(const Op& op, ScreenOutcome may, const QList<QSqlRecord>& shown, Money total, int session,
                         int losses)
{
    const int till = op.till;
    TillBook& t = tills[till];
    Screen& s = t.screen;
    std::vector<Item> now;
    for (const QSqlRecord& r : shown)
        now.push_back(itemOf(r));
    const bool over = op.endsGhost(); // a run that ended shows nothing more
    widen(may, till, session, over);
    // The till that lost the race for a note keeps nothing of it.
    if (m_lostRace)
        std::erase_if(may.allowed, [this](const std::vector<Item>& a) {
            return std::any_of(a.begin(), a.end(), [this](const Item& i) {
                return i.follows && issued.count(*i.follows) && issued.at(*i.follows);
            });
        });
    if (std::none_of(may.allowed.begin(), may.allowed.end(),
                     [&](const std::vector<Item>& a) { return bag(a) == bag(now); })) {
        std::string allowed;
        for (const auto& a : may.allowed)
            allowed += " " + describe(a);
        return fail("till " + std::to_string(till + 1) + " shows " + describe(now) + " where it may show only" +
                    allowed);
    }
    // The lines shown are the session's, unless a parking or an emptying whose answer was lost took them.
    const auto lines = sessionLines(session);
    std::set<int> stored;
    for (const auto& [id, item] : lines)
        stored.insert(id);
    std::set<int> ids;
    std::vector<Item> gone;
    for (const QSqlRecord& r : shown) {
        const int id = r.value(QStringLiteral("id")).toInt();
        ids.insert(id);
        if (!stored.count(id))
            gone.push_back(itemOf(r));
    }
    std::vector<Item> mayBeGone = s.gone;
    if (may.mayStale)
        mayBeGone.insert(mayBeGone.end(), s.items.begin(), s.items.end());
    if (!within(gone, bag(mayBeGone)))
        return fail("till " + std::to_string(till + 1) + " shows lines its session does not hold: " + describe(gone));
    s.items = now;
    s.gone = gone;
    // The total shown is that of the lines shown; on a stale screen, maybe of those still the session's.
    Money sum;
    for (const Item& i : now)
        sum += i.valor;
    Money held = sum;
    for (const Item& g : gone)
        held -= g.valor;
    if (!over && total != sum && total != held)
        return fail("till " + std::to_string(till + 1) + " shows a total of " + str4(total) + " for " + describe(now));
    // What a run that ended left in its session is no screen's: it passes with the run.
    if (over) {
        t.strays.clear();
        return true;
    }
    // A stray line comes only from an insert whose answer was lost; what takes every line of the session takes it.
    std::vector<Item> strays;
    for (const auto& [id, item] : lines)
        if (!ids.count(id))
            strays.push_back(item);
    std::multiset<Item> mayStray;
    if (!may.clears)
        mayStray.insert(t.strays.begin(), t.strays.end());
    if (losses > 0)
        mayStray.insert(may.inserted.begin(), may.inserted.end());
    if (!within(strays, mayStray))
        return fail("till " + std::to_string(till + 1) + "'s session holds " + describe(strays) +
                    " that its screen does not show, where it may hold only " +
                    describe(std::vector<Item>(mayStray.begin(), mayStray.end())));
    t.strays = strays;
    return true;
}

bool TillAuditor::listedAfter(const Op& op, bool present, bool failed, bool clears, bool gaveUp, bool handed,
                              int session)
{
    Screen& s = tills[op.till].screen;
    switch (op.kind) {
    case Op::Pay:
        if (present || gaveUp) {
            s.listed.clear();
        } else if (op.usesNotes() && handed) {
            s.listed.clear();
            for (const int n : op.notes)
                s.listed[n] = notes.at(n);
        }
        break;
    case Op::Bare:
    case Op::Return:
    case Op::Park:
    case Op::Recall:
        if (clears)
            s.listed.clear();
        break;
    case Op::Empty:
        // Refused, the notes stay listed; a refusal after the emptying, or its answer lost, may have let them go.
        if (!failed) {
            s.listed.clear();
        } else {
            const std::map<int, Money> listed = listedIn(session);
            if (!listed.empty() && listed != s.listed)
                return fail("till " + std::to_string(op.till + 1) +
                            " lists other credit notes after emptying its sale");
            s.listed = listed;
        }
        break;
    case Op::Close:
    case Op::Kill:
        s.listed.clear();
        break;
    default:
        break;
    }
    return true;
}

bool TillAuditor::runEnded(const Op& op, int session)
{
    TillBook& t = tills[op.till];
    const auto left = sessionLines(session);
    std::vector<Item> items;
    for (const auto& [id, item] : left)
        items.push_back(item);
    std::vector<Item> had = t.screen.items;
    had.insert(had.end(), t.strays.begin(), t.strays.end());
    if (!within(items, bag(had)))
        return fail("the run that ended left lines its sale never held: " + describe(items));
    if (op.kind == Op::Kill && !op.soon && !left.empty())
        return fail("the clean-up after a run that died left its lines: " + describe(items));
    t.screen = Screen();
    t.strays.clear();
    t.summary.clear();
    return true;
}

bool TillAuditor::started(int session, const QString& inUse) const
{
    const TillRun& self = m_runs.at(session);
    std::string beside;
    for (const auto& [other, r] : m_runs)
        if (r.liveAt(self.began) && r.station == self.station)
            beside += " " + std::to_string(other);
    const bool shared = !beside.empty();
    const std::string station = self.station ? std::to_string(*self.station) : "none";
    if (shared != inUse.contains(QStringLiteral("O posto %1 já está em uso").arg(QString::fromStdString(station))))
        return fail("run " + std::to_string(session) + " of station " + station +
                    (shared ? " started beside live run" + beside + " of its station, and was not warned"
                            : " was warned at its start: \"" + str(inUse) + "\""));
    return true;
}

void TillAuditor::runGoesOn(int till)
{
    tills[Ghost] = std::move(tills[till]);
    tills[till] = TillBook{tills[Ghost].station};
}

} // namespace tillmodel
