/*
 * Tests the messages window against the test database. Its data link names a file that does not
 * exist, so every attempt to reach the message server fails. The test checks that the list puts
 * the newest message first. It also checks the refusals when nothing is selected, the editor's
 * checks in their order, and that a failed refresh leaves the list and the button as they were.
 */
#include "app/forms/mensagens.h"
#include "tests/support/scriptedui.h"
#include "tests/support/testdb.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class MessagesWindow : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        TAVIX_REQUIRE_DB();
        db().exec(QStringLiteral("DELETE FROM mensagens"));
        w = new Tmensagens;
        w->local = db();
        w->config.dataLink = m_dir.filePath(QStringLiteral("nao-existe.UDL")); // no server reachable
    }
    void TearDown() override { delete w; }

    QTemporaryDir m_dir;
    ScriptedUi ui;
    Tmensagens* w = nullptr;
};

TEST_F(MessagesWindow, ListsNewestFirstAndRefusesWithoutSelectionOrText)
{
    db().exec(QStringLiteral("INSERT INTO mensagens (codigo, descricao, data, estado) VALUES "
                             "(1, 'antiga', '2024-01-01', 2), (2, 'nova', '2024-02-01', 0)"));
    // FormShow fills the list, and 'nova', the later date, must come first and be selected.
    w->FormShow();
    ASSERT_EQ(w->lista->count(), 2);
    EXPECT_EQ(w->lista->item(0)->text(), QStringLiteral("nova"));
    EXPECT_EQ(w->lista->currentRow(), 0);

    // With no selection, both modify and delete must refuse with the same message.
    w->lista->clearSelection();
    w->btmodClick();
    w->btdelClick();
    EXPECT_EQ(ui.texts(), QStringList({"Por favor seleccione um registo!", "Por favor seleccione um registo!"}));

    // An empty subject or message is refused before any connection is tried.
    ui.clear();
    // The editor is driven through three OK clicks: first with nothing, then with a subject only,
    // then with both. These give the three messages checked below, in order, and the padded
    // subject counts as filled in.
    w->runEditor = [](Tfrmmensagem& e) {
        e.ok->click();
        e.descricao->setText(QStringLiteral("  Gaveta  "));
        e.ok->click();
        e.mensagem->setPlainText(QStringLiteral("Não abre."));
        e.ok->click();
        EXPECT_FALSE(e.RecordSaved);
    };
    w->btaddClick();
    ASSERT_EQ(ui.texts().size(), 3);
    EXPECT_EQ(ui.texts()[0], QStringLiteral("Tem de inserir uma descrição para a mensagem."));
    EXPECT_EQ(ui.texts()[1], QStringLiteral("Falta especificar a mensagem"));
    EXPECT_TRUE(ui.texts()[2].startsWith(
        QStringLiteral("Não é possivel comunicar com o centro de mensagens... verifique a ligação à internet.")));
    // The server could not be reached, so no row was added.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM mensagens")).toInt(), 2);

    ui.clear();
    w->btactClick();
    EXPECT_TRUE(ui.texts().value(0).startsWith(QStringLiteral("Não é possivel ligar ao centro de mensagens...")));
    // After the refresh fails, the button is enabled again and the list keeps its two rows.
    EXPECT_TRUE(w->btact->isEnabled());
    EXPECT_EQ(w->lista->count(), 2);
}

} // namespace
