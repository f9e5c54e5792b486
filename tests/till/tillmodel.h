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

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// Two tills of one shop played against a model of the money on them: every line, credit note handed over, credit
// note's value and excess belongs to the sale on the screen that made it and to its customer, every document records
// exactly the claims its sale holds and names, and every outcome is told as recorded, nothing recorded or not known,
// truly. A fault may be put at the n-th row an operation writes to the books: a full disk, a lock held too long, the
// link lost before the commit, or its answer lost after it (through the relay the tills' links pass).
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
    static const char* const names[] = {"none", "disk full", "lock timeout", "link lost before the commit",
                                        "link lost after the commit"};
    return names[int(f)];
}
// The at-th row the operation writes to the books (to `table` alone when given) meets the fault.
struct FaultPlan
{
    Fault kind = Fault::None;
    int at = 1;
    QString table;
};

enum class Way { Cash, Cheque, DebitCard, CreditCard, Notes, Split, SplitInvoice, Account, Internal };

struct Op
{
    enum Kind { Key, Pay, Bare, Return, Park, Recall, Settle, Move, Empty, Open } kind = Key;
    int till = 0;
    int product = 11;      // Key
    Way way = Way::Cash;   // Pay
    bool cashSale = false; // Pay as a cash sale, with its customer's data
    std::vector<int> notes;
    bool issueExcess = true;
    Money amount;      // Bare: the note's value; SplitInvoice: the cash part; Move, Open: the cash
    int customer = 0;  // Bare, Return, Settle, Account, SplitInvoice, a cash sale's customer; the excess note's
    int parked = 0;    // Recall
    bool in = true;    // Move
    bool tick = false; // the keep-alive ticks while each dialog is open
    FaultPlan fault;
    std::vector<Told> expect; // a fixed row's word on each of its attempts

    std::string describe() const;
};

// The till's dialogs answered by the step's plan; what a plan does not answer is given up.
class Host : public TillHost, public PaymentHost, public SettlementHost, public CashHost
{
public:
    struct Plan
    {
        std::function<std::optional<CreditNotesPayment>(Money)> creditNotes;
        std::function<std::optional<Payment>(Money)> split;
        std::function<std::optional<Payment>(Money)> settleSplit;
        std::function<bool(int)> invoices;
        std::function<std::optional<Money>()> recover;
        std::optional<CreditNoteAmount> noteValue; // the value keyed, or the one proposed when nothing is keyed
        bool proposedValue = false;
        QList<DocumentCustomer> customers; // pickCustomer and askCustomerData, in turn
        std::optional<CashMovement> movement;
        std::optional<Money> openingFloat;
        std::function<void()> duringDialog;
    } plan;
    QList<Notice> told;
    QStringList dialogs;

    void tell(const Notice& n) override { told.append(n); }

    // TillHost and PaymentHost: the questions (emptying, parking, goods back into stock) are answered yes.
    bool confirm(const QString& question) override { return open(question.left(24)), true; }
    std::optional<Money> recoverParkedSale() override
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
    Choice askManagement() override { return Choice::Cancel; }
    bool confirmReopening(const QString&) override { return false; }
    std::optional<QString> askText(const QString&) override
    {
        open(QStringLiteral("text"));
        return QStringLiteral("Troco para a caixa");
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
        if (plan.customers.isEmpty())
            return std::nullopt;
        return plan.customers.takeFirst();
    }
};

// A claim on a till's screen: goods keyed, or a credit note's value (the excess of a sale when it follows one) keyed
// for a customer.
struct Goods
{
    int product = 0;
    Money valor;
};
struct Value
{
    Money valor;
    int customer = 0;
    std::optional<DocId> follows;
};
// The sale on a till's screen as the model holds it, and the notes listed for its payment.
struct Screen
{
    std::vector<Goods> goods;
    std::vector<Value> values;
    std::map<int, Money> listed;
    bool empty() const { return goods.empty() && values.empty(); }
};

// A document as the model expects the database to hold it.
struct Expected
{
    QString doc;
    Money total; // as stored: negative on a credit note
    int cliente = 0;
    int pagamento = 0;
    int tipo = 0;
    Money deve;
    int idcx = 0;
    std::multiset<std::pair<int, Money>> parts; // docpag
    std::map<int, Money> notes;                 // ncpagdoc: the notes its payment named
    std::optional<DocId> follows;               // ncemitida: the sale whose excess it is
    std::map<int, Money> settles;               // compensacoes: the invoices it settled
    std::map<int, Money> stock;                 // the change of each product's stock
    std::map<int, Money> debt;                  // the change of each customer's debt
    bool excess = false;                        // the note of the excess of the sale recorded before it
    bool receipt = false;                       // the receipt of the paid part of the invoice before it
};

// One thing the till was asked to record in a step.
struct Attempt
{
    std::string what;
    std::vector<Expected> docs;           // the sale and its receipt, recorded together
    bool valid = true;                    // holding only its own claims: the till records it unless a fault stops it
    std::optional<CashMovement> movement; // a cash movement instead of documents
    bool opening = false;                 // a cash session's opening instead of documents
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

    // Plays the step; false once the model found the till breaking the rule (the failure is added).
    bool step(const Op& op);
    // Everything the database holds against the model.
    bool consistent(const std::string& where);

    // A random step the tills can take now.
    Op randomOp(std::mt19937& random);
    void play(unsigned seed, int steps);

    Till m_tills[2];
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
    std::map<int, Screen> m_parked;
    std::map<int, std::pair<Money, Money>> m_moved; // idcx: in, out
    // The values a till's session holds that no sale on its screen made: a line whose insert's answer the link lost.
    std::vector<Value> m_strays[2];
    int m_step = 0;

private:
    void use(Till& t);
    void leave(Till& t);
    void arm(Till& t, const FaultPlan& f);
    void disarm(Till& t);
    std::vector<Attempt> plan(Till& t, const Op& op);
    void perform(Till& t, const Op& op);
    bool resolve(Till& t, const Op& op, std::vector<Attempt>& attempts, const QList<Notice>& told, int cuts,
                 const QByteArray& printed);
    bool matches(const Expected& e, const DocId& id, std::string& why);
    void apply(const Expected& e, const DocId& id);
    QByteArray printed() const;
    Money price(int product) const;
    Money cost(int product) const;
    bool fail(const std::string& what);
};

} // namespace tillmodel
