/*
 * Exercises the sign-in dialog against three users whose passwords are stored through
 * PasswordHash. It checks the order in which logins are offered, how wrong, padded and missing
 * passwords are handled, and what run() holds after accept or cancel. Each test starts with no
 * users, and addUsers fills them when a test needs a choice.
 */
#include "app/dm.h"
#include "app/forms/login.h"
#include "app/globals.h"
#include "app/passwordhash.h"
#include "tests/support/scriptedui.h"
#include "tests/support/testdb.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class LoginDialog : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        // run() is reset so that LoginOk, CurrentUserId and the other fields start at their
        // defaults in every test.
        run() = RunState{};
        m_dm.cn = db();
        dm = &m_dm;
        // Without user rows the combo is empty, which NoLoginToChoose relies on.
        db().exec("DELETE FROM utilizadores");
    }
    void TearDown() override { dm = nullptr; }
    void addUsers()
    {
        db().exec("INSERT INTO utilizadores (codigo, nome, login, password) VALUES "
                  "(1, 'Administrador', 'ADMIN', ?), (2, 'Rita Sousa', 'RITA', ?), (3, 'Bruno Alves', 'BRUNO', ?)",
                  {PasswordHash::make("chave"), PasswordHash::make("rita"), PasswordHash::make("b")});
    }

    ScriptedUi ui;

private:
    Tdm m_dm;
};

TEST_F(LoginDialog, WrongPasswordKeepsTheDialogOpenUntilTheRightOne)
{
    addUsers();
    Tlogin d;
    d.show();
    EXPECT_EQ(d.windowTitle(), "Acesso ao Software");
    ASSERT_EQ(d.utilizador->count(), 3);
    // Logins come sorted by text, not by codigo: RITA has code 2 yet comes last, so index 2 below
    // selects RITA.
    EXPECT_EQ(d.utilizador->itemText(0), "ADMIN");
    EXPECT_EQ(d.utilizador->itemText(1), "BRUNO");
    EXPECT_EQ(d.utilizador->itemText(2), "RITA");
    EXPECT_EQ(d.utilizador->currentText(), "ADMIN");

    d.utilizador->setCurrentIndex(2);
    // A different case, a short prefix and an empty text are each refused, one message per
    // attempt, giving the three counted below.
    for (const char* wrong : {"RITA", "rit", ""}) {
        d.palavrapasse->setText(wrong);
        d.ok->click();
        EXPECT_TRUE(d.isVisible()) << wrong;
    }
    EXPECT_EQ(ui.texts(), QStringList(3, "Password Incorrecta!"));
    EXPECT_FALSE(run().LoginOk);

    // Surrounding spaces are not taken as part of the password, so this padded text is accepted.
    d.palavrapasse->setText("  rita ");
    d.ok->click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_TRUE(run().LoginOk);
    EXPECT_EQ(run().CurrentUserId, 2);
    EXPECT_EQ(run().CurrentUserName, "Rita Sousa");
    EXPECT_EQ(d.chosenLogin(), "RITA");
    // The three earlier messages are all there are; the successful sign-in adds none.
    EXPECT_EQ(ui.shown().size(), 3);
}

// The password typed, Enter signs in: there is no other field to move on to.
TEST_F(LoginDialog, EnterAfterThePasswordSignsIn)
{
    addUsers();
    Tlogin d;
    d.show();
    // Key clicks go to the active window, so the test waits for it before typing. ADMIN is
    // preselected, so chave alone signs in.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    QTest::keyClicks(d.palavrapasse, "chave");
    QTest::keyClick(d.palavrapasse, Qt::Key_Return);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_TRUE(run().LoginOk);
    EXPECT_EQ(d.chosenLogin(), "ADMIN");
    EXPECT_TRUE(ui.shown().isEmpty());
}

TEST_F(LoginDialog, CancelLeavesNobodySignedIn)
{
    addUsers();
    Tlogin d;
    d.show();
    d.palavrapasse->setText("chave");
    d.cancelar->click();
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_FALSE(run().LoginOk);
    EXPECT_EQ(run().CurrentUserId, 0);
    EXPECT_TRUE(ui.shown().isEmpty());
}

TEST_F(LoginDialog, NoLoginToChoose)
{
    Tlogin d;
    d.show();
    d.ok->click();
    EXPECT_EQ(ui.texts(), QStringList{"Tem de inserir um login."});
    EXPECT_TRUE(d.isVisible());
    EXPECT_FALSE(run().LoginOk);
}

} // namespace
