/*
 * Drives the till's numeric and text touch dialogs with scripted key presses and checks their
 * displays and answer(). Each test builds a dialog on the stack and shows it. It then presses
 * on-screen keys by object name through click and clicks, or sends physical keys with QTest, and
 * compares the display texts and the answer. The tests expect an empty answer before acceptance,
 * after cancelling and after refused input, and an engaged one, even 0 or an empty string, once
 * input is accepted. TotalChange adds a pseudo-terminal opened as the customer display, so that
 * what the dialog sends there can be read back.
 */
#include "app/devices/display.h"
#include "tests/support/ptydevice.h"
#include "tests/support/scriptedui.h"
#include "tests/till/forms/touchtest.h"
#include "till/forms/alphapad.h"
#include "till/forms/cleanconfirm.h"
#include "till/forms/deleteconfirm.h"
#include "till/forms/descontolinha.h"
#include "till/forms/inserttk.h"
#include "till/forms/memopad.h"
#include "till/forms/modificarpvp.h"
#include "till/forms/modificarqtd3.h"
#include "till/forms/precoform.h"
#include "till/forms/selectedicao.h"

#include <QApplication>
#include <QKeyEvent>
#include <QStackedWidget>
#include <QTimer>

namespace {

// m_ui records the messages the dialogs show and is queried with saw(); gtest builds both members
// afresh for each test.
class TouchDialogs : public ::testing::Test
{
protected:
    TouchState m_state;
    ScriptedUi m_ui;
};

TEST_F(TouchDialogs, FirstQuantityTypedAndRefusedAtZero)
{
    // Quantities are right-aligned in nine characters: 2 shows as eight spaces and "2".
    TmodificarQTD3 dlg(QStringLiteral("Queijo Flamengo"), money("2"));
    dlg.show();
    EXPECT_EQ(text(&dlg, "lcdqtd"), "        2");
    EXPECT_EQ(text(&dlg, "prodname"), "Queijo Flamengo");

    // The first key replaces the offered 2 rather than appending to it.
    clicks(&dlg, "bt1 btponto bt5");
    EXPECT_EQ(text(&dlg, "lcdqtd"), "      1.5");
    // A zero quantity is refused: lberr appears, the dialog stays open and there is no answer.
    clicks(&dlg, "btc bt0 btponto bt0 btok");
    auto* lberr = child<QLabel>(&dlg, "lberr");
    EXPECT_TRUE(lberr->isVisible());
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_FALSE(dlg.answer());
    // lberr hides itself again; the wait allows up to 3000 ms.
    EXPECT_TRUE(QTest::qWaitFor([&] { return lberr->isHidden(); }, 3000));

    // The physical keys: digits, ".", Backspace, Enter.
    QTest::keyClicks(&dlg, "c2.55");
    // Backspace takes the last 5 off, and Return accepts 2.5 and closes the dialog.
    QTest::keyClick(&dlg, Qt::Key_Backspace);
    QTest::keyClick(&dlg, Qt::Key_Return);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.answer(), money("2.5"));
}

TEST_F(TouchDialogs, CancelLeavesTheHandOverAlone)
{
    // Each dialog gets a digit and is then cancelled; the digit must reach no answer.
    TmodificarQTD3 q(QString(), money("3"));
    q.show();
    QTest::keyClicks(&q, "12");
    QTest::keyClick(&q, Qt::Key_Escape);
    TmodificarPVP p(QString(), money("4.5"));
    p.show();
    clicks(&p, "bt9 btcancel");
    Tdescontolinha d(money("4.5"), money("10"));
    d.show();
    clicks(&d, "bt5 btcancel");
    TinsertTK t;
    t.show();
    clicks(&t, "bt4 btcancel");

    EXPECT_FALSE(q.isVisible() || p.isVisible() || d.isVisible() || t.isVisible());
    EXPECT_FALSE(t.answer());
    EXPECT_FALSE(q.answer() || p.answer() || d.answer());
}

TEST_F(TouchDialogs, PriceWithThreeDecimals)
{
    settings().PriceDecimals = 3;
    TmodificarPVP dlg(QString(), money("1.5"));
    dlg.show();
    EXPECT_EQ(text(&dlg, "lcdpreco"), "    1.500");
    // Typing replaces the 1.5 and shifts digits in from the right with three decimals: 4567 reads
    // 4.567.
    clicks(&dlg, "bt4 bt5 bt6 bt7");
    EXPECT_EQ(text(&dlg, "lcdpreco"), "    4.567");
    // rep00 appends two zeros: 456700 reads 456.700.
    click(&dlg, "rep00");
    EXPECT_EQ(text(&dlg, "lcdpreco"), "  456.700");
    // A touch on the background takes back a digit.
    QTest::mouseClick(&dlg, Qt::LeftButton, {}, QPoint(4, 4));
    // Dropping the last digit leaves 45670, read as 45.670.
    EXPECT_EQ(text(&dlg, "lcdpreco"), "   45.670");
    click(&dlg, "btok");
    EXPECT_EQ(dlg.answer(), money("45.67"));
}

TEST_F(TouchDialogs, LineDiscountUpToAHundredPercent)
{
    // Price 10 with 5.5 %: 10 − 0.55 = 9.45 is shown as the value.
    Tdescontolinha dlg(money("10"), money("5.5"));
    dlg.show();
    EXPECT_EQ(text(&dlg, "lcdinicial"), "    10.00");
    EXPECT_EQ(text(&dlg, "lcddesconto"), "   5.5");
    EXPECT_EQ(text(&dlg, "lcdvalor"), "     9.45");

    // Digits enter with two decimals: 2500 reads 25.00 %, and 10 × 0.75 gives 7.50.
    clicks(&dlg, "bt2 bt5 bt0 bt0");
    EXPECT_EQ(text(&dlg, "lcddesconto"), " 25.00");
    EXPECT_EQ(text(&dlg, "lcdvalor"), "     7.50");
    // 100.01 % is refused with a message, and the dialog stays open.
    clicks(&dlg, "btc bt1 bt0 bt0 bt0 bt1 btok");
    EXPECT_TRUE(m_ui.saw("Não é possível fazer descontos superiores a 100%"));
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_FALSE(dlg.answer());

    clicks(&dlg, "btc bt1 bt0 bt0 bt0 bt0 btok"); // 100.00 %
    ASSERT_TRUE(dlg.answer());
    EXPECT_EQ(dlg.answer()->percent, money("100"));
    EXPECT_EQ(dlg.answer()->price, Money());
}

TEST_F(TouchDialogs, LineDiscountOkWithoutTypingKeepsThePercentage)
{
    // OK on the offered values: 3.99 × 0.875 = 3.49125, answered as the two-decimal 3.49.
    Tdescontolinha dlg(money("3.99"), money("12.5"));
    dlg.show();
    click(&dlg, "btok");
    ASSERT_TRUE(dlg.answer());
    EXPECT_EQ(dlg.answer()->percent, money("12.5"));
    EXPECT_EQ(dlg.answer()->price, money("3.49")); // 3.49125 as shown
}

TEST_F(TouchDialogs, TicketNumberStartsAtZero)
{
    TinsertTK dlg;
    dlg.setWindowTitle(QStringLiteral("Converter Ticket"));
    dlg.label1()->setText(QStringLiteral("Número do ticket a converter"));
    dlg.show();
    EXPECT_EQ(text(&dlg, "lcdqtd"), "        0");
    EXPECT_EQ(text(&dlg, "Label1"), "Número do ticket a converter");
    // Enter accepts the starting zero as an answer of 0, not an empty one.
    QTest::keyClick(&dlg, Qt::Key_Enter);
    EXPECT_EQ(dlg.answer(), 0);

    TinsertTK again;
    again.show();
    EXPECT_FALSE(again.answer());
    // After ten digits and a Delete, the test expects eight digits on the display and in the
    // answer.
    QTest::keyClicks(&again, "1234567890");
    QTest::keyClick(&again, Qt::Key_Delete);
    EXPECT_EQ(text(&again, "lcdqtd"), " 12345678");
    QTest::keyClick(&again, Qt::Key_Return);
    EXPECT_EQ(again.answer(), 12345678);
}

TEST_F(TouchDialogs, EditionOfferedAndZeroRefused)
{
    TselectEdicao none(QString(), 0);
    none.show();
    click(&none, "btok");
    EXPECT_TRUE(child<QLabel>(&none, "lberr")->isVisible());
    EXPECT_FALSE(none.answer());
    // The display holds five digits, so the sixth key adds nothing.
    clicks(&none, "bt1 bt2 bt3 bt4 bt5 bt6");
    EXPECT_EQ(text(&none, "lcdqtd"), "12345");
    click(&none, "btok");
    EXPECT_EQ(none.answer(), 12345);

    // A non-zero offer fills the five-character display, and OK takes it as it stands.
    TselectEdicao highest(QString(), 12);
    highest.show();
    EXPECT_FALSE(highest.answer());
    EXPECT_EQ(text(&highest, "lcdqtd"), "   12");
    click(&highest, "btok");
    EXPECT_EQ(highest.answer(), 12);
}

// A pseudo-terminal stands in for the customer display on COM7.
class TotalChange : public TouchDialogs
{
protected:
    // DisplayOpen(7) is expected to return 7 once the pseudo-terminal is open under TAVIX_COM7.
    void SetUp() override
    {
        ASSERT_TRUE(m_port.open("TAVIX_COM7"));
        ASSERT_EQ(DisplayOpen(7), 7);
        // Reads what has arrived so far and drops the result.
        received();
    }
    void TearDown() override
    {
        // Closes the display before the pseudo-terminal it writes to.
        DisplayClose();
        m_port.close();
    }
    // The last text written on the display's lower line.
    QByteArray lowerLine()
    {
        // Finds the last copy of the five-byte marker in all the output received and returns what
        // follows it, or an empty array when no marker came.
        const QByteArray all = received();
        const QByteArray lower("\x1b\x6c\x01\x02\x18", 5);
        const int at = all.lastIndexOf(lower);
        return at < 0 ? QByteArray() : all.mid(at + lower.size());
    }
    QByteArray received() { return m_port.received(); }
    PtyDevice m_port;
};

TEST_F(TotalChange, NewTotalOnDialogAndCustomerDisplay)
{
    Tprecoform dlg;
    dlg.show();
    EXPECT_EQ(dlg.page(), Tprecoform::SelectPage);
    click(&dlg, "bttotal");
    EXPECT_EQ(dlg.page(), Tprecoform::TotalPage);
    // 24680 reads 246.80 and also goes to the customer display right-aligned in 20 characters: 14
    // spaces and six characters.
    clicks(&dlg, "bt2 bt4 bt6 bt8 bt0");
    EXPECT_EQ(text(&dlg, "visor"), "246.80");
    EXPECT_EQ(lowerLine(), QByteArray(14, ' ') + "246.80");
    // Backspace gives 2468, read as 24.68, which Return accepts as a value, not a percentage.
    QTest::keyClick(&dlg, Qt::Key_Backspace);
    EXPECT_EQ(text(&dlg, "visor"), "24.68");
    QTest::keyClick(&dlg, Qt::Key_Return);
    ASSERT_TRUE(dlg.answer());
    EXPECT_EQ(dlg.answer()->value, money("24.68"));
    EXPECT_FALSE(dlg.answer()->percent);
}

TEST_F(TotalChange, PercentageAboveAHundredRefused)
{
    Tprecoform dlg;
    dlg.show();
    EXPECT_FALSE(dlg.answer());
    // btdesconto shows the intdesconto page of the tipopr stack; its keys are looked up on that
    // page.
    click(&dlg, "btdesconto");
    auto* page = dlg.findChild<QStackedWidget*>("tipopr")->currentWidget();
    EXPECT_EQ(page->objectName(), "intdesconto");
    clicks(page, "btd2 btd4 btd6 btd8 btd0");
    // With the " %" suffix the text is eight characters long, so 12 spaces pad it to 20.
    EXPECT_EQ(text(&dlg, "visordesc"), "246.80 %");
    EXPECT_EQ(lowerLine(), QByteArray(12, ' ') + "246.80 %");
    click(page, "btdok");
    EXPECT_TRUE(m_ui.saw("Não é possível fazer descontos superiores a 100%"));
    EXPECT_FALSE(dlg.answer());

    // After clearing, 1, 0 and 00 make 1000, read as 10.00 and accepted as a 10 % discount.
    clicks(page, "btdc btd1 btd0 btd00 btdok");
    ASSERT_TRUE(dlg.answer());
    EXPECT_TRUE(dlg.answer()->percent);
    EXPECT_EQ(dlg.answer()->value, money("10"));
}

TEST_F(TouchDialogs, TouchKeyboardTypesOnItsLayers)
{
    Talphapad pad(QStringLiteral("Rua"));
    pad.setWindowTitle(QStringLiteral("Introduza a observação"));
    pad.show();
    EXPECT_FALSE(pad.answer());
    EXPECT_EQ(text(&pad, "visor"), "Rua");
    clicks(&pad, "BSPACE bsymcap B1 bnorm C1 D1"); // Á, then a z
    EXPECT_EQ(text(&pad, "visor"), "Rua Áaz");
    clicks(&pad, "bsym D1 D7"); // inactive keys on the symbol layer
    clicks(&pad, "B6 BackSP");  // "&", then taken back
    EXPECT_EQ(text(&pad, "visor"), "Rua Áaz");
    click(&pad, "bok");
    EXPECT_EQ(pad.answer(), "Rua Áaz");
}

TEST_F(TouchDialogs, TouchKeyboardPhysicalKeys)
{
    Talphapad pad;
    pad.setUpperCase(true);
    pad.show();
    // Upper case turns typed letters into capitals, so "ab-" becomes "AB-", while a key event
    // carrying only the text "ç" is expected to stay lower case.
    QTest::keyClicks(&pad, "ab-");
    QKeyEvent cedilla(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("ç"));
    QApplication::sendEvent(&pad, &cedilla);
    click(&pad, "C1"); // the on-screen keys stay as they are
    EXPECT_EQ(text(&pad, "visor"), "AB-ça");
    QTest::keyClick(&pad, Qt::Key_Escape);
    EXPECT_FALSE(pad.answer());

    Talphapad plain; // every pad starts without upper case
    EXPECT_FALSE(plain.upperCase());
    plain.show();
    QTest::keyClick(&plain, Qt::Key_Backspace); // on an empty text
    // Return on an empty text answers an empty string, unlike the empty answer Escape gives.
    QTest::keyClick(&plain, Qt::Key_Return);
    EXPECT_EQ(plain.answer(), QString());
}

TEST_F(TouchDialogs, MemoPadEnterKeyAddsALineBreak)
{
    Tmemopad pad;
    pad.show();
    // BTENTER inserts "\r\n", so this text is four characters long.
    clicks(&pad, "A1 BTENTER A2");
    EXPECT_EQ(pad.text(), "1\r\n2");
    // Each BackSP takes off one character: "2", then "\n", then "\r".
    clicks(&pad, "BackSP BackSP BackSP A3");
    EXPECT_EQ(pad.text(), "13");
    QTest::keyClick(&pad, Qt::Key_Enter); // a physical Enter accepts
    EXPECT_EQ(pad.answer(), "13");
}

TEST_F(TouchDialogs, Confirmations)
{
    // The dialog can be shown again after closing: Escape answers false, then Return on the second
    // showing answers true.
    Tcleanconfirm clean(QStringLiteral("Tem a certeza que deseja sair?"));
    clean.show();
    EXPECT_EQ(text(&clean, "texto"), "Tem a certeza que deseja sair?");
    QTest::keyClick(&clean, Qt::Key_Escape);
    EXPECT_FALSE(clean.answer());
    clean.show();
    QTest::keyClick(&clean, Qt::Key_Return);
    EXPECT_TRUE(clean.answer());

    // The answer is false before any button and after btcancel; btok on a second showing makes it
    // true.
    Tdeleteconfirm del(QStringLiteral("Bica"));
    del.show();
    EXPECT_FALSE(del.answer());
    EXPECT_EQ(text(&del, "nomeprod"), "Bica");
    click(&del, "btcancel");
    EXPECT_FALSE(del.answer());
    del.show();
    click(&del, "btok");
    EXPECT_TRUE(del.answer());
}

} // namespace
