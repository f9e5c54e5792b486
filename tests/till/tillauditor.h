#pragma once

#include "app/db.h"
#include "tests/till/tillbooks.h"
#include "tests/till/tillworkload.h"

#include <QByteArray>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// What the books of the till's money must be, held as the rule has them and compared with the database after every
// step: every line, credit note handed over, credit note's value and excess belongs to the sale on the screen that made
// it and to its customer; every document records exactly the claims its sale holds and names; what a recorded sale owes
// its customer is recorded with it and comes back to its own station's screen until issued once; a cash closing counts
// what its session filed; every outcome is told as recorded, nothing recorded or not known, truly.
namespace tillmodel {

// What the model holds of one till: its station, its screen, the lines its session holds that no sale on the screen
// made (a line whose insert's answer the link lost), its session's VAT summary (that of the last document it recorded
// with lines).
struct TillBook
{
    int station = 0;
    int run = 0; // the session of the run the till is now
    Screen screen{};
    std::vector<Item> strays{};
    std::map<int, Money> summary{};
    // A settlement refused whose clean-up failed too may leave the notes it listed; the next one forgets them.
    bool receiptNotesMayStay = false;
};

struct Invoice
{
    int customer = 0;
    Money deve;
    bool settled = false;
};

// A till's run as the auditor reads it: its session, and whether it goes on.
struct RunSeen
{
    int session = 0;
    bool live = false;
};

// What the harness saw of a step beside what the till told: `faulted`, whether a fault met it (one it was armed with,
// or the server ending its link inside its transaction); `cuts` and `losses`, links lost in or after a COMMIT, and
// answers lost; what the printer took; the customer display before and after; a dialog given up after its own error;
// the credit notes listed for the payment.
struct Observed
{
    bool faulted = false;
    bool met = false; // and a fault did meet it (a row fault counts as met)
    int cuts = 0;
    int losses = 0;
    QByteArray printed;
    QString display, displayBefore;
    bool gaveUp = false;
    bool handed = false;
};

class TillAuditor
{
public:
    // `runs`: every run by its session; `day`: the working date; `fail` tells the failure found, and answers
    // false.
    TillAuditor(Db db, const std::map<int, TillRun>& runs, QDate day, std::function<bool(const std::string&)> fail)
        : m_db(std::move(db)), m_runs(runs), m_day(day), m_fail(std::move(fail))
    {
    }
    void reset();

    // The books.
    std::map<DocId, Expected> docs;
    std::map<int, Money> notes; // every credit note by number, its value
    std::map<int, DocId> used;  // the notes used, by whom
    std::map<int, Invoice> invoices;
    std::map<int, Money> stock;
    std::map<int, Money> debt;
    std::map<int, std::vector<Item>> parked;
    std::map<int, std::pair<Money, Money>> moved; // idcx: in, out
    std::map<int, CashFigures> closed;            // idcx: its last closing
    std::map<int, int> sessionStation;            // idcx: the station whose cash session it is
    std::map<int, Money> floats;                  // idcx: its opening float, when not nothing
    // What recorded sales owe their customers, until issued (the note that did), or let go by the operator.
    std::map<DocId, Owed> owed;
    std::map<DocId, int> issued;  // sale -> the note that issued what it owed; 0 let go
    std::map<int, int> converted; // ticket -> the cash sale it became
    int sales = 0;
    TillBook tills[3];
    // "Utilizar sessoes": a closed cash session takes no document or cash movement more.
    bool sessions = false;

    // A document the shop held before the tills started.
    void seeded(const QString& doc, int numero, Money total, int cliente, int tipo, int pagamento, Money deve);

    // The document a sale stands as now: itself, or the cash sale a ticket became; none once cancelled.
    std::optional<DocId> standing(const DocId& sale) const;
    // Whether a credit note may pay: neither used nor cancelled.
    bool usable(int note) const;
    bool usable(const std::vector<int>& notes) const;
    // What the notes are worth together.
    Money worth(const std::vector<int>& notes) const;
    // Whether what the sale owes may be issued now: neither issued nor let go, and its sale standing.
    bool issuable(const DocId& sale) const;
    // The line a claim owed by `sale` comes back on a screen as.
    Item owedLine(const DocId& sale) const;
    // The line of the oldest claim the till's run holds, or that passed to it from a run that is over, that no other
    // line holds, if any.
    std::optional<Item> surfacing(int till, int session) const;
    // Whether the cash session takes documents and cash movements: open, or any session of the day without
    // "Utilizar sessoes".
    bool takes(int idcx) const;
    // The cash session the till files under, as it finds it: the first of its station's sessions of the day, with
    // "Utilizar sessoes" the first open one; 0 for none. Whether that session takes what the till files.
    int filesUnder(int till) const;
    bool filing(int till) const { return takes(filesUnder(till)); }
    // What a closing of the session finds now, as the documents filed under it and its cash movements stand: at the
    // till, or in the back office, which counts only the documents paid.
    CashFigures closingOf(int idcx, bool office = false) const;
    // The parked sales the books do not hold yet.
    std::vector<int> freshParked() const;
    // Whether the parked sale is still in the database.
    bool stillParked(int id) const;

    // What a step left in the books, judged against what the till told of it: every attempt told truly, holding only
    // its own claims, recorded whole; then the books take what was recorded.
    bool judge(const Op& op, std::vector<Attempt>& attempts, const Heard& heard, const Observed& seen);
    // The screen a step left against those it may leave (`shown`: its lines as it shows them, `total`: the total it
    // shows); the lines its session holds against those it shows.
    bool screen(const Op& op, ScreenOutcome may, const QList<QSqlRecord>& shown, Money total, int session, int losses);
    // The notes listed for the sale after a step: taken with it, kept with it when refused, let go when it is emptied
    // or the dialog given up.
    bool listedAfter(const Op& op, bool present, bool failed, bool clears, bool gaveUp, bool handed, int session);
    // What a run that ended left in its session is no till's: it goes with that run.
    bool runEnded(const Op& op, int session);
    // The run alive after all takes the till's place beside the new run of its station.
    void runGoesOn(int till);
    // A run that starts while another run of its station goes on is warned at its start (`inUse`) that the station is
    // in use; no other run is.
    bool started(int session, const QString& inUse) const;

    // A step of the back office on a sale of the tills': `told`, its refusal when it refused it; `made`, the cash sale
    // a conversion made.
    bool office(const Op& op, const QString& told, int made);

    // Everything the database holds against the model: each till's run but the one whose step is under way.
    bool consistent(const std::vector<RunSeen>& runs, int nested);

private:
    bool fail(const std::string& what) const { return m_fail(what); }
    bool present(const Op& op, Attempt& a);
    bool toldTruly(const Op& op, std::vector<Attempt>& attempts, size_t i, const QString& words, bool mayNotKnow,
                   bool faulted);
    bool matches(const Expected& e, const DocId& id, std::string& why) const;
    void apply(const Expected& e, const DocId& id);
    std::string officeRefusal(const Op& op, const std::vector<int>& notesIssued) const;
    bool shut(const Op& op, const QString& told);
    void restate(const DocId& d, bool back);
    // The document as its second lives left it, and whether it reads paid.
    Expected asNow(const DocId& id, int& pago) const;
    // What else a screen may show: a stale one read again, its lines still the session's; one left empty, the oldest
    // claim owed by its station that no line holds (which, where the step must show it, it shows).
    void widen(ScreenOutcome& may, int till, int session, bool over) const;
    std::map<int, Money> listedIn(int session) const;
    std::vector<std::pair<int, Item>> sessionLines(int session) const;

    bool documents() const;
    bool documentLines() const;
    bool payments() const;
    bool claims();
    bool balances() const;
    bool session(int till, int session) const;
    bool cashSessions() const;
    bool parkedSales() const;

    Db m_db;
    const std::map<int, TillRun>& m_runs;
    QDate m_day;
    std::function<bool(const std::string&)> m_fail;
    // The documents of a step not yet the model's, by kind, each given to the attempt that asked for one of its kind.
    std::map<QString, std::vector<int>> m_fresh;
    // The step pressed a note another screen issued meanwhile, and nothing faulted it.
    bool m_lostRace = false;
};

} // namespace tillmodel
