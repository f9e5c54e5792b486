/*
 * Tests the user list and the user editor by keys on the list: Return edits, Insert adds and
 * Delete removes. ModalSteps drives each modal editor as it opens and reports whether its steps
 * ran. The checks read the stored rows and check the hashed password and answer with PasswordHash.
 * The last test chooses a background picture for user 1 in its own dialog, using only the
 * keyboard.
 */
#include "app/forms/utilizadores.h"
#include "app/globals.h"
#include "app/passwordhash.h"
#include "app/users.h"
#include "tests/support/modalsteps.h"
#include "tests/support/scriptedui.h"
#include "tests/support/settled.h"
#include "tests/support/testdb.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

namespace {

class UsersForm : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        db().exec("DELETE FROM utilizadores");
        // A single ADMIN user with code 1 is seeded, so a user added later gets code 2.
        db().exec("INSERT INTO utilizadores (codigo, nome, login, password) VALUES (1, 'Administrador', 'ADMIN', ?)",
                  {Users::StoredPassword("chave")});
    }
    ScriptedUi m_ui;
};

TEST_F(UsersForm, AdminKeepsItsLoginAndCannotBeRemoved)
{
    auto* list = new Tutilizadores;
    list->show();
    // The hash is kept so the test can show that saving with an empty password field leaves it
    // unchanged.
    const QString hash = db().scalar("SELECT password FROM utilizadores").toString();
    ModalSteps modifying({[&](QWidget* w) {
        auto* editor = qobject_cast<Teditutilizadores*>(w);
        ASSERT_NE(editor, nullptr);
        EXPECT_FALSE(editor->login->isEnabled());
        EXPECT_EQ(editor->password->text(), ""); // the stored hash is never shown
        editor->descricao->setText("Chefe");
        editor->pergunta->setText("COR");
        // The question is filled in with no answer, which gives the one refusal checked after the
        // dialog.
        editor->confirmar->click(); // a question without an answer
        editor->resposta->setText("AZUL");
        editor->confirmar->click();
    }});
    QTest::keyClick(list->lista, Qt::Key_Return);
    ASSERT_TRUE(modifying.done());
    EXPECT_EQ(m_ui.texts(), QStringList({"Tem de inserir uma resposta para a pergunta."}));
    const QSqlRecord r = db().rows("SELECT nome, login, password, resposta FROM utilizadores").first();
    EXPECT_EQ(r.value(0).toString(), "Chefe");
    EXPECT_EQ(r.value(1).toString(), "ADMIN");
    EXPECT_EQ(r.value(2).toString(), hash);
    // The answer is stored as the password is, never shown again, and an empty field keeps it.
    const QString answer = r.value(3).toString();
    EXPECT_TRUE(PasswordHash::check("AZUL", answer));
    // The second edit leaves the answer field empty; its stored hash must stay the same while the
    // name changes.
    ModalSteps again({[&](QWidget* w) {
        auto* editor = qobject_cast<Teditutilizadores*>(w);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->resposta->text(), "");
        editor->descricao->setText("Chefe de loja");
        editor->confirmar->click();
    }});
    QTest::keyClick(list->lista, Qt::Key_Return);
    ASSERT_TRUE(again.done());
    EXPECT_EQ(db().scalar("SELECT resposta FROM utilizadores").toString(), answer);
    EXPECT_EQ(db().scalar("SELECT nome FROM utilizadores").toString(), "Chefe de loja");

    m_ui.clear();
    // Deleting the administrator is refused, and the row count stays at 1.
    QTest::keyClick(list->lista, Qt::Key_Delete);
    EXPECT_EQ(m_ui.texts(), QStringList({"Não é permitido a eliminação do utilizador ADMINISTRADOR"}));
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM utilizadores").toInt(), 1);
    list->close();
}

TEST_F(UsersForm, NewUserNeedsALoginOfItsOwn)
{
    auto* list = new Tutilizadores;
    list->show();
    ModalSteps adding({[&](QWidget* w) {
        auto* editor = qobject_cast<Teditutilizadores*>(w);
        ASSERT_NE(editor, nullptr);
        editor->confirmar->click(); // no login
        // Typing is used instead of setText so the field's upper-casing applies to the keys.
        QTest::keyClicks(editor->login, "admin");
        EXPECT_EQ(editor->login->text(), "ADMIN"); // typed in upper case
        editor->password->setText("abc");
        editor->confirmacao->setText("abc");
        editor->confirmar->click(); // taken
        editor->login->setText("ANA");
        editor->confirmar->click();
    }});
    QTest::keyClick(list->lista, Qt::Key_Insert);
    ASSERT_TRUE(adding.done());
    EXPECT_EQ(m_ui.texts(), QStringList({"Tem de inserir um login para o utilizador.",
                                         "Atenção, já existe um utilizador com o mesmo Login."}));
    // The new user gets code 2, one above the seeded administrator.
    EXPECT_EQ(db().scalar("SELECT codigo FROM utilizadores WHERE login='ANA'").toInt(), 2);
    list->close();
}

// The background is chosen without a mouse: Tab to the third picture, the space bar, then "Alterar Fundo".
TEST_F(UsersForm, ABackgroundIsChosenFromTheKeyboard)
{
    TAVIX_REQUIRE_DB();
    // The dialog acts for the current user, so the user id is set to 1 and then put back before
    // the checks.
    const int user = run().CurrentUserId;
    run().CurrentUserId = 1;
    Teditutilizadorfundo d(db());
    d.show();
    ASSERT_TRUE(windowSettled(&d, true));
    for (int i = 0; i < 2; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // Two Tabs from the first focused widget reach index 2, which is the third picture.
    EXPECT_EQ(QApplication::focusWidget(), d.thumbnails.value(2));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    d.alterar->click();
    run().CurrentUserId = user;
    EXPECT_TRUE(d.RecordSaved);
    // BackgroundFile counts from 1, so the third picture, at index 2, is number 3.
    EXPECT_EQ(db().scalar("SELECT fundo FROM utilizadores WHERE codigo = 1").toString(), Users::BackgroundFile(3));
}

} // namespace
