/*
 * Tests TEuroEdit, the amount field, at three levels. FilterKey is checked key by key and
 * NormalisedText is checked for rounding and refusal. In a live form, typing, leaving with Tab,
 * the warning on a non-amount, the PriceDecimals setting and deactivation are checked. Finally
 * TAlignEdit's alignment is checked at run time.
 */
#include "app/controls/alignedit.h"
#include "app/controls/euroedit.h"
#include "app/controls/ezform.h"
#include "app/settings.h"
#include "tests/support/scriptedui.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

TEST(EuroEdit, KeyFilter)
{
    // A null character is the result for a refused key.
    const QChar no;
    struct
    {
        QChar key;
        const char16_t* text;
        bool selectionAtStart;
        QChar result;
    } cases[] = {
        {u'7', u"12", false, u'7'},
        {QChar(8), u"12", false, QChar(8)},
        {QChar(13), u"12", false, QChar(13)},
        {u'.', u"12", false, u','}, // a point becomes the decimal comma
        {u',', u"12", false, u','},
        {u',', u"12,5", false, no},
        {u'.', u"12,5", false, no},
        {u',', u"1.250", false, no},
        {u'-', u"", false, u'-'},
        {u'-', u"5", false, u'-'}, // anywhere: the exit catches "5-"
        {u'-', u"-5", false, no},
        {u'a', u"12", false, no},
        {u' ', u"12", false, no},
        {u'a', u"12", true, u'a'}, // replaces a selection from the start: anything goes
        {u',', u"12,5", true, u','},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TEuroEdit::FilterKey(c.key, QString::fromUtf16(c.text), c.selectionAtStart), c.result)
            << int(c.key.unicode()) << " into " << QString::fromUtf16(c.text).toStdString();
}

TEST(EuroEdit, ExitTextIsTheAmountWithThePriceDecimals)
{
    struct
    {
        const char16_t* typed;
        int decimals;
        const char16_t* shown; // nullptr: not an amount
    } cases[] = {
        {u"", 2, u"0,00"},
        {u"2.500,5", 2, u"2500,50"},
        {u"-5", 2, u"-5,00"},
        {u"5-", 2, nullptr},
        {u"abc", 2, nullptr},
        {u"1,2,3", 2, nullptr},
        {u",5", 2, u"0,50"},
        {u"0,125", 2, u"0,12"}, // ties to even
        {u"0,135", 2, u"0,14"},
        {u"0,12500001", 2, u"0,13"}, // rounded once, on every digit
        {u"-0,125", 2, u"-0,12"},
        {u"-2,675", 2, u"-2,68"},
        {u"2,5", 0, u"2"},
        {u"3,5", 0, u"4"},
        {u"1234,56789", 4, u"1234,5679"},
        {u"12", 3, u"12,000"},
        {u"99999999999999999999", 2, nullptr},
    };
    for (const auto& c : cases) {
        const auto shown = TEuroEdit::NormalisedText(QString::fromUtf16(c.typed), c.decimals);
        if (c.shown)
            EXPECT_EQ(shown.value_or(u"<none>"_s), QString::fromUtf16(c.shown))
                << QString::fromUtf16(c.typed).toStdString();
        else
            EXPECT_FALSE(shown.has_value()) << QString::fromUtf16(c.typed).toStdString();
    }
}

class EuroEditForm : public ::testing::Test
{
protected:
    // Settings are reset before and after each test, so the PriceDecimals change in one test does
    // not reach the others. The form must be active before focus and Tab behave as they do for a
    // user.
    void SetUp() override
    {
        settings() = Settings{};
        auto* l = new QVBoxLayout(&form);
        euro = new TEuroEdit(&form);
        euro->setObjectName(u"fmaxtk"_s);
        other = new QLineEdit(&form);
        other->setObjectName(u"fnome"_s);
        l->addWidget(euro);
        l->addWidget(other);
        // Counts every OnExit the field sends, so a test can tell a real exit from a focus change.
        QObject::connect(euro, &TEuroEdit::OnExit, euro, [this] { ++exits; });
        form.show();
        QApplication::setActiveWindow(&form);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        euro->setFocus();
    }
    void TearDown() override { settings() = Settings{}; }

    void leave()
    {
        QTest::keyClick(euro, Qt::Key_Tab);
        QCoreApplication::processEvents();
    }

    TcsEZForm form;
    TEuroEdit* euro = nullptr;
    QLineEdit* other = nullptr;
    int exits = 0;
};

TEST_F(EuroEditForm, TypingAndLeavingNormalisesTheAmount)
{
    EXPECT_EQ(euro->Alignment(), taRightJustify);
    // ".5.,-a 1" traces to ",5-1". The first point becomes a comma. The later point and comma are
    // refused because a separator is present. The minus is allowed anywhere. The letter and the
    // space are refused.
    QTest::keyClicks(euro, u".5.,-a 1"_s);
    EXPECT_EQ(euro->text(), u",5-1");
    euro->clear();
    QTest::keyClicks(euro, u"-2500.5"_s);
    EXPECT_EQ(euro->text(), u"-2500,5");
    ScriptedUi ui;
    leave();
    EXPECT_EQ(euro->text(), u"-2500,50");
    // The raw value counts ten-thousandths: -2500,50 is -25005000.
    EXPECT_EQ(euro->Amount(), Money::fromRaw(-25005000));
    EXPECT_TRUE(other->hasFocus());
    EXPECT_EQ(exits, 1);
    EXPECT_TRUE(ui.shown().isEmpty());

    euro->setFocus();
    euro->clear();
    leave();
    // An emptied field leaves as zero with the price decimals.
    EXPECT_EQ(euro->text(), u"0,00");
    // Keys that are no characters still edit.
    euro->setFocus();
    euro->setText(u"123"_s);
    euro->setCursorPosition(3);
    // Keys with no character bypass the filter: Backspace at the end of "123" leaves "12", and
    // Delete after Home leaves "2".
    QTest::keyClick(euro, Qt::Key_Backspace);
    QTest::keyClick(euro, Qt::Key_Home);
    QTest::keyClick(euro, Qt::Key_Delete);
    EXPECT_EQ(euro->text(), u"2");
}

TEST_F(EuroEditForm, ATextThatIsNoAmountIsReportedAndKeepsTheFocus)
{
    euro->setText(u"12"_s);
    euro->selectAll();
    // The whole text is selected, so the letter is let through and replaces it. The refusal then
    // only comes when the field is left.
    QTest::keyClicks(euro, u"x"_s); // replaces the whole selection
    EXPECT_EQ(euro->text(), u"x");
    QTest::keyClicks(euro, u"1.5"_s);
    EXPECT_EQ(euro->text(), u"x1,5");
    ScriptedUi ui;
    leave();
    ASSERT_EQ(ui.shown().size(), 1);
    EXPECT_EQ(ui.shown()[0].text, u"\"x1,5\" não pode ser convertido em Euros!");
    EXPECT_EQ(ui.shown()[0].title, u"Aviso");
    EXPECT_EQ(ui.shown()[0].icon, Ui::Icon::Error);
    EXPECT_EQ(euro->text(), u"x1,5");
    EXPECT_TRUE(euro->hasFocus());
    EXPECT_EQ(exits, 1);

    // "5-": the minus after the digits fails too.
    euro->setText(u"5-"_s);
    leave();
    EXPECT_EQ(ui.shown().size(), 2);
    EXPECT_TRUE(euro->hasFocus());
}

// With no price decimals "2,5" rounds half to even to "2". The setting itself is left at 0.
TEST_F(EuroEditForm, NoPriceDecimalsMeansWholeEurosAndStaysSo)
{
    settings().PriceDecimals = 0;
    euro->setText(u"2,5"_s);
    leave();
    EXPECT_EQ(euro->text(), u"2");
    EXPECT_EQ(settings().PriceDecimals, 0);
}

// Activating another window moves the focus away, but it is neither an exit nor a reason to warn:
// the invalid text stays as typed.
TEST_F(EuroEditForm, AnotherWindowTakingTheFocusIsNotAnExit)
{
    euro->setText(u"abc"_s);
    ScriptedUi ui;
    QWidget popup;
    popup.show();
    QApplication::setActiveWindow(&popup);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&popup));
    EXPECT_TRUE(ui.shown().isEmpty());
    EXPECT_EQ(exits, 0);
    EXPECT_EQ(euro->text(), u"abc");
}

// TAlignEdit starts left-justified, and SetAlignment changes Qt's alignment without touching the
// text. TEuroEdit starts right-justified, as checked above, and can be changed the same way.
TEST(AlignEdit, AlignmentChangesAtRunTimeAndKeepsTheText)
{
    TAlignEdit e;
    EXPECT_EQ(e.Alignment(), taLeftJustify);
    EXPECT_TRUE(e.alignment() & Qt::AlignLeft);
    e.setText(u"123"_s);
    e.SetAlignment(taRightJustify);
    EXPECT_TRUE(e.alignment() & Qt::AlignRight);
    e.SetAlignment(taCenter);
    EXPECT_TRUE(e.alignment() & Qt::AlignHCenter);
    EXPECT_EQ(e.text(), u"123");

    TEuroEdit euro;
    euro.setText(u"1,00"_s);
    euro.SetAlignment(taCenter);
    EXPECT_TRUE(euro.alignment() & Qt::AlignHCenter);
    EXPECT_EQ(euro.text(), u"1,00");
}

} // namespace
