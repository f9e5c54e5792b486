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

class PaymentDialogs : public ::testing::Test
{
protected:
    TouchState m_state;
    ScriptedUi m_ui;
};

TEST_F(PaymentDialogs, CashWithChangeRefusesTooLittle)
{
    sale().SaleTotal = money("12.34");
    Tpagnum d;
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
    EXPECT_FALSE(run().DialogOk);
    EXPECT_TRUE(QTest::qWaitFor([&] { return lberr->isHidden(); }, 3000));

    QTest::keyClicks(&d, "c2000");
    EXPECT_EQ(text(&d, "lcdtroco"), "     7.66");
    QTest::keyClick(&d, Qt::Key_Return);
    EXPECT_FALSE(d.isVisible());
    EXPECT_TRUE(run().DialogOk);
    EXPECT_EQ(sale().AmountTendered, money("20"));
    EXPECT_EQ(sale().ChangeDue, money("7.66"));
    EXPECT_TRUE(settings().PrintEnabled);
}

TEST_F(PaymentDialogs, CashExactAmountPaperAndAZeroTotal)
{
    sale().SaleTotal = money("12.34");
    {
        Tpagnum d;
        d.show();
        clicks(&d, "bt5 paperon btcontacerta"); // whatever was typed
        EXPECT_TRUE(run().DialogOk);
        EXPECT_EQ(sale().AmountTendered, money("12.34"));
        EXPECT_EQ(sale().ChangeDue, Money());
        EXPECT_FALSE(settings().PrintEnabled);
    }
    {
        // Paper off, then cancelled: the next receipt still prints.
        Tpagnum d;
        d.show();
        EXPECT_TRUE(settings().PrintEnabled);
        clicks(&d, "paperon btcancel");
        EXPECT_FALSE(run().DialogOk);
        EXPECT_TRUE(settings().PrintEnabled);
    }
    {
        // Nothing to pay: the change is 0.00 and the payment is taken at once.
        sale().SaleTotal = Money();
        sale().AmountTendered = money("99");
        Tpagnum d;
        d.show();
        EXPECT_EQ(text(&d, "lcdtroco"), "     0.00");
        click(&d, "btok");
        EXPECT_TRUE(run().DialogOk);
        EXPECT_EQ(sale().AmountTendered, Money());
    }
    {
        sale().SaleTotal = money("12.5");
        Tpagnum2 d;
        d.show();
        EXPECT_EQ(text(&d, "lcdtotal"), "    12.50");
        clicks(&d, "paperon paperoff paperon");
        QTest::keyClick(&d, Qt::Key_Enter);
        EXPECT_TRUE(run().DialogOk);
        EXPECT_FALSE(settings().PrintEnabled);
    }
}

TEST_F(PaymentDialogs, ConfirmationsTakeEnterAndEscape)
{
    struct Case
    {
        std::function<QDialog*()> make;
        const char* caption;
    };
    const Case cases[] = {
        {[] { return new Tpagcheque; }, "Fecho de Conta - CHEQUE"},
        {[] { return new Tpagdebito; }, "Fecho de Conta - CARTÃO DE DÉBITO"},
        {[] { return new Tpagcredito; }, "Fecho de Conta - CARTÃO DE CRÉDITO"},
        {[] { return new TpagCI; }, "Fecho de Conta - CONSUMO INTERNO"},
    };
    sale().SaleTotal = money("12.5");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        std::unique_ptr<QDialog> d(c.make());
        d->show();
        EXPECT_EQ(d->windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_EQ(text(d.get(), "lcdtotal"), "    12.50");
        QTest::keyClick(d.get(), Qt::Key_Return);
        EXPECT_TRUE(run().DialogOk);
        EXPECT_FALSE(d->isVisible());
        d->show();
        QTest::keyClick(d.get(), Qt::Key_Escape);
        EXPECT_FALSE(run().DialogOk);
        EXPECT_FALSE(d->isVisible());
    }
}

TEST_F(PaymentDialogs, SplitPaymentParts)
{
    sale().SaleTotal = money("50");
    {
        Tpagdesdobrado d;
        d.show();
        click(&d, "btok"); // nothing entered
        EXPECT_TRUE(child<QLabel>(&d, "lberr")->isVisible());
        EXPECT_FALSE(run().DialogOk);
        clicks(&d, "bt2 bt0 bt0 bt0 btpag1 bt2 bt0 bt0 bt0 btpag1"); // replaced, not added
        EXPECT_EQ(text(&d, "lcdnum"), "    20.00");
        EXPECT_EQ(text(&d, "lcdfalta"), "    30.00");
        EXPECT_EQ(text(&d, "lcdtroco"), "---------");
        clicks(&d, "bt3 bt0 bt0 bt0 btpag4");
        EXPECT_EQ(text(&d, "lcdfalta"), "     0.00");
        EXPECT_EQ(text(&d, "lcdentregue"), "    50.00");
        EXPECT_EQ(text(&d, "lcdtroco"), "     0.00");
        for (const char* b : {"btpag1", "btpag2", "btpag3", "btpag4", "btpag5", "btcc"})
            EXPECT_FALSE(child<QPushButton>(&d, b)->isEnabled()) << b;
        click(&d, "btok");
        EXPECT_TRUE(run().DialogOk);
        EXPECT_EQ(sale().SplitCash, money("20"));
        EXPECT_EQ(sale().SplitCreditCard, money("30"));
        EXPECT_EQ(sale().AmountTendered, money("50"));
        EXPECT_EQ(sale().ChangeDue, Money());
    }
    {
        Tpagdesdobrado d;
        d.show();
        clicks(&d, "bt6 bt0 bt0 bt0 btpag2 btok");
        EXPECT_EQ(sale().ChangeDue, money("10"));
        EXPECT_EQ(sale().SplitCash, money("-10"));
        EXPECT_EQ(sale().SplitCheque, money("60"));
    }
    {
        // An invoiced part needs a customer of the file: until one is picked the split stays open.
        sale().DocCustomerCode = 0;
        sale().CurrentDocType = QStringLiteral("TK");
        sale().DocPending = 0;
        Tpagdesdobrado d;
        int picks = 0;
        d.setCustomerPicker([&] {
            if (++picks == 1)
                return false;
            sale().DocCustomerCode = 20;
            return true;
        });
        d.show();
        clicks(&d, "bt2 bt0 bt0 bt0 btpag1 btcc");
        EXPECT_EQ(text(&d, "lcdcc"), "    30.00");
        EXPECT_FALSE(child<QPushButton>(&d, "btcc")->isEnabled());
        click(&d, "btok");
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(sale().CurrentDocType, "TK"); // a cancelled pick changes nothing yet
        click(&d, "btok");
        EXPECT_FALSE(d.isVisible());
        EXPECT_TRUE(run().DialogOk);
        EXPECT_EQ(sale().SplitInvoice, money("30"));
        EXPECT_EQ(sale().AmountTendered, money("20"));
        EXPECT_EQ(sale().DocPending, 1);
        EXPECT_EQ(sale().CurrentDocType, "FA");
    }
}

TEST_F(PaymentDialogs, SplitArithmetic)
{
    SplitPayment s;
    s.start(money("50"));
    EXPECT_EQ(s.change(), money("-50"));
    EXPECT_FALSE(s.covered());
    s.takeCreditNotes(money("49.996")); // notes of more than two decimals
    EXPECT_EQ(s.change(), money("-0.004"));
    s.entry().digit(1);
    s.take(SplitPayment::Cheque);
    EXPECT_EQ(s.change(), Money()); // 0.006 of change is no change
    EXPECT_TRUE(s.covered());
    EXPECT_EQ(s.handedOver(), money("50.006"));
    EXPECT_EQ(s.entry().count(), 0);

    s.start(money("50"));
    s.takeCreditNotes(money("20"));
    EXPECT_EQ(s.creditNotesLimit(), money("50")); // listed afresh, the notes taken count again
    for (int d : {3, 0, 0, 0})
        s.entry().digit(d);
    s.take(SplitPayment::Cash);
    EXPECT_EQ(s.missing(), Money());
    EXPECT_EQ(s.cashKept(), money("30"));
}

TEST_F(PaymentDialogs, KeypadLimits)
{
    KeypadCount money(2, 9);
    for (int d : {1, 0, 0, 0, 0, 0, 0, 0})
        EXPECT_TRUE(money.digit(d));
    EXPECT_EQ(money.shown(), "100000.00");
    EXPECT_FALSE(money.digit(5));
    money.back();
    EXPECT_EQ(money.shown(), " 10000.00");
    money.start(9);
    money.back();
    EXPECT_EQ(money.shown(), "     0.00");
    money.start(10);
    money.back();
    EXPECT_EQ(money.shown(), "     0.01");

    KeypadCount number(0, 9);
    for (int i = 0; i < 10; ++i)
        number.digit(i % 9 + 1);
    EXPECT_EQ(number.count(), 123456789);

    KeypadCount percent(0, 2);
    percent.start();
    EXPECT_EQ(percent.shown(), " 0");
}

// Dialogs that read the database: the rates and the credit notes.
class PaymentDialogsDb : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        clearTables({"documentos", "ncpag", "iva"});
        run().SessionId = 5;
    }
    static void note(int numero, const char* total, int anulado = 0, int pago = 0)
    {
        db().exec(QStringLiteral("INSERT INTO documentos (data, numero, doc, total, anulado, pago) "
                                 "VALUES ('2026-05-01', ?, 'NC', ?, ?, ?)"),
                  {numero, money(total).toVariant(), anulado, pago});
    }
    static void type(QWidget* d, int number)
    {
        click(d, "btc");
        QTest::keyClicks(d, QString::number(number));
        click(d, "btadd");
    }

    TouchState m_state;
    ScriptedUi m_ui;
};

TEST_F(PaymentDialogsDb, CreditNoteValueAndPercentage)
{
    sale().NewCreditNoteValue = money("5");
    {
        TvalorNC d;
        d.show();
        EXPECT_EQ(text(&d, "lcdpreco"), "     5.00");
        click(&d, "bt3");
        EXPECT_EQ(text(&d, "lcdpreco"), "    50.03");
        click(&d, "btok");
        EXPECT_TRUE(run().DialogOk);
        EXPECT_EQ(sale().NewCreditNoteValue, money("50.03"));
    }
    {
        sale().NewCreditNotePercent = Money();
        TpercentagemNC d;
        d.show();
        EXPECT_EQ(text(&d, "lcdpreco"), " 0");
        clicks(&d, "bt1 bt5 bt7");
        EXPECT_EQ(text(&d, "lcdpreco"), "15");
        click(&d, "bt00");
        EXPECT_EQ(text(&d, "lcdpreco"), " 1");
        clicks(&d, "bt5 btok");
        EXPECT_EQ(sale().NewCreditNotePercent, money("15"));
    }
}

TEST_F(PaymentDialogsDb, TheRateChosen)
{
    sale().NewCreditNoteValue = money("5");
    {
        TvalorNC d;
        d.show();
        click(&d, "sfdown");
        click(&d, "btok");
        EXPECT_EQ(sale().NewCreditNoteVat, 0); // no rates at all
    }
    db().exec(
        QStringLiteral("INSERT INTO iva (codigo, descricao, factor) VALUES (23, 'Normal', 23), (6, 'Reduzida', 6)"));
    TvalorNC d;
    d.show();
    click(&d, "btok");
    EXPECT_EQ(sale().NewCreditNoteVat, 6); // by codigo, the first selected
    d.show();
    clicks(&d, "sfdown sfdown btok");
    EXPECT_EQ(sale().NewCreditNoteVat, 23);
}

TEST_F(PaymentDialogsDb, CreditNotesCheckedInTheirOrder)
{
    note(3, "-10");
    note(4, "-25");
    note(5, "-12.5", 1);
    note(6, "-8", 0, 1);
    note(7, "-1");
    db().exec(QStringLiteral("INSERT INTO ncpag (sessao, numero, valor) VALUES (5, 9, 1), (6, 9, 1)"));
    sale().SaleTotal = money("30");
    Tpagncr d;
    d.show();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM ncpag")).toInt(), 1); // the session's list starts empty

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
    EXPECT_FALSE(run().DialogOk); // 10.00 does not pay 30.00
    type(&d, 4);
    EXPECT_EQ(text(&d, "lcdpago"), "    35.00");
    EXPECT_EQ(text(&d, "lcdtroco"), "     5.00");
    EXPECT_FALSE(child<QPushButton>(&d, "btadd")->isEnabled());
    click(&d, "btok");
    EXPECT_TRUE(run().DialogOk);
    EXPECT_EQ(sale().AmountTendered, money("35"));
    EXPECT_EQ(sale().ChangeDue, money("5"));
    EXPECT_TRUE(sale().IssueExcessCreditNote);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT valor FROM ncpag WHERE sessao = 5 AND numero = 4")).toString(),
              "25.0000");
}

TEST_F(PaymentDialogsDb, ThePartOfASplitPaymentPaidWithNotes)
{
    note(4, "-25");
    sale().CreditNotesLimit = money("20");
    Tpagncrparcial d;
    d.show();
    type(&d, 4);
    click(&d, "btok");
    EXPECT_EQ(m_ui.texts(), QStringList({"O valor das notas de crédito não pode ser superior ao pagamento"}));
    EXPECT_FALSE(sale().CreditNotesOk);
    click(&d, "btdel");
    click(&d, "btok");
    EXPECT_TRUE(sale().CreditNotesOk);
    EXPECT_EQ(sale().CreditNotesUsed, Money());

    // Exactly the amount: no excess to issue.
    note(8, "-30");
    sale().SaleTotal = money("30");
    Tpagncr full;
    full.show();
    type(&full, 8);
    EXPECT_TRUE(child<QPushButton>(&full, "btadd")->isEnabled());
    click(&full, "btok");
    EXPECT_FALSE(sale().IssueExcessCreditNote);
}

// The paper toggle of the cash dialogs reads whole, printing or not.
TEST_F(PaymentDialogs, TheCashDialogsShowTheirTextsWhole)
{
    sale().SaleTotal = money("12.34");
    Tpagnum withChange;
    Tpagnum2 exact;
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
