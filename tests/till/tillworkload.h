#pragma once

#include "app/notice.h"
#include "tests/support/linkrelay.h"
#include "tests/till/tillbooks.h"
#include "till/cashsession.h"

#include <QList>
#include <QStringList>

#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

// The operations two tills and the back office play on the till's money, and what each may come to: what it asks the
// till to record, and the outcome told of it (recorded, nothing recorded, not known); the screens it may leave.
namespace tillmodel {

class TillAuditor;

// What the operator was told of an attempt.
enum class Told { Recorded, Nothing, Unknown, Contradicting, Untold };
const char* name(Told t);
// The till's words for nothing recorded and for not known; both, or neither, tell nothing true.
Told toldBy(const QString& words);

enum class Fault { None, DiskFull, LockTimeout, LostBefore, LostAfter };
const char* name(Fault f);
// The fault a step meets: at the at-th statement the till sends (`statement`, of those `counting` counts), or at the
// at-th row it writes to the books (to `table` alone when given).
struct FaultPlan
{
    Fault kind = Fault::None;
    int at = 1;
    QString table;
    bool statement = false;
    LinkRelay::Counting counting = LinkRelay::Counting::Every;
};

enum class Way { Cash, Cheque, DebitCard, CreditCard, Notes, Split, SplitInvoice, Account, Internal };

struct Op
{
    enum Kind {
        Key,
        Pay,
        Bare,
        Return,
        Park,
        Recall,
        Settle,
        Move,
        Empty,
        Open,
        Close,
        Kill,
        Closing,
        // The back office's, on a sale of the tills'; and its closing of a till's cash session ("Fechar").
        Cancel,
        Reactivate,
        Convert,
        Shut,
        // A second run of a station started on the till of run `beside`, its station's (none: of the last release).
        Start
    } kind = Key;
    int till = 0;
    int product = 11;      // Key
    Way way = Way::Cash;   // Pay
    bool cashSale = false; // Pay as a cash sale, with its customer's data
    std::vector<int> notes;
    bool issueExcess = true;
    bool voucher = false;      // Pay: the discount voucher for the next purchase is on (10 %)
    bool onDifference = false; // and it is given on the part not paid with credit notes
    bool giveUpNote = false;   // the operator cancels the customer list of the note that follows the sale
    bool zeroValue = false;    // and keys its value as nothing (a slip)
    bool otherValue = false;   // or keys a value other than what the sale owes (a slip too)
    std::vector<bool> restock; // Return: the answer to each question whether goods go back into stock (yes past it)
    DocId target;              // Cancel, Reactivate, Convert: the sale
    int idcx = 0;              // Shut: the cash session
    bool stock = true;         // Cancel: its goods go back into stock; Reactivate: they are taken out again
    Money amount;              // Bare: the note's value; SplitInvoice: the cash part; Move, Open: the cash
    int customer = 0;          // Bare, Return, Settle, Account, SplitInvoice, a cash sale's customer; the excess note's
    int parked = 0;            // Recall: the parked sale (0: the newest)
    bool in = true;            // Move
    bool soon = false;         // Kill: the till is started again at once, its dead run still looking alive
    bool alive = false;        // and that run was not dead after all: its screen goes on
    bool powerCut = false;     // Kill: its computer lost its power, and the server ended its link
    int beside = 0;            // Start: the till whose station the run shares
    bool lapse = false;        // and that till's link was lost unnoticed as it started: it looked over
    bool lastRelease = false;  // Start: a run of the last release, which names no station
    bool tick = false;         // the keep-alive ticks while each dialog is open
    int cutAt = 0;             // the server ends the till's link as the keep-alive ticks in this dialog (1: the first)
    FaultPlan fault;
    std::vector<Op> race;     // the other till's or the back office's steps, played while a dialog of this step is open
    bool raceFirst = false;   // played as its first dialog opens
    int raceAt = 0;           // or, the back office's closing alone, as the step's raceAt-th statement is on its way
    std::vector<Told> expect; // a fixed row's word on each of its attempts

    bool office() const { return kind >= Cancel && kind <= Shut; }
    // The station's second run, killed or closed: it is over, and not started again.
    bool endsGhost() const { return (kind == Close || kind == Kill) && till == 2; }
    // Credit notes handed over for a payment.
    bool usesNotes() const;
    std::string describe() const;
};

// The steps of a fixed row. `times`: how many times the product is keyed.
Op key(int till, int product, int times = 1);
Op pay(int till, Way way, std::vector<int> notes = {}, int customer = 0);
Op note(int till, Op::Kind kind, const char* value, int customer);
Op settle(int till, int customer, std::vector<int> notes = {});
Op empty(int till);
Op with(Op op, Fault fault, const char* table, std::vector<Told> expect, int at = 1);
Op expecting(Op op, std::vector<Told> expect);

// One thing the till was asked to record in a step, and what became of it.
struct Attempt
{
    std::string what;
    std::vector<Expected> docs;           // the sale and its receipt, recorded together
    bool valid = true;                    // holding only its own claims: the till records it unless a fault stops it
    std::optional<CashMovement> movement; // a cash movement instead of documents
    bool opening = false;                 // a cash session's opening instead of documents
    bool closing = false;                 // a cash session's closing instead of documents
    bool givenUp = false;                 // the note that follows a sale, whose customer list the operator cancels
    Told told = Told::Untold;
    bool present = false;
    std::vector<DocId> recorded;
};

// What the till told of a step, by what it speaks of: the note that follows a sale, or the operation itself; whether
// the note's value was keyed as a slip its dialog refused; whether the step was refused, nothing done, for want of a
// cash session. `wrong`: words nobody may be told for the step.
struct Heard
{
    QStringList main, follow;
    bool slip = false;
    bool noSession = false; // refused for want of a cash session that takes it
    bool settled = false;   // told that the note issued elsewhere, or whose sale was cancelled, leaves the screen
    std::string wrong;
    bool failed() const { return !(main.isEmpty() && follow.isEmpty()); }
    QString words() const { return (main + follow).join(u'\n'); }
};

// The screens a step may leave, and what it may have written to the session: `inserted`, the lines it may have
// written; `clears`, whether it took every line of the session with it (the strays too); `mustSurface`, whether the
// oldest claim owed by the station must be on the screen now; `mayStale`, whether what the screen showed may have
// left the session unheard.
struct ScreenOutcome
{
    std::vector<std::vector<Item>> allowed;
    std::vector<Item> inserted;
    bool clears = false;
    bool mustSurface = false;
    bool mayStale = false;
    std::optional<std::pair<int, std::vector<Item>>> parks; // the sale it parked, and what the screen showed
    int recalls = 0;                                        // the parked sale it took back
    std::string wrong;                                      // what the step may not have come to
};

class TillWorkload
{
public:
    explicit TillWorkload(const TillAuditor& books) : m_books(books) {}
    void reset() { m_turn.clear(); }

    // What the step asks the till to record, as the screen of `till` stands.
    std::vector<Attempt> plan(const Op& op) const;
    // What the till told of the step.
    Heard hear(const Op& op, const QList<Notice>& told) const;
    // The screens the step may leave, once the books took what it recorded.
    ScreenOutcome screens(const Op& op, const std::vector<Attempt>& attempts, const Heard& heard) const;

    // A random step the tills can take now; `ghost`: whether a run of a station alive after all goes on.
    Op randomOp(std::mt19937& random, bool ghost);
    // The step met its fault (or ran past the statement): the next of its kind meets it at the next statement.
    void met(const Op& op, bool met);

private:
    struct Pick;
    struct Context;
    // What a bias toward a claim made of the step: the step whole, another try, or a range of steps to choose in.
    enum class Biased { Done, Again, Go };
    int chooseBias(Op& op, Pick& pick) const;
    Biased biased(Op& op, int bias, int& r, const Context& c, Pick& pick) const;
    bool ranged(Op& op, int r, Context& c, Pick& pick) const;
    std::vector<int> notesFor(Money amount, bool cover, const Context& c, Pick& pick) const;
    void payment(Op& op, const Context& c, Pick& pick) const;
    void noteUsedMeanwhile(Op& op) const;
    static void otherTillFirst(Op& op);
    bool recall(Op& op, const Context& c, Pick& pick) const;
    bool settlement(Op& op, const Context& c, Pick& pick) const;
    void fault(Op& op, const Context& c, Pick& pick);
    bool officeOp(Op& op, Pick& pick) const;

    std::vector<Attempt> planPay(const Op& op) const;
    Expected saleOf(const Op& op, bool& valid) const;
    std::optional<Owed> paidBy(const Op& op, Expected& e, bool& valid) const;
    std::vector<Expected> invoiced(const Op& op, Expected e, bool& valid) const;
    std::vector<Attempt> planNote(const Op& op) const;
    Attempt planSettle(const Op& op) const;
    void keying(ScreenOutcome& may, const std::vector<Item>& before, const Item& line, bool failed) const;
    void paying(ScreenOutcome& may, const Op& op, const std::vector<Attempt>& attempts) const;
    void noting(ScreenOutcome& may, const Op& op, bool present, bool failed, bool settled) const;
    void parking(ScreenOutcome& may, const std::vector<Item>& before, bool failed) const;
    void recalling(ScreenOutcome& may, const Op& op, const std::vector<Item>& before, bool failed) const;

    const TillAuditor& m_books;
    // The statement each kind of step meets its next fault at, in turn.
    std::map<int, int> m_turn;
};

} // namespace tillmodel
