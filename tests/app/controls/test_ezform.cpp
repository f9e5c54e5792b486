/*
 * Tests a data-entry form built on TcsEZForm: Enter, Up/Down and Ctrl+Tab move the focus, except
 * in controls that use those keys themselves. They also check that the form's own OnKeyDown and
 * OnKeyPress handlers see keys first and can cancel them, and that navigating with Enter and
 * having a default button exclude each other. A TcsEZKeys child, or the program-wide
 * csEZFormOptions switch, chooses which keys navigate. EntryForm adds its widgets in focus order
 * and then calls EZSetup. Each test shows the form active, types keys into whatever holds the
 * focus and reads the focused widget's object name.
 */
#include "app/controls/euroedit.h"
#include "app/controls/ezform.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// A data-entry form as the program's editors are built: edits, a memo, a list, a grid and buttons.
class EntryForm : public TcsEZForm
{
public:
    // When withKeys is set, a TcsEZKeys child with the given keys exists before EZSetup runs.
    // AKeysComponentOnTheFormChoosesTheKeys then expects NavigationKeys() to equal those keys.
    explicit EntryForm(bool withKeys = false, TNavigationKeys keys = {})
    {
        auto* l = new QVBoxLayout(this);
        // Layout order sets the focus order the tests trace: codigo, preco, obs, nota, familia,
        // grelha, descricao, btok, btcancel. The object name is how w() and focusName() find each
        // widget.
        auto add = [&](QWidget* w, const QString& name) {
            w->setObjectName(name);
            l->addWidget(w);
            return w;
        };
        add(new QLineEdit, u"codigo"_s);
        add(new TEuroEdit, u"preco"_s);
        add(new QPlainTextEdit, u"obs"_s);
        // With WantReturns false, this memo passes Enter on instead of taking it as a line break.
        add(new QPlainTextEdit, u"nota"_s)->setProperty("WantReturns", false);
        auto* combo = static_cast<QComboBox*>(add(new QComboBox, u"familia"_s));
        combo->addItems({u"A"_s, u"B"_s, u"C"_s});
        auto* grid = static_cast<QTableView*>(add(new QTableView, u"grelha"_s));
        grid->setModel(new QStandardItemModel(3, 2, grid));
        add(new QLineEdit, u"descricao"_s);
        auto* ok = static_cast<QPushButton*>(add(new QPushButton(u"OK"_s), u"btok"_s));
        // The button starts as default, but after EZSetup with every key navigating, the tests
        // expect DefaultButton() to still return it while isDefault() is false.
        ok->setDefault(true);
        // Counts clicks so a test can tell whether Enter pressed OK.
        connect(ok, &QPushButton::clicked, this, [this] { ++okClicks; });
        add(new QPushButton(u"Cancelar"_s), u"btcancel"_s);
        if (withKeys)
            (new TcsEZKeys(this))->SetNavigationKeys(keys);
        // Runs once every child exists.
        EZSetup();
    }
    // findChild gives null when no child of that type has the name.
    template <class W = QWidget> W* w(const QString& name) { return findChild<W*>(name); }
    int okClicks = 0;
};

class EZForm : public ::testing::Test
{
protected:
    // Restores the program-wide options, which SwitchedOffProgramWideNothingChanges turns off, so
    // the next test starts from the defaults.
    void TearDown() override { csEZFormOptions().SetDefaults(); }

    static bool showActive(QWidget& form)
    {
        form.show();
        QApplication::setActiveWindow(&form);
        // type() sends keys to QApplication::focusWidget(), so each test asserts the window is
        // active before typing.
        return QTest::qWaitForWindowActive(&form);
    }
    static QString focusName()
    {
        // Returns "-" when nothing has the focus, so a failed comparison reads plainly instead of
        // dereferencing null.
        return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : u"-"_s;
    }
    // A key as the user types it: to whatever holds the focus.
    static void type(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), key, mods);
    }
};

TEST_F(EZForm, EnterAndArrowsMoveTheFocusWhereTheControlDoesNotNeedThem)
{
    EntryForm f;
    ASSERT_TRUE(showActive(f));
    f.w(u"codigo"_s)->setFocus();

    type(Qt::Key_Return);
    EXPECT_EQ(focusName(), u"preco");
    type(Qt::Key_Down);
    EXPECT_EQ(focusName(), u"obs");
    // The memo wants Enter: a line break, no move; arrows stay with it too.
    type(Qt::Key_Return);
    EXPECT_EQ(focusName(), u"obs");
    EXPECT_EQ(f.w<QPlainTextEdit>(u"obs"_s)->toPlainText(), u"\n");
    type(Qt::Key_Up);
    EXPECT_EQ(focusName(), u"obs");
    // A memo without WantReturns passes Enter on.
    f.w(u"nota"_s)->setFocus();
    type(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(focusName(), u"familia");
    EXPECT_TRUE(f.w<QPlainTextEdit>(u"nota"_s)->toPlainText().isEmpty());
    // A combo box keeps its arrows.
    auto* combo = f.w<QComboBox>(u"familia"_s);
    // Down in the combo selects item 1 ("B") and the focus stays there. The next Return moves on
    // to the grid.
    type(Qt::Key_Down);
    EXPECT_EQ(focusName(), u"familia");
    EXPECT_EQ(combo->currentIndex(), 1);
    // A grid keeps Enter, and the dialog does not press a button with it.
    type(Qt::Key_Return);
    EXPECT_EQ(focusName(), u"grelha");
    // The grid keeps Enter, and the default button is not clicked either.
    type(Qt::Key_Return);
    EXPECT_EQ(focusName(), u"grelha");
    EXPECT_EQ(f.okClicks, 0);
    EXPECT_TRUE(f.isVisible());
    // Up in an edit goes back; Enter on the last control wraps round to the first.
    f.w(u"descricao"_s)->setFocus();
    type(Qt::Key_Up);
    EXPECT_EQ(focusName(), u"grelha");
    f.w(u"btcancel"_s)->setFocus();
    // btcancel is last in the focus order, so Enter wraps round to codigo.
    type(Qt::Key_Return);
    EXPECT_EQ(focusName(), u"codigo");
}

TEST_F(EZForm, CtrlTabMovesBothWaysFromAnyControl)
{
    EntryForm f;
    ASSERT_TRUE(showActive(f));
    f.w(u"obs"_s)->setFocus();
    // Ctrl+Tab leaves the memo without inserting a tab; Ctrl+Shift+Backtab comes back.
    type(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(focusName(), u"nota");
    EXPECT_TRUE(f.w<QPlainTextEdit>(u"nota"_s)->toPlainText().isEmpty());
    type(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(focusName(), u"obs");
    // A plain Tab stays the class library's business: the memo takes it as text.
    type(Qt::Key_Tab);
    EXPECT_EQ(f.w<QPlainTextEdit>(u"obs"_s)->toPlainText(), u"\t");
}

TEST_F(EZForm, TheFormsOwnHandlersRunFirstAndCanCancelAKey)
{
    EntryForm f;
    QStringList calls;
    // key is passed by reference: setting it to 0 cancels the key before the form acts on it.
    f.OnKeyDown = [&](int& key, Qt::KeyboardModifiers) {
        calls << u"down"_s;
        if (key == Qt::Key_Down)
            key = 0;
    };
    // Clearing the character cancels Enter's key press. Since Return reaches both handlers in the
    // order down then press, the focus stays on codigo.
    f.OnKeyPress = [&](QChar& key) {
        calls << u"press"_s;
        if (key == QChar(13))
            key = QChar();
    };
    ASSERT_TRUE(showActive(f));
    f.w(u"codigo"_s)->setFocus();
    type(Qt::Key_Return);
    EXPECT_EQ(focusName(), u"codigo");
    EXPECT_EQ(calls, (QStringList{u"down"_s, u"press"_s}));
    type(Qt::Key_Down);
    EXPECT_EQ(focusName(), u"codigo");
    type(Qt::Key_Up); // not cancelled
    // Up is not cancelled, so from the first control it wraps back to the last, btcancel.
    EXPECT_EQ(focusName(), u"btcancel");
    QTest::keyClicks(f.w(u"codigo"_s), u"12"_s);
    // Plain characters pass both handlers untouched.
    EXPECT_EQ(f.w<QLineEdit>(u"codigo"_s)->text(), u"12");
}

TEST_F(EZForm, EnterNavigatingAndTheDefaultButtonExcludeEachOther)
{
    EntryForm f;
    auto* ok = f.w<QPushButton>(u"btok"_s);
    EXPECT_EQ(f.DefaultButton(), ok);
    EXPECT_EQ(f.NavigationKeys(), AllNavigationKeys);
    // With Enter navigating, the OK button's default flag is cleared at setup. Moving the focus
    // through another button does not set it back.
    EXPECT_FALSE(ok->isDefault());

    ASSERT_TRUE(showActive(f));
    f.w(u"btcancel"_s)->setFocus();
    f.w(u"codigo"_s)->setFocus();
    EXPECT_FALSE(ok->isDefault()) << "after a button had the focus";
    EXPECT_FALSE(f.w<QPushButton>(u"btcancel"_s)->isDefault());
    // Removing nkEnter hands Enter back to the default button. Return then clicks OK once and the
    // focus does not move.
    f.SetNavigationKeys(nkUpDnArrows | nkCtrlTab);
    EXPECT_TRUE(ok->isDefault());
    f.w(u"codigo"_s)->setFocus();
    type(Qt::Key_Return); // now the default button's
    EXPECT_EQ(f.okClicks, 1);
    EXPECT_EQ(focusName(), u"codigo");
    f.w(u"btcancel"_s)->setFocus();
    f.w(u"codigo"_s)->setFocus();
    EXPECT_TRUE(ok->isDefault());

    f.SetNavigationKeys(AllNavigationKeys);
    EXPECT_FALSE(ok->isDefault());
    // ClickDefaultButton clicks the remembered button even while its default flag is off.
    f.ClickDefaultButton();
    EXPECT_EQ(f.okClicks, 2);
}

TEST_F(EZForm, AKeysComponentOnTheFormChoosesTheKeys)
{
    EntryForm f(true, nkCtrlTab);
    EXPECT_EQ(f.NavigationKeys(), TNavigationKeys(nkCtrlTab));
    EXPECT_TRUE(f.w<QPushButton>(u"btok"_s)->isDefault());
    ASSERT_TRUE(showActive(f));
    f.w(u"codigo"_s)->setFocus();
    type(Qt::Key_Down);
    EXPECT_EQ(focusName(), u"codigo");
    // CanNavigate answers per key and control; a null control is accepted.
    EXPECT_FALSE(f.CanNavigate(nkEnter, f.w(u"codigo"_s)));
    EXPECT_TRUE(f.CanNavigate(nkCtrlTab, nullptr));
    // A TcsEZKeys made without a form defaults to every navigation key.
    EXPECT_EQ(TcsEZKeys().NavigationKeys(), AllNavigationKeys);
}

TEST_F(EZForm, SwitchedOffProgramWideNothingChanges)
{
    // With the option off, OK stays default, Down and Ctrl+Tab leave the focus where it is, and
    // Return clicks OK.
    csEZFormOptions().Enabled = false;
    EntryForm f;
    auto* ok = f.w<QPushButton>(u"btok"_s);
    EXPECT_TRUE(ok->isDefault());
    ASSERT_TRUE(showActive(f));
    f.w(u"codigo"_s)->setFocus();
    type(Qt::Key_Down);
    EXPECT_EQ(focusName(), u"codigo");
    type(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(focusName(), u"codigo");
    type(Qt::Key_Return);
    EXPECT_EQ(f.okClicks, 1);
}

// A form that filters its own edit as well gets each of its events once, and none of another window's.
TEST_F(EZForm, AFormFilteringItsOwnWidgetsSeesTheirEventsOnce)
{
    struct Watching : EntryForm
    {
        // The form may already filter codigo. Installing itself again must not double the events
        // it sees.
        Watching() { w(u"codigo"_s)->installEventFilter(this); }
        bool eventFilter(QObject* watched, QEvent* e) override
        {
            if (e->type() == QEvent::KeyPress || e->type() == QEvent::FocusOut)
                seen << qMakePair(watched->objectName(), int(e->type()));
            // Recording only KeyPress and FocusOut, then forwarding to TcsEZForm::eventFilter,
            // keeps the navigation working.
            return TcsEZForm::eventFilter(watched, e);
        }
        QList<QPair<QString, int>> seen;
    } f;
    QLineEdit other;
    other.setObjectName(u"other"_s);
    ASSERT_TRUE(showActive(f));
    f.w(u"codigo"_s)->setFocus();
    type(Qt::Key_A);
    type(Qt::Key_Return); // navigates: the edit loses the focus
    EXPECT_EQ(focusName(), u"preco");
    EXPECT_EQ(f.seen,
              (QList<QPair<QString, int>>{{u"codigo"_s, int(QEvent::KeyPress)}, {u"codigo"_s, int(QEvent::FocusOut)}}));
    f.seen.clear();
    ASSERT_TRUE(showActive(other));
    // other is a separate window; its key must reach it and nothing of it may reach the form's
    // filter.
    QTest::keyClick(&other, Qt::Key_B);
    EXPECT_EQ(other.text(), u"b"_s);
    EXPECT_TRUE(f.seen.isEmpty());
}

} // namespace
