/*
 * Drives the till's payment dialogs through their buttons and keys, and checks what each one shows
 * and answers. The dialogs covered are cash with and without change, the cheque, card and
 * internal-use confirmations, the split payment and its arithmetic, the keypad counter, and the
 * credit-note dialogs. PaymentDialogs keeps a TouchState and a ScriptedUi alive for each test.
 * PaymentDialogsDb does the same over a database: before each test it clears documentos, ncpag and
 * iva and sets session 5, so the notes made with note() and the ncpag rows belong to that session.
 * A result is read through answer(), which is empty after a refusal or a cancel.
 */
#include "tests/support/scriptedui.h"
#include "tests/support/testdb.h"
#include "tests/support/textfit.h"
#include "tests/till/forms/touchtest.h"
#include "till/forms/pagcheque.h"
#include "till/forms/pagci.h"
#include "till/forms/pagcredito.h"
#include "till/forms/pagdebito.h"
#include "till/forms/pagdesdobrado.h"
#include "till/forms/pagncr.h"
#include "till/forms/pagncrparcial.h"
#include "till/forms/pagnum.h"
#include "till/forms/pagnum2.h"
#include "till/forms/percentagemnc.h"
#include "till/forms/valornc.h"

#include <memory>

namespace {

// Fixture for the dialogs that need no database; both members are built before and destroyed after
// each test body, so every dialog made in a test lives inside them.
class PaymentDialogs : public ::testing::Test
{
protected:
    TouchState m_state;
    ScriptedUi m_ui;
};

// The due is 12.34. Typing 1000 on the two-decimal keypad means 10.00, which is less than the due.
// OK then shows lberr, keeps the dialog open and leaves answer() empty, and the label hides itself
// within three seconds.
TEST_F(PaymentDialogs, CashWithChangeRefusesTooLittle)
{
    Tpagnum d(money("12.34"));
    d.show();
    EXPECT_EQ(d.windowTitle(), "Fecho de Conta - NUMERÁRIO");
    EXPECT_EQ(text(&d, "lcdtotal"), "    12.34");
    EXPECT_EQ(text(&d, "lcdpago"), "     0.00");
    EXPECT_EQ(text(&d, "lcdtroco"), "---------");

    clicks(&d, "bt1 bt0 bt0 bt0 btok");
    auto* lberr = child<QLabel>(&d, "lberr");
    EXPECT_TRUE(lberr->isVisible());
    EXPECT_EQ(lberr->text(), "TROCO INSUFICIENTE !!!");
    EXPECT_TRUE(d.isVisible());
    EXPECT_FALSE(d.answer());
    EXPECT_TRUE(QTest::qWaitFor([&] { return lberr->isHidden(); }, 3000));

    // The c key clears the entry, and 2000 is 20.00, so the change is 20.00 - 12.34 = 7.66 and
    // Return accepts.
    QTest::keyClicks(&d, "c2000");
    EXPECT_EQ(text(&d, "lcdtroco"), "     7.66");
    QTest::keyClick(&d, Qt::Key_Return);
    EXPECT_FALSE(d.isVisible());
    EXPECT_TRUE(d.answer());
    // value_or keeps the test running with a default payment if answer() were empty, so the field
    // checks below fail instead of crashing.
    const CashPayment paid = d.answer().value_or(CashPayment{});
    EXPECT_EQ(paid.tendered, money("20"));
    EXPECT_EQ(paid.change, money("7.66"));
    // Printing is on unless the paper toggle was clicked.
    EXPECT_TRUE(paid.print);
}

TEST_F(PaymentDialogs, CashExactAmountPaperAndAZeroTotal)
{
    {
        Tpagnum d(money("12.34"));
        d.show();
        // Clicking paperon turns printing off, so the answer carries the exact due as tendered, no
        // change and print false.
        clicks(&d, "bt5 paperon btcontacerta"); // whatever was typed
        EXPECT_TRUE(d.answer());
        const CashPayment paid = d.answer().value_or(CashPayment{});
        EXPECT_EQ(paid.tendered, money("12.34"));
        EXPECT_EQ(paid.change, Money());
        EXPECT_FALSE(paid.print);
    }
    {
        // Paper off, then cancelled: no answer, and the paper is on again when the dialog opens (the till
        // prints the next receipt after a cancel).
        Tpagnum d(money("12.34"));
        d.show();
        EXPECT_TRUE(child<QPushButton>(&d, "paperon")->isVisible());
        clicks(&d, "paperon btcancel");
        EXPECT_FALSE(d.answer());
    }
    {
        // Nothing to pay: the change is 0.00 and the payment is taken at once.
        Tpagnum d{Money()};
        d.show();
        EXPECT_EQ(text(&d, "lcdtroco"), "     0.00");
        click(&d, "btok");
        EXPECT_TRUE(d.answer());
        // The fallback carries 99, so a zero tendered can only come from the dialog's own answer.
        EXPECT_EQ(d.answer().value_or(CashPayment{money("99"), Money()}).tendered, Money());
    }
    {
        Tpagnum2 d(money("12.5"));
        d.show();
        EXPECT_EQ(text(&d, "lcdtotal"), "    12.50");
        // The toggle sequence ends with printing off, and Enter as well as Return confirms the
        // exact-amount dialog.
        clicks(&d, "paperon paperoff paperon");
        QTest::keyClick(&d, Qt::Key_Enter);
        EXPECT_TRUE(d.answer());
        EXPECT_FALSE(d.answer().value_or(CashPayment{}).print);
    }
}

// Each confirmation dialog is built through its PaymentConfirmDialog base, so one loop checks the
// title, the total, Return accepting, and Escape cancelling. The same dialog is shown again after
// it accepts, and Escape then leaves answer() empty.
TEST_F(PaymentDialogs, ConfirmationsTakeEnterAndEscape)
{
    struct Case
    {
        std::function<PaymentConfirmDialog*(Money)> make;
        const char* caption;
    };
    const Case cases[] = {
        {[](Money due) { return new Tpagcheque(due); }, "Fecho de Conta - CHEQUE"},
        {[](Money due) { return new Tpagdebito(due); }, "Fecho de Conta - CARTÃO DE DÉBITO"},
        {[](Money due) { return new Tpagcredito(due); }, "Fecho de Conta - CARTÃO DE CRÉDITO"},
        {[](Money due) { return new TpagCI(due); }, "Fecho de Conta - CONSUMO INTERNO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        // The unique_ptr takes the dialog made with new by the factory, so each one is deleted at
        // the end of its pass.
        std::unique_ptr<PaymentConfirmDialog> d(c.make(money("12.5")));
        d->show();
        EXPECT_EQ(d->windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_EQ(text(d.get(), "lcdtotal"), "    12.50");
        QTest::keyClick(d.get(), Qt::Key_Return);
        EXPECT_TRUE(d->answer());
        EXPECT_FALSE(d->isVisible());
        d->show();
        QTest::keyClick(d.get(), Qt::Key_Escape);
        EXPECT_FALSE(d->answer());
        EXPECT_FALSE(d->isVisible());
    }
}

TEST_F(PaymentDialogs, SplitPaymentParts)
{
    {
        Tpagdesdobrado d(money("50"));
        d.show();
        click(&d, "btok"); // nothing entered
        EXPECT_TRUE(child<QLabel>(&d, "lberr")->isVisible());
        EXPECT_FALSE(d.answer());
        clicks(&d, "bt2 bt0 bt0 bt0 btpag1 bt2 bt0 bt0 bt0 btpag1"); // replaced, not added
        // Only the second 20.00 counts as the cash part, so 50 - 20 leaves 30.00 missing and no
        // change yet.
        EXPECT_EQ(text(&d, "lcdnum"), "    20.00");
        EXPECT_EQ(text(&d, "lcdfalta"), "    30.00");
        EXPECT_EQ(text(&d, "lcdtroco"), "---------");
        // 30.00 on btpag4 brings the parts to 50. Nothing is missing, and every part button and
        // btcc is disabled.
        clicks(&d, "bt3 bt0 bt0 bt0 btpag4");
        EXPECT_EQ(text(&d, "lcdfalta"), "     0.00");
        EXPECT_EQ(text(&d, "lcdentregue"), "    50.00");
        EXPECT_EQ(text(&d, "lcdtroco"), "     0.00");
        for (const char* b : {"btpag1", "btpag2", "btpag3", "btpag4", "btpag5", "btcc"})
            EXPECT_FALSE(child<QPushButton>(&d, b)->isEnabled()) << b;
        click(&d, "btok");
        EXPECT_TRUE(d.answer());
        const Payment paid = d.answer().value_or(Payment{});
        EXPECT_EQ(paid.SplitCash, money("20"));
        EXPECT_EQ(paid.SplitCreditCard, money("30"));
        EXPECT_EQ(paid.AmountTendered, money("50"));
        EXPECT_EQ(paid.ChangeDue, Money());
    }
    {
        Tpagdesdobrado d(money("50"));
        d.show();
        // 60.00 by cheque against a due of 50 gives 10 of change. That change comes out of the
        // cash part, which goes to -10.
        clicks(&d, "bt6 bt0 bt0 bt0 btpag2 btok");
        const Payment paid = d.answer().value_or(Payment{});
        EXPECT_EQ(paid.ChangeDue, money("10"));
        EXPECT_EQ(paid.SplitCash, money("-10"));
        EXPECT_EQ(paid.SplitCheque, money("60"));
    }
    {
        // An invoiced part needs a customer of the file: until one is picked the split stays open.
        sale().DocCustomerCode = 0;
        sale().CurrentDocType = DocKind::Ticket;
        Tpagdesdobrado d(money("50"));
        int picks = 0;
        // The picker refuses on its first call. On its second it sets customer 20 and accepts, so
        // the first OK leaves the split open and the second closes it.
        d.setCustomerPicker([&] {
            if (++picks == 1)
                return false;
            sale().DocCustomerCode = 20;
            return true;
        });
        d.show();
        // btcc takes the 30.00 still missing after 20.00 of cash, then disables itself.
        clicks(&d, "bt2 bt0 bt0 bt0 btpag1 btcc");
        EXPECT_EQ(text(&d, "lcdcc"), "    30.00");
        EXPECT_FALSE(child<QPushButton>(&d, "btcc")->isEnabled());
        click(&d, "btok");
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(sale().CurrentDocType, DocKind::Ticket); // a cancelled pick changes nothing yet
        click(&d, "btok");
        EXPECT_FALSE(d.isVisible());
        EXPECT_TRUE(d.answer());
        const Payment paid = d.answer().value_or(Payment{});
        EXPECT_EQ(paid.SplitInvoice, money("30"));
        EXPECT_EQ(paid.AmountTendered, money("20"));
        EXPECT_EQ(paid.DocPending, 1);
        EXPECT_EQ(sale().DocCustomerCode, 20); // the invoice is the picked customer's
    }
}

TEST_F(PaymentDialogs, SplitArithmetic)
{
    // The split arithmetic without a dialog: change() is what was handed over minus the due, and
    // entry() is the keypad whose count take() consumes.
    SplitPayment s;
    s.start(money("50"));
    EXPECT_EQ(s.change(), money("-50"));
    EXPECT_FALSE(s.covered());
    // Notes of 49.996 against a due of 50 leave a change of -0.004.
    s.takeCreditNotes(money("49.996")); // notes of more than two decimals
    EXPECT_EQ(s.change(), money("-0.004"));
    // One digit on the two-decimal keypad is 0.01, taken as cheque. That makes 49.996 + 0.01 =
    // 50.006 handed over, and covered() becomes true.
    s.entry().digit(1);
    s.take(SplitPayment::Cheque);
    EXPECT_EQ(s.change(), Money()); // 0.006 of change is no change
    EXPECT_TRUE(s.covered());
    EXPECT_EQ(s.handedOver(), money("50.006"));
    // take() empties the keypad entry.
    EXPECT_EQ(s.entry().count(), 0);

    // start() begins a new split over the same object.
    s.start(money("50"));
    s.takeCreditNotes(money("20"));
    EXPECT_EQ(s.creditNotesLimit(), money("50")); // listed afresh, the notes taken count again
    for (int d : {3, 0, 0, 0})
        s.entry().digit(d);
    // 3000 is 30.00 of cash. With 20 of notes the due of 50 is met exactly, and all 30 is kept as
    // cash.
    s.take(SplitPayment::Cash);
    EXPECT_EQ(s.missing(), Money());
    EXPECT_EQ(s.cashKept(), money("30"));
}

TEST_F(PaymentDialogs, KeypadLimits)
{
    // The shown text is nine characters with two decimals. Eight digits fill it as 100000.00, and
    // a ninth digit is refused.
    KeypadCount money(2, 9);
    for (int d : {1, 0, 0, 0, 0, 0, 0, 0})
        EXPECT_TRUE(money.digit(d));
    EXPECT_EQ(money.shown(), "100000.00");
    EXPECT_FALSE(money.digit(5));
    money.back();
    EXPECT_EQ(money.shown(), " 10000.00");
    // start(9) sets the count to 0.09, and back() drops its last digit to 0.00. start(10) is 0.10,
    // and back() turns it into 0.01.
    money.start(9);
    money.back();
    EXPECT_EQ(money.shown(), "     0.00");
    money.start(10);
    money.back();
    EXPECT_EQ(money.shown(), "     0.01");

    KeypadCount number(0, 9);
    // The loop types 1 to 9 and then 1 again. The count stops at nine digits, 123456789, so the
    // tenth is refused.
    for (int i = 0; i < 10; ++i)
        number.digit(i % 9 + 1);
    EXPECT_EQ(number.count(), 123456789);

    KeypadCount percent(0, 2);
    // With no decimals and a width of two, a fresh start shows a space-padded 0.
    percent.start();
    EXPECT_EQ(percent.shown(), " 0");
}

// Dialogs that read the database: the rates and the credit notes.
class PaymentDialogsDb : public DbTest
{
protected:
    // Set-up stops right after the base when the test has been skipped, so tables are only cleared
    // when it runs.
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        clearTables({"documentos", "ncpag", "iva"});
        // Session 5 is the one the ncpag rows inserted by the tests are tied to.
        run().SessionId = 5;
    }
    // Inserts an NC document with the given number and total, which the tests give as negative.
    // anulado and pago default to 0.
    static void note(int numero, const char* total, int anulado = 0, int pago = 0)
    {
        db().exec(QStringLiteral("INSERT INTO documentos (data, numero, doc, total, anulado, pago) "
                                 "VALUES ('2026-05-01', ?, 'NC', ?, ?, ?)"),
                  {numero, money(total).toVariant(), anulado, pago});
    }
    // Clears the number with btc, types its digits, and adds it with btadd.
    static void type(QWidget* d, int number)
    {
        click(d, "btc");
        QTest::keyClicks(d, QString::number(number));
        click(d, "btadd");
    }

    TouchState m_state;
    // The tests read the messages the dialogs show back through m_ui.texts().
    ScriptedUi m_ui;
};

TEST_F(PaymentDialogsDb, CreditNoteValueAndPercentage)
{
    {
        TvalorNC d(money("5"));
        d.show();
        EXPECT_EQ(text(&d, "lcdpreco"), "     5.00");
        click(&d, "bt3");
        // Typing 3 after 5.00 shifts the amount a digit left: 500 cents become 5003, shown as
        // 50.03.
        EXPECT_EQ(text(&d, "lcdpreco"), "    50.03");
        click(&d, "btok");
        EXPECT_TRUE(d.answer());
        EXPECT_EQ(d.answer().value_or(CreditNoteAmount{}).amount, money("50.03"));
    }
    {
        TpercentagemNC d{Money()};
        d.show();
        EXPECT_EQ(text(&d, "lcdpreco"), " 0");
        // The width is two digits, so after 1 and 5 the 7 is refused. bt00 then drops the 5, and
        // typing 5 gives 15 again.
        clicks(&d, "bt1 bt5 bt7");
        EXPECT_EQ(text(&d, "lcdpreco"), "15");
        click(&d, "bt00");
        EXPECT_EQ(text(&d, "lcdpreco"), " 1");
        clicks(&d, "bt5 btok");
        EXPECT_EQ(d.answer().value_or(CreditNoteAmount{}).amount, money("15"));
    }
}

TEST_F(PaymentDialogsDb, TheRateChosen)
{
    {
        TvalorNC d(money("5"));
        d.show();
        click(&d, "sfdown");
        click(&d, "btok");
        // The fallback rate is -1, so a 0 can only come from the dialog when iva holds no rates.
        EXPECT_EQ(d.answer().value_or(CreditNoteAmount{Money(), -1}).vat, 0); // no rates at all
    }
    db().exec(
        QStringLiteral("INSERT INTO iva (codigo, descricao, factor) VALUES (23, 'Normal', 23), (6, 'Reduzida', 6)"));
    TvalorNC d(money("5"));
    d.show();
    click(&d, "btok");
    EXPECT_EQ(d.answer().value_or(CreditNoteAmount{}).vat, 6); // by codigo, the first selected
    d.show();
    // The same dialog is shown again, and two moves down select the rate with codigo 23.
    clicks(&d, "sfdown sfdown btok");
    EXPECT_EQ(d.answer().value_or(CreditNoteAmount{}).vat, 23);
}

TEST_F(PaymentDialogsDb, CreditNotesCheckedInTheirOrder)
{
    note(3, "-10");
    note(4, "-25");
    note(5, "-12.5", 1);
    note(6, "-8", 0, 1);
    note(7, "-1");
    // There is one ncpag row for each of sessions 5 and 6. Opening the dialog removes only session
    // 5's row, so one row is left.
    db().exec(QStringLiteral("INSERT INTO ncpag (sessao, numero, valor) VALUES (5, 9, 1), (6, 9, 1)"));
    Tpagncr d(money("30"));
    d.show();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM ncpag")).toInt(), 1); // the session's list starts empty

    // Each add below is refused for its own reason, in order: nothing typed, note 99 missing, note
    // 5 cancelled, note 6 paid, and note 3 already listed after it was taken once.
    click(&d, "btadd");
    type(&d, 99);
    type(&d, 5);
    type(&d, 6);
    type(&d, 3);
    type(&d, 3);
    EXPECT_EQ(m_ui.texts(),
              QStringList({"Por favor indique o número da nota de crédito!", "A nota de crédito indicada não existe!",
                           "A nota de crédito indicada foi anulada!", "A nota de crédito indicada já foi utilizada!",
                           "Esta nota de crédito já consta da lista!"}));
    EXPECT_EQ(text(&d, "lcdncr"), "        3"); // a refused number stays typed
    click(&d, "btok");
    EXPECT_FALSE(d.answer()); // 10.00 does not pay 30.00
    // 10 + 25 = 35 against 30 gives 5 of change, and btadd is disabled once the due is passed.
    type(&d, 4);
    EXPECT_EQ(text(&d, "lcdpago"), "    35.00");
    EXPECT_EQ(text(&d, "lcdtroco"), "     5.00");
    EXPECT_FALSE(child<QPushButton>(&d, "btadd")->isEnabled());
    click(&d, "btok");
    EXPECT_TRUE(d.answer());
    const CreditNotesPayment paid = d.answer().value_or(CreditNotesPayment{});
    EXPECT_EQ(paid.tendered, money("35"));
    EXPECT_EQ(paid.excess, money("5"));
    EXPECT_TRUE(paid.issueExcess);
    // Note 4 is listed for the session at its full 25, stored with four decimals.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT valor FROM ncpag WHERE sessao = 5 AND numero = 4")).toString(),
              "25.0000");
}

TEST_F(PaymentDialogsDb, ThePartOfASplitPaymentPaidWithNotes)
{
    note(4, "-25");
    Tpagncrparcial d(money("20"));
    d.show();
    // Note 4 is worth 25, more than this part's 20, so OK shows the message and gives no answer
    // until btdel removes the note.
    type(&d, 4);
    click(&d, "btok");
    EXPECT_EQ(m_ui.texts(), QStringList({"O valor das notas de crédito não pode ser superior ao pagamento"}));
    EXPECT_FALSE(d.answer());
    click(&d, "btdel");
    click(&d, "btok");
    EXPECT_TRUE(d.answer());
    // The fallback of 1 makes sure the zero comes from the answer.
    EXPECT_EQ(d.answer().value_or(money("1")), Money());

    // Exactly the amount: no excess to issue.
    note(8, "-30");
    Tpagncr full(money("30"));
    full.show();
    type(&full, 8);
    // Notes exactly equal to the due leave btadd enabled, unlike the 35-over-30 case, and there is
    // no excess to issue.
    EXPECT_TRUE(child<QPushButton>(&full, "btadd")->isEnabled());
    click(&full, "btok");
    EXPECT_TRUE(full.answer());
    EXPECT_FALSE(full.answer().value_or(CreditNotesPayment{}).issueExcess);
}

// The notes a settlement's split payment lists are its receipt's: the notes handed over for the sale on the screen
// stay listed for that sale, whether the settlement's notes are kept or given up.
TEST_F(PaymentDialogsDb, ASettlementListsItsNotesBesideTheSales)
{
    note(4, "-25");
    note(9, "-10");
    db().exec(QStringLiteral("INSERT INTO ncpag (sessao, numero, valor) VALUES (5, 9, 10)"));
    const auto listed = [] {
        // Lists session 5's ncpag rows in number order as "number doc", with '-' for a row whose
        // doc is null.
        return db()
            .scalar(QStringLiteral("SELECT string_agg(numero || ' ' || COALESCE(doc, '-'), ', ' ORDER BY numero) FROM "
                                   "ncpag WHERE sessao = 5"))
            .toString();
    };
    // In a settlement the note taken is listed with doc RC, while note 9, inserted without a doc,
    // stays as it is.
    Tpagncrparcial notes(money("40"), NotesFor::Settlement);
    notes.show();
    type(&notes, 4);
    click(&notes, "btok");
    EXPECT_EQ(notes.answer().value_or(Money()), money("25"));
    EXPECT_EQ(listed(), QStringLiteral("4 RC, 9 -"));

    Tpagdesdobrado split(money("40"), NotesFor::Settlement);
    // The picker gives nothing back, so btpag5 drops the settlement's note 4 and keeps note 9.
    split.setCreditNotePicker([](Money) { return std::nullopt; });
    split.show();
    click(&split, "btpag5");
    EXPECT_EQ(listed(), QStringLiteral("9 -"));
}

// The paper toggle of the cash dialogs reads whole, printing or not.
TEST_F(PaymentDialogs, TheCashDialogsShowTheirTextsWhole)
{
    Tpagnum withChange(money("12.34"));
    Tpagnum2 exact(money("12.34"));
    // Keeps only the texts cutTexts reports that mention paper. The result must be empty both
    // before and after the toggle, and each state is saved by saveShot under the dialog's object
    // name.
    const auto paperCut = [](const QDialog* d) { return cutTexts(d).filter(QStringLiteral("paper")).join(u'\n'); };
    for (QDialog* d : {static_cast<QDialog*>(&withChange), static_cast<QDialog*>(&exact)}) {
        d->show();
        saveShot(d, d->objectName());
        EXPECT_EQ(paperCut(d), QString()) << d->objectName().toStdString();
        clicks(d, "paperon");
        saveShot(d, d->objectName() + QStringLiteral("-off"));
        EXPECT_EQ(paperCut(d), QString()) << d->objectName().toStdString();
    }
}

} // namespace
