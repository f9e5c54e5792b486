/*
 * Drives the till's three cash dialogs offscreen and checks their answers: the opening float
 * keypad, the cash movement dialog with its in/out choice and required amount, and the cash
 * management menu. Each test builds a dialog, presses its buttons by object name through child()
 * and click(), and reads the typed amount from the "lcdpreco" label.
 */
#include "app/globals.h"
#include "tests/support/scriptedui.h"
#include "till/forms/consultacaixa.h"
#include "till/forms/saidacaixa.h"
#include "till/forms/saldoinicial.h"
#include "till/sale.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Finds a named child of type W; a missing one is recorded as a failure, but the test goes on with
// null.
template <typename W> W* child(QWidget* parent, const char* name)
{
    W* w = parent->findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

void click(QWidget* dialog, const char* button)
{
    QTest::mouseClick(child<QPushButton>(dialog, button), Qt::LeftButton);
}

QString led(QWidget* dialog)
{
    return child<QLabel>(dialog, "lcdpreco")->text();
}

TEST(CashDialogs, OpeningFloatTypedInCentsAndZeroAccepted)
{
    Tsaldoinicial d;
    d.show();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Saldo Inicial da Caixa"));
    EXPECT_EQ(led(&d), QStringLiteral("     0.00"));
    EXPECT_FALSE(d.answer());
    click(&d, "btok");
    EXPECT_EQ(d.answer(), Money());
    EXPECT_FALSE(d.isVisible());

    Tsaldoinicial k;
    k.show();
    EXPECT_FALSE(k.answer());
    // Keys shift in as cents from the right: 1, 2 and 5 give 1.25, the "x" changes nothing, and
    // Backspace drops the last digit, leaving 0.12.
    QTest::keyClicks(&k, QStringLiteral("12x5"));
    EXPECT_EQ(led(&k), QStringLiteral("     1.25"));
    QTest::keyClick(&k, Qt::Key_Backspace);
    EXPECT_EQ(led(&k), QStringLiteral("     0.12"));
    QTest::keyClick(&k, Qt::Key_Return);
    EXPECT_EQ(k.answer(), *Money::parse(u"0.12"));

    Tsaldoinicial c;
    c.show();
    QTest::keyClicks(&c, QStringLiteral("5"));
    QTest::keyClick(&c, Qt::Key_Escape);
    EXPECT_FALSE(c.answer());
    EXPECT_FALSE(c.isVisible());
}

TEST(CashDialogs, MovementNeedsAnAmountAndStartsAsMoneyOut)
{
    // The ScriptedUi captures the warning so it does not block; nothing is queued, and a plain Ok
    // message is acknowledged.
    ScriptedUi ui;
    Tsaidacaixa d;
    d.show();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Movimentos de Caixa"));
    EXPECT_TRUE(child<QLabel>(&d, "imgsai")->isVisible());
    EXPECT_FALSE(child<QLabel>(&d, "imgent")->isVisible());

    click(&d, "btok");
    EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("Por favor introduza o valor do movimento de caixa!")});
    EXPECT_EQ(ui.shown().first().icon, Ui::Icon::Warning);
    EXPECT_TRUE(d.isVisible());
    EXPECT_FALSE(d.answer());

    click(&d, "btent");
    EXPECT_TRUE(child<QLabel>(&d, "imgent")->isVisible());
    EXPECT_FALSE(child<QLabel>(&d, "imgsai")->isVisible());
    // The digits 1, 5, 5 and 0 shift in as cents: 0.01, 0.15, 1.55, then 15.50.
    for (const char* b : {"bt1", "bt5", "bt5", "bt0"})
        click(&d, b);
    EXPECT_EQ(led(&d), QStringLiteral("    15.50"));
    click(&d, "btok");
    ASSERT_TRUE(d.answer());
    EXPECT_TRUE(d.answer()->in);
    EXPECT_EQ(d.answer()->amount, *Money::parse(u"15.5"));

    // ",00" gives whole euros; "Saída" after "Entrada" is money out again.
    Tsaidacaixa e;
    e.show();
    click(&e, "btent");
    click(&e, "btsai");
    // "rep00" appends two zeros, so 1 and 2 give 0.12 and then 12.00.
    for (const char* b : {"bt1", "bt2", "rep00"})
        click(&e, b);
    EXPECT_EQ(led(&e), QStringLiteral("    12.00"));
    click(&e, "btok");
    ASSERT_TRUE(e.answer());
    EXPECT_FALSE(e.answer()->in);
    EXPECT_EQ(e.answer()->amount, Money::fromUnits(12));
}

TEST(CashDialogs, ManagementChoice)
{
    struct Case
    {
        const char* button;
        CashHost::Choice choice;
    };
    // Each button gets a fresh dialog, because a click closes it and sets the choice.
    for (const Case c : {Case{"btcons", CashHost::Choice::Query}, Case{"btfech", CashHost::Choice::Close},
                         Case{"btcancel", CashHost::Choice::Cancel}}) {
        Tconsultacaixa d;
        d.show();
        EXPECT_EQ(d.answer(), CashHost::Choice::Cancel);
        click(&d, c.button);
        EXPECT_EQ(d.answer(), c.choice) << c.button;
        EXPECT_FALSE(d.isVisible());
    }

    Tconsultacaixa d;
    d.setQueryEnabled(false);
    d.show();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Gestão de Caixa"));
    EXPECT_FALSE(child<QPushButton>(&d, "btcons")->isEnabled());
    // Closing without pressing any button leaves the default Cancel.
    d.close();
    EXPECT_EQ(d.answer(), CashHost::Choice::Cancel);
}

} // namespace
