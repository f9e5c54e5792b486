#pragma once

#include "app/clock.h"
#include "app/dm.h"
#include "app/globals.h"
#include "app/notice.h"
#include "app/settings.h"
#include "tests/support/linkrelay.h"
#include "tests/till/customerdisplay.h"
#include "tests/till/test_recordingfixture.h"
#include "till/cashtill.h"
#include "till/payment.h"
#include "till/sale.h"
#include "till/settlement.h"
#include "till/suspended.h"
#include "till/tillengine.h"
#include "till/tillhost.h"

#include <QFile>
#include <QSqlRecord>

#include <random>

#include <compare>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

// Two tills of one shop played against a model of the money on them: every line, credit note handed over, credit
// note's value and excess belongs to the sale on the screen that made it and to its customer, every document records
// exactly the claims its sale holds and names, what a recorded sale owes its customer (the excess of its notes, a
// discount voucher) is recorded with it, comes back to its own station's screen until issued once (through a park, a
// kill and the station's next run, a slip, the back office's cancels, reactivations and conversions of its sale), a
// cash closing counts what its session filed, and every outcome is told as recorded, nothing recorded or not known,
// truly. A fault may meet a step: a full disk, a lock held too long, the link lost before a statement reaches the
// server or its answer lost after it, at the n-th statement the till sends (reads, BEGIN and COMMIT included, through
// the relay the tills' links pass), or at the n-th row it writes to the books; or the server ends the link while the
// keep-alive ticks in one of the step's dialogs.
namespace tillmodel {

using DocId = std::pair<QString, int>;

inline std::string str(const QString& s)
{
    return s.toStdString();
}
inline std::string str(const DocId& d)
{
    return d.first.toStdString() + " " + std::to_string(d.second);
}
inline std::string str(Money v)
{
    return v.toPlain(2).toStdString();
}
inline std::string str4(Money v)
{
    return v.toPlain(4).toStdString();
}

// What the operator was told of an attempt.
enum class Told { Recorded, Nothing, Unknown, Contradicting, Untold };
inline const char* name(Told t)
{
    static const char* const names[] = {"recorded", "nothing recorded", "not known", "contradicting", "untold"};
    return names[int(t)];
}
// The till's words for nothing recorded and for not known; both, or neither, tell nothing true.
inline Told toldBy(const QString& words)
{
    const bool unknown =
        words.contains(QStringLiteral("Não se sabe se")) || words.contains(QStringLiteral("Confirme se ficou gravad"));
    const bool nothing = words.contains(QStringLiteral("Nada foi gravado")) ||
                         words.contains(QStringLiteral("não foi registad")) ||
                         words.contains(QStringLiteral("não foi emitid"));
    if (unknown && nothing)
        return Told::Contradicting;
    return unknown ? Told::Unknown : nothing ? Told::Nothing : Told::Untold;
}

enum class Fault { None, DiskFull, LockTimeout, LostBefore, LostAfter };
inline const char* name(Fault f)
{
    static const char* const names[] = {"none", "disk full", "lock timeout", "link lost before", "link lost after"};
    return names[int(f)];
}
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
        // The back office's, on a sale of the tills'.
        Cancel,
        Reactivate,
        Convert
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
    bool stock = true;         // Cancel: its goods go back into stock; Reactivate: they are taken out again
    Money amount;              // Bare: the note's value; SplitInvoice: the cash part; Move, Open: the cash
    int customer = 0;          // Bare, Return, Settle, Account, SplitInvoice, a cash sale's customer; the excess note's
    int parked = 0;            // Recall: the parked sale (0: the newest)
    bool in = true;            // Move
    bool soon = false;         // Kill: the till is started again at once, its dead run still looking alive
    bool alive = false;        // and that run was not dead after all: its screen goes on
    bool tick = false;         // the keep-alive ticks while each dialog is open
    int cutAt = 0;             // the server ends the till's link as the keep-alive ticks in this dialog (1: the first)
    FaultPlan fault;
    std::vector<Op> race;     // the other till's or the back office's steps, played while a dialog of this step is open
    std::vector<Told> expect; // a fixed row's word on each of its attempts

    std::string describe() const;
};

// The till's dialogs answered by the step's plan; what a plan does not answer is given up. A database error a
// dialog meets is told to the operator, who then gives the dialog up.
class Host : public TillHost, public PaymentHost, public SettlementHost, public CashHost
{
public:
    struct Plan
    {
        std::function<std::optional<CreditNotesPayment>(Money)> creditNotes;
        std::function<std::optional<Payment>(Money)> split;
        std::function<std::optional<Payment>(Money)> settleSplit;
        std::function<bool(int)> invoices;
        std::function<std::optional<RecoveredSale>()> recover;
        std::optional<CreditNoteAmount> noteValue; // the value keyed, or the one proposed when nothing is keyed
        bool proposedValue = false;
        QList<DocumentCustomer> customers; // pickCustomer and askCustomerData, in turn
        std::deque<bool> restock;          // the restock questions, in turn
        std::optional<CashMovement> movement;
        std::optional<Money> openingFloat;
        bool closing = false;
        std::function<void()> duringDialog;
        std::function<void()> whileCustomerAsked; // once, as the first customer list is open
    } plan;
    QList<Notice> told;
    QStringList dialogs;
    bool gaveUp = false; // a dialog was given up after an error
    bool handed = false; // the credit notes were listed for the payment

    void tell(const Notice& n) override { told.append(n); }

    // TillHost and PaymentHost: emptying and parking are confirmed; goods go back into stock as the plan says.
    bool confirm(const QString& question) override
    {
        open(question.left(24));
        if (question.startsWith(QStringLiteral("Deseja reintroduzir")) && !plan.restock.empty()) {
            const bool yes = plan.restock.front();
            plan.restock.pop_front();
            return yes;
        }
        return true;
    }
    std::optional<RecoveredSale> recoverParkedSale() override
    {
        open(QStringLiteral("recover"));
        return plan.recover ? plan.recover() : std::nullopt;
    }
    std::optional<QString> askText(const QString& title, const QString&) override { return askText(title); }

    std::optional<CashPayment> askCash(Money due, bool) override
    {
        open(QStringLiteral("cash"));
        return CashPayment{due, Money()};
    }
    bool confirmPayment(Confirmation, Money) override { return open(QStringLiteral("confirmation")), true; }
    std::optional<CreditNotesPayment> askCreditNotes(Money due) override
    {
        open(QStringLiteral("credit notes"));
        return plan.creditNotes ? plan.creditNotes(due) : std::nullopt;
    }
    std::optional<Payment> askSplit(Money due) override
    {
        open(QStringLiteral("split"));
        return plan.split ? plan.split(due) : std::nullopt;
    }
    std::optional<CreditNoteAmount> askCreditNoteValue(Money proposed) override
    {
        open(QStringLiteral("note value"));
        if (plan.proposedValue)
            return CreditNoteAmount{proposed, 23};
        return plan.noteValue;
    }
    std::optional<DocumentCustomer> pickCustomer() override { return nextCustomer(); }
    std::optional<DocumentCustomer> askCustomerData() override { return nextCustomer(); }

    bool chooseInvoices(int customer) override
    {
        open(QStringLiteral("invoices"));
        return plan.invoices && plan.invoices(customer);
    }
    std::optional<Payment> paySplit(Money due) override
    {
        open(QStringLiteral("settlement split"));
        return plan.settleSplit ? plan.settleSplit(due) : std::nullopt;
    }

    std::optional<Money> askOpeningFloat() override
    {
        open(QStringLiteral("opening float"));
        return plan.openingFloat;
    }
    std::optional<CashMovement> askMovement() override
    {
        open(QStringLiteral("movement"));
        return plan.movement;
    }
    Choice askManagement() override
    {
        open(QStringLiteral("management"));
        return plan.closing ? Choice::Close : Choice::Cancel;
    }
    void stepWait() override { open(QStringLiteral("wait")); }
    bool confirmReopening(const QString&) override { return false; }
    std::optional<QString> askText(const QString&) override
    {
        open(QStringLiteral("text"));
        return QStringLiteral("Troco para a caixa");
    }

    // A dialog's own work met a database error: the operator reads it and gives the dialog up.
    void failed(const QString& why)
    {
        told.append(Notice::error(why));
        gaveUp = true;
    }

private:
    void open(const QString& dialog)
    {
        dialogs << dialog;
        if (plan.duringDialog)
            plan.duringDialog();
    }
    std::optional<DocumentCustomer> nextCustomer()
    {
        open(QStringLiteral("customer"));
        if (plan.whileCustomerAsked)
            std::exchange(plan.whileCustomerAsked, {})();
        if (plan.customers.isEmpty())
            return std::nullopt;
        return plan.customers.takeFirst();
    }
};

// A claim on a till's screen: goods keyed (a product), or a credit note's value (codigo 0) keyed for a customer (0:
// chosen when the note is issued) by code and name, following the sale whose excess or voucher it is where there is
// one.
struct Item
{
    int codigo = 0;
    Money valor;
    int iva = 23;
    std::optional<DocId> follows;
    int customer = 0;
    std::string name;
    bool isValue() const { return codigo == 0; }
    auto operator<=>(const Item&) const = default;
};
std::string describe(const std::vector<Item>& items);

// The sale on a till's screen as the model holds it, and the notes listed for its payment. `gone`: lines the screen
// still shows that left the session (a parking or an emptying refused or unheard after it took them); a stale screen
// charges nothing.
struct Screen
{
    std::vector<Item> items;
    std::map<int, Money> listed;
    std::vector<Item> gone;
    bool stale() const { return !gone.empty(); }
    bool empty() const { return items.empty(); }
};

// A document's line as the books keep it: product, VAT rate, quantity, unit price, value with and without VAT (signed
// as the document), discount, and what it moved in its product's stock.
struct DocLine
{
    int codigo = 0;
    int iva = 0;
    Money qtd;
    Money punit;
    Money total;
    Money net;
    Money desconto;
    Money qtdstock;
    auto operator<=>(const DocLine&) const = default;
};

// What a recorded sale owes its customer: the excess of its notes (1) or a discount voucher (2).
struct Owed
{
    int tipo = 0;
    Money valor;
    int vat = 0;      // 0: none recorded (an excess, whose rate is chosen when it is issued)
    int customer = 0; // 0: a ticket's, whoever the note is issued to
    int station = 0;
    int order = 0; // the order the sales were recorded in
};

// A cash session's closing as the model expects its row to hold it.
struct CashFigures
{
    Money saldofinal, saidascx, VD, TK, CC, CI, NC, movimento, num, chq, deb, crd, ncr, entradascx;
    QDateTime dataclose;
    bool operator==(const CashFigures&) const = default;
};

// A document as the model expects the database to hold it.
struct Expected
{
    QString doc;
    Money total; // as stored: negative on a credit note
    Money net;   // liquido, signed the same
    int cliente = 0;
    int pagamento = 0;
    int tipo = 0;
    Money deve;
    int idcx = 0;
    std::multiset<DocLine> lines;
    std::map<int, Money> vat;                   // the summary: each rate's value with VAT, unsigned
    std::multiset<std::pair<int, Money>> parts; // docpag
    std::map<int, Money> notes;                 // ncpagdoc: the notes its payment named
    std::optional<DocId> follows;               // ncemitida: the sale whose excess or voucher it is, as it stands
    std::optional<DocId> claim;                 // the sale whose claim it issued, as it was recorded
    bool cancelled = false;                     // cancelled in the back office
    std::optional<DocId> cancelledWith;         // a note cancelled with the sale that issued it
    std::map<int, Money> settles;               // compensacoes: the invoices it settled
    std::map<int, Money> stock;                 // the change of each product's stock
    std::map<int, Money> debt;                  // the change of each customer's debt
    std::optional<Owed> owes;                   // what the sale owes its customer
    bool followUp = false;                      // the note of what the sale recorded before it owes
    bool receipt = false;                       // the receipt of the paid part of the invoice before it
    bool seeded = false;                        // written by the test itself: its lines are not looked at
};

// One thing the till was asked to record in a step.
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

class TillMoney : public recfx::RecordingDbTest
{
protected:
    static constexpr int Customers[] = {20, 30, 40};
    static constexpr int Products[] = {11, 12, 13};
    static inline const char* const CustomerNames[] = {"Maria", "José", "Ana"};

    struct Till
    {
        int number = 0;
        int session = 0;
        int idcx = 0;
        QString connection;
        Db db;
        TillSale sale;
        Screen screen;
        // A settlement refused whose clean-up failed too may leave the notes it listed; the next one forgets them.
        bool receiptNotesMayStay = false;
        std::unique_ptr<Host> host;
        std::unique_ptr<Tdm> tdm;
        std::unique_ptr<TillEngine> engine;
        std::unique_ptr<TillPayments> payments;
        std::unique_ptr<TillSettlement> settlement;
        std::unique_ptr<CashTill> cash;
        std::unique_ptr<TillSuspension> suspension;
    };

    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    static DocumentCustomer customer(int code);
    // The customer's name as a line keyed for them keeps it; nothing for none.
    static std::string nameOf(int code);

    // Plays the step; false once the model found the till breaking the rule (the failure is added).
    bool step(const Op& op);
    // Everything the database holds against the model.
    bool consistent(const std::string& where);

    // A random step the tills can take now.
    Op randomOp(std::mt19937& random);
    // A random step of the back office on a sale of the tills'; false when there is none.
    bool officeOp(Op& op, std::mt19937& random) const;
    void play(unsigned seed, int steps);
    // Plays the step `make` gives after `setUp` (`prepare` first), meeting faults at its statements in turn, from the
    // first until one it no longer reaches: a refusal (a full disk, a lock, in turn) at each one, the link lost
    // (before, after, in turn) at each one that ends its transaction, and each fault at each COMMIT; `Commits`: only
    // the last; `Every`: each fault at each statement. After each, what it left on the screens is issued or emptied.
    // False once the model found the till breaking the rule.
    enum class Sweep { Statements, Commits, Every };
    bool sweep(const std::function<void()>& prepare, const std::function<std::vector<Op>()>& setUp,
               const std::function<Op()>& make, int offset, Sweep how);
    // The server ends the till's link, as a restart does.
    void endLink(int till);
    // A credit note issued earlier, still to be used; an invoice a customer owes.
    int seedNote(Money value);
    void seedInvoice(int customer, Money value);
    // Issues or empties what the tills' screens and sessions hold.
    bool tidy();

    // The two stations' tills, and in the third place the run of a station that was killed and started again at once
    // while it was alive after all (frozen, not dead): its screen still works until its program is closed.
    Till m_tills[3];
    static constexpr int Ghost = 2;
    bool live(int till) const { return m_tills[till].engine != nullptr; }
    std::unique_ptr<LinkRelay> m_relay;
    CustomerDisplayPty m_display;
    std::vector<std::string> m_story;
    std::string m_where;

    // The model.
    std::map<DocId, Expected> m_docs;
    std::map<int, Money> m_notes; // every credit note by number, its value
    std::map<int, DocId> m_used;  // the notes used, by whom
    struct Invoice
    {
        int customer = 0;
        Money deve;
        bool settled = false;
    };
    std::map<int, Invoice> m_invoices;
    std::map<int, Money> m_stock;
    std::map<int, Money> m_debt;
    std::map<int, std::vector<Item>> m_parked;
    std::map<int, std::pair<Money, Money>> m_moved; // idcx: in, out
    std::map<int, CashFigures> m_closed;            // idcx: its last closing
    std::map<int, Money> m_float;                   // idcx: its opening float, when not nothing
    // The lines a till's session holds that no sale on its screen made: a line whose insert's answer the link lost.
    std::vector<Item> m_strays[3];
    // What recorded sales owe their customers, until issued (the note that did), or let go by the operator.
    std::map<DocId, Owed> m_owed;
    std::map<DocId, int> m_issued;  // sale -> the note that issued what it owed; 0 let go
    std::map<int, int> m_runs;      // every run's session -> its station
    int m_started = 0;              // runs started, which name their links
    std::map<int, int> m_converted; // ticket -> the cash sale it became
    // Each till's session's VAT summary: that of the last document it recorded with lines.
    std::map<int, Money> m_summary[3];
    int m_sales = 0;
    int m_step = 0;
    bool m_met = false;   // the last step met its fault
    bool m_quiet = false; // steps that only set up or tidy: the books are looked at after the next one
    // The statement each kind of step meets its next fault at, in turn.
    std::map<int, int> m_turn;
    int m_nested = -1; // the till whose step is under way while the other's races inside it
    QString m_displayBefore;
    qsizetype m_printMark = 0;
    bool m_raceFailed = false;

    void use(Till& t);

private:
    void leave(Till& t);
    void arm(Till& t, const FaultPlan& f);
    bool disarm(Till& t, const FaultPlan& f);
    void startRun(Till& t, bool open);
    // The run's program ends: its objects and its link go.
    void endRun(Till& t);
    void race(Till& t, const Op& op);
    std::vector<Attempt> plan(Till& t, const Op& op);
    void perform(Till& t, const Op& op);
    bool resolve(Till& t, const Op& op, std::vector<Attempt>& attempts, const QList<Notice>& told, int cuts, int losses,
                 const QByteArray& printed);
    bool screenAfter(Till& t, const Op& op, const std::vector<Attempt>& attempts, bool failed, int losses);
    // The till's screen and its session's lines as they are.
    std::vector<Item> shown(const Till& t) const;
    std::vector<std::pair<int, Item>> sessionLines(int session) const;
    bool matches(const Expected& e, const DocId& id, std::string& why);
    void apply(const Expected& e, const DocId& id);
    // The line of the oldest claim owed by the till's station, or held by a line of its station's earlier runs, that no
    // other line holds, if any.
    std::optional<Item> surfacing(int till) const;
    // The line a claim owed by `sale` comes back on a screen as.
    Item owedLine(const DocId& sale) const;
    // The document a sale stands as now: itself, or the cash sale a ticket became; none once cancelled.
    std::optional<DocId> standing(const DocId& sale) const;
    // Whether a credit note may pay: neither used nor cancelled.
    bool usable(int note) const;
    // Whether what the sale owes may be issued now: neither issued nor let go, and its sale standing.
    bool issuable(const DocId& sale) const;
    QByteArray printed() const;
    Money price(int product) const;
    Money cost(int product) const;
    int vat(int product) const;
    DocLine lineOf(int codigo, int iva, Money unit, Money valor, bool creditNote, Money stock) const;
    bool fail(const std::string& what);
    // A step of the back office on a sale of the tills', played against the model.
    bool office(const Op& op);
    // What a closing of the session finds now, as the documents filed under it and its cash movements stand.
    CashFigures closingOf(int idcx) const;
    static CashFigures figuresOf(const QSqlRecord& caixa);
    static std::string figuresText(const CashFigures& f);
};

} // namespace tillmodel
