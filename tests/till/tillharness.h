#pragma once

#include "app/dm.h"
#include "app/notice.h"
#include "app/startup.h"
#include "tests/support/linkrelay.h"
#include "tests/till/customerdisplay.h"
#include "tests/till/test_recordingfixture.h"
#include "tests/till/tillworkload.h"
#include "till/cashtill.h"
#include "till/payment.h"
#include "till/sale.h"
#include "till/settlement.h"
#include "till/suspended.h"
#include "till/tillengine.h"
#include "till/tillhost.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

// The shop the model plays: two tills and the back office on one database, each till's link through a relay that
// meets faults at the statements it counts; row faults the server raises at a chosen row of the books; the server
// ending a till's link. It runs the steps the workload gives and answers the dialogs they open.
namespace tillmodel {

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
    bool gaveUp = false;    // a dialog was given up after an error
    bool handed = false;    // the credit notes were listed for the payment
    bool cutInside = false; // the server ended the link while the operation's transaction was open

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

// One run of the program on a till: its station, its session, its link and its sales screen.
struct Till
{
    int number = 0;
    int session = 0;
    QList<LiveRun> liveAtStart; // as its program found them at its start
    QString inUse;              // the warning at its start that its station is in use, if any
    bool lastRelease = false;   // a run of the last release: its session names no station
    QString connection;
    Db db;
    TillSale sale;
    std::unique_ptr<Host> host;
    std::unique_ptr<Tdm> tdm;
    std::unique_ptr<TillEngine> engine;
    std::unique_ptr<TillPayments> payments;
    std::unique_ptr<TillSettlement> settlement;
    std::unique_ptr<CashTill> cash;
    std::unique_ptr<TillSuspension> suspension;
};

class TillHarness : public recfx::RecordingDbTest
{
protected:
    static void SetUpTestSuite();
    void TearDown() override;

    // The shop's products, its customers owing nothing yet, station 2's cash session.
    void openShop();
    // The row faults, the other workstation's lock, the tills' devices and settings, and both stations' runs.
    void startTills();
    // A document the shop held before the tills started.
    void insertDocument(const QString& doc, int numero, Money total, int cliente, int tipo, int pagamento, Money deve);

    void use(Till& t);
    void leave(Till& t);
    void arm(Till& t, const FaultPlan& f);
    bool disarm(Till& t, const FaultPlan& f);
    // `lapsing`: the till whose keep-alive has not ticked since its link was lost.
    void startRun(Till& t, bool open, int lapsing = -1);
    // A second run of a station on the station's second run's till.
    void startBeside(const Op& op);
    // The run's program ends: its objects and its link go.
    void endRun(Till& t);
    // The server ends the till's link, as a restart does.
    void endLink(int till);
    QByteArray printed() const;
    bool live(int till) const { return m_tills[till].engine != nullptr; }

    // Plays a step of a till; `race` plays what the other till or the back office does while its dialog is open.
    void perform(Till& t, const Op& op, const std::function<void()>& race);
    // Whether the shop uses "Utilizar sessoes": a closed cash session takes nothing more.
    static void useSessions(bool on);
    // Plays a step of the back office: its refusal, if any, and the cash sale a conversion made.
    std::pair<QString, int> office(const Op& op);
    // The back office's "Fechar" on the session, from another workstation with a link of its own (run on the relay's
    // thread, as a statement of a till's step is on its way): its refusal, if any; nothing while the step has recorded
    // something since `mark`, the books as it began.
    static std::optional<QString> shutElsewhere(int idcx, const QString& mark);
    static QString booksMark(const Db& db);

    // The tills: both stations' runs, and the run of a station alive after all.
    Till m_tills[3];
    // Every run, by its session.
    std::map<int, TillRun> m_runs;
    // What the back office was told of its closing at a statement of the last step, where it closed.
    std::optional<QString> m_elsewhere;
    std::unique_ptr<LinkRelay> m_relay;
    CustomerDisplayPty m_display;

private:
    // The keep-alive's ticks, the server ending the link, and what races the step, met in its dialogs or statements.
    void meetInDialogs(Till& t, const Op& op, const std::function<void()>& race);
    void performPay(Till& t, const Op& op, const std::function<std::optional<Money>(Money, NotesFor)>& hand);
    void performRecall(Till& t, const Op& op, const std::function<void()>& race);
    void performSettle(Till& t, const Op& op, const std::function<std::optional<Money>(Money, NotesFor)>& hand,
                       const std::function<void()>& race);
    void performRestart(Till& t, const Op& op);

    int m_started = 0; // runs started, which name their links
    int m_lives = 0;   // the runs' starts and ends, in turn
};

} // namespace tillmodel
