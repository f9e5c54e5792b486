#include "tests/till/tillharness.h"

#include "app/globals.h"
#include "app/settings.h"

#include <memory>
#include <utility>

// A step played on a till as its operator plays it: the buttons pressed, the dialogs answered by the step's plan.
namespace tillmodel {

void TillHarness::meetInDialogs(Till& t, const Op& op, const std::function<void()>& race)
{
    // The keep-alive ticks inside the step's dialogs; at the dialog `cutAt` the server has just ended the till's link
    // (a restart), and the tick is the first to find it lost. Between two transactions it opens the link again and the
    // operation goes on; inside one, the operation has lost its transaction.
    Host& h = *t.host;
    if (op.tick || op.cutAt || op.raceFirst)
        h.plan.duringDialog = [this, &t, &h, op, race, dialogs = 0]() mutable {
            if (++dialogs == 1 && op.raceFirst)
                race();
            if (!op.tick && !op.cutAt)
                return;
            if (dialogs == op.cutAt) {
                h.cutInside = t.db.inTransaction();
                endLink(op.till);
            }
            t.tdm->ttpingTimer();
        };
    // The back office's closing from another workstation, at a statement of the step.
    m_elsewhere.reset();
    if (op.raceAt)
        m_relay->meanwhile(op.raceAt, [this, idcx = op.race.front().idcx, mark = booksMark(db())] {
            m_elsewhere = shutElsewhere(idcx, mark);
        });
}

void TillHarness::perform(Till& t, const Op& op, const std::function<void()>& raceNow)
{
    Host& h = *t.host;
    h.plan = Host::Plan();
    h.gaveUp = false;
    h.handed = false;
    h.cutInside = false;
    // What races the step is played once: as its first dialog opens, or where the step lets the other till in.
    const auto race = [raceNow, raced = std::make_shared<bool>(false)] {
        if (!std::exchange(*raced, true))
            raceNow();
    };
    meetInDialogs(t, op, race);
    // The credit notes handed over, listed as the dialogs list them; then the other till does what races this step.
    const auto hand = [&t, &h, op, race](Money amount, NotesFor f) -> std::optional<Money> {
        try {
            CreditNoteSelection listed(t.db, t.session, f);
            listed.start(amount);
            for (const int n : op.notes) {
                const QString refusal = listed.add(n);
                EXPECT_EQ(str(refusal), "") << "note " << n;
                if (!refusal.isEmpty()) {
                    h.failed(refusal);
                    return std::nullopt;
                }
            }
            const Money sum = listed.sum();
            h.handed = true;
            race();
            return sum;
        } catch (const DbError& e) {
            h.failed(e.message());
            return std::nullopt;
        }
    };
    switch (op.kind) {
    case Op::Key:
        t.engine->AddProductByCode(op.product);
        break;
    case Op::Pay:
        performPay(t, op, hand);
        break;
    case Op::Bare:
    case Op::Return:
        h.plan.customers << shop::customer(op.customer);
        h.plan.whileCustomerAsked = race;
        h.plan.noteValue = CreditNoteAmount{op.amount, 23};
        h.plan.restock = std::deque<bool>(op.restock.begin(), op.restock.end());
        t.payments->refundWithCreditNote();
        break;
    case Op::Park:
        t.suspension->suspendSale();
        break;
    case Op::Recall:
        performRecall(t, op, race);
        break;
    case Op::Settle:
        performSettle(t, op, hand, race);
        break;
    case Op::Move:
        h.plan.movement = CashMovement{op.in, op.amount, QString()};
        t.cash->moveCash();
        break;
    case Op::Empty:
        t.engine->emptySale();
        break;
    case Op::Closing:
        h.plan.closing = true;
        t.cash->closeCashSession();
        break;
    case Op::Open:
        h.plan.openingFloat = op.amount;
        dm = t.tdm.get();
        t.cash->openCashSession();
        break;
    case Op::Close:
    case Op::Kill:
        performRestart(t, op);
        break;
    case Op::Cancel:
    case Op::Reactivate:
    case Op::Convert:
    case Op::Shut:
        break; // the back office's, played by office()
    case Op::Start:
        break; // started before the step, by startBeside()
    }
}

void TillHarness::performPay(Till& t, const Op& op, const std::function<std::optional<Money>(Money, NotesFor)>& hand)
{
    Host& h = *t.host;
    Settings& st = settings();
    st.CreditNoteMode = op.voucher ? 1 : 0;
    st.DiscountOnDifference = op.onDifference;
    if (op.cashSale) {
        t.engine->makeCashSale();
        h.plan.customers << shop::customer(op.customer);
    } else {
        t.engine->makeTicket();
    }
    // The note that follows the sale goes to the customer picked for it, unless the operator gives it up.
    if (!op.giveUpNote && (op.way == Way::Notes || (op.voucher && !op.cashSale)))
        h.plan.customers << shop::customer(op.customer);
    h.plan.proposedValue = !op.zeroValue && !op.otherValue;
    if (op.zeroValue)
        h.plan.noteValue = CreditNoteAmount{Money(), 23};
    if (op.otherValue) // more than any sale here owes
        h.plan.noteValue = CreditNoteAmount{recfx::m("999.99"), 23};
    switch (op.way) {
    case Way::Cash:
        t.payments->payCash();
        break;
    case Way::Cheque:
        t.payments->payByCheque();
        break;
    case Way::DebitCard:
        t.payments->payByDebitCard();
        break;
    case Way::CreditCard:
        t.payments->payByCreditCard();
        break;
    case Way::Notes:
        h.plan.creditNotes = [hand, op](Money due) -> std::optional<CreditNotesPayment> {
            const std::optional<Money> sum = hand(due, NotesFor::Sale);
            if (!sum)
                return std::nullopt;
            return CreditNotesPayment{*sum, *sum > due ? *sum - due : Money(), op.issueExcess && *sum > due};
        };
        t.payments->payWithCreditNotes();
        break;
    case Way::Split:
    case Way::SplitInvoice:
        h.plan.split = [hand, op](Money due) -> std::optional<Payment> {
            Payment p;
            p.PaymentCode = PaymentKind::Split;
            Money named;
            if (!op.notes.empty()) {
                const std::optional<Money> sum = hand(due, NotesFor::Sale);
                if (!sum)
                    return std::nullopt;
                named = *sum;
            }
            p.SplitCreditNotes = named;
            if (op.way == Way::SplitInvoice) {
                sale().setCustomer(shop::customer(op.customer));
                p.SplitCash = op.amount;
                p.SplitInvoice = due - op.amount - named;
                p.AmountTendered = op.amount + named;
                p.DocPending = 1;
            } else {
                p.SplitCash = due - named;
                p.AmountTendered = due;
            }
            return p;
        };
        t.payments->paySplit();
        break;
    case Way::Account:
        h.plan.customers << shop::customer(op.customer);
        t.payments->chargeToAccount();
        break;
    case Way::Internal:
        t.payments->recordInternalUse();
        break;
    }
    st.CreditNoteMode = 0;
    st.DiscountOnDifference = false;
}

void TillHarness::performRecall(Till& t, const Op& op, const std::function<void()>& race)
{
    Host& h = *t.host;
    h.plan.recover = [&t, &h, op, race]() -> std::optional<RecoveredSale> {
        race();
        try {
            const std::optional<RecoveredSale> d = SuspendedSales(t.db).recover(op.parked, t.session);
            if (!d)
                h.failed(QStringLiteral("Esta venda já foi recuperada noutro posto!"));
            return d;
        } catch (const DbError& e) {
            h.failed(e.message());
            return std::nullopt;
        }
    };
    t.suspension->recallSuspendedSale();
}

void TillHarness::performSettle(Till& t, const Op& op, const std::function<std::optional<Money>(Money, NotesFor)>& hand,
                                const std::function<void()>& race)
{
    Host& h = *t.host;
    h.plan.customers << shop::customer(op.customer);
    h.plan.invoices = [&t, &h](int c) {
        try {
            InvoiceSelection chosen(t.db, t.session);
            chosen.load(c);
            chosen.addAll();
            return true;
        } catch (const DbError& e) {
            h.failed(e.message());
            return false;
        }
    };
    h.plan.settleSplit = [hand, race, op](Money due) -> std::optional<Payment> {
        Payment p;
        p.PaymentCode = PaymentKind::Split;
        if (!op.notes.empty()) {
            const std::optional<Money> sum = hand(due, NotesFor::Settlement);
            if (!sum)
                return std::nullopt;
            p.SplitCreditNotes = *sum;
        } else {
            race();
        }
        p.SplitCash = due - p.SplitCreditNotes;
        p.AmountTendered = due;
        return p;
    };
    t.settlement->settleInvoices();
}

void TillHarness::performRestart(Till& t, const Op& op)
{
    if (op.kind == Op::Close) {
        // The screen closes with its sale on it, the run ends; a new one starts on the till, but for a run alive after
        // all, whose station runs already.
        t.engine->closeSale();
        t.engine->guarded([&t] { t.tdm->DeleteSession(); });
        leave(t);
        if (op.till == Ghost)
            return;
        endRun(t);
        startRun(t, true);
        use(t);
        return;
    }
    // The program dies, its link with it. Started again long after, its run is found over (its session's row gone
    // with no sign of life); started again at once, its run still looks alive, and the station's new run owns what it
    // held. Or the old run was only frozen: it goes on beside the new one.
    leave(t);
    // Its computer lost its power: the server, finding the link dead, ends it.
    if (op.powerCut)
        endLink(op.till);
    if (!op.soon)
        db().exec(QStringLiteral("DELETE FROM sessoes WHERE sessao = ?"), {t.session});
    // A station's second run is not started again: it ends once its step is judged.
    if (op.till == Ghost)
        return;
    if (op.alive) {
        endRun(m_tills[Ghost]);
        m_tills[Ghost] = std::move(t);
        Till next;
        next.number = m_tills[Ghost].number;
        t = std::move(next);
    } else {
        endRun(t);
    }
    startRun(t, true);
    use(t);
}

} // namespace tillmodel
