/*
 * Tests the backup and restore window and the copy-to-folder window by clicking their buttons.
 * ScriptedUi records each message shown and hands out queued answers. Before any click, the
 * fixture resets the settings and leaves familias with the single row 'Bebidas'. It also points
 * each window at a temporary folder and the test database. The tests then check the messages, the
 * progress bar, the files under db/ and the table contents after a restore. One test wraps the
 * disk sync in RefusedSync so that one confirmation fails. The last test drives Tsegura alone,
 * without the fixture.
 */
#include "app/forms/makebackup2.h"
#include "app/forms/segura.h"
#include "app/settings.h"
#include "tests/support/interposed.h"
#include "tests/support/scriptedui.h"
#include "tests/support/testdb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

namespace {

class BackupWindow : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        TAVIX_REQUIRE_DB();
        // Settings are reset so that a folder or option left by an earlier test cannot change the
        // run. The single 'Bebidas' row is what the restore tests use to tell restored data from
        // changed data.
        settings() = Settings{};
        db().exec(QStringLiteral("DELETE FROM familias"));
        db().exec(QStringLiteral("INSERT INTO familias (codigo, descricao) VALUES (1, 'Bebidas')"));
    }

    // Folder and server must be set before any click, because the buttons act on them. The window
    // has no parent, so each test deletes it.
    Tmakebackup2* backupWindow()
    {
        auto* w = Tmakebackup2::CreateForBackup(nullptr);
        w->folder = m_dir.path();
        w->server = db();
        return w;
    }

    QTemporaryDir m_dir;
    ScriptedUi ui;
};

TEST_F(BackupWindow, BackupRunReportsSuccessThenRestoreAsksWithCancelAsDefault)
{
    auto* w = backupWindow();
    EXPECT_FALSE(w->btimport->isVisibleTo(w));
    EXPECT_EQ(w->Label1->text(), QStringLiteral("Realização de Cópia de Segurança"));
    // The bar is full when the success message shows.
    QString barAtMessage;
    // The recording handler is wrapped so the bar's value and maximum are read when a message
    // shows, and the message is then passed on. The handler that setHandler gives back is put back
    // after the click.
    Ui::Handler scripted;
    scripted = Ui::setHandler([&](const Ui::Message& m) {
        barAtMessage = QStringLiteral("%1/%2").arg(w->ProgressBar1->value()).arg(w->ProgressBar1->maximum());
        return scripted(m);
    });
    w->Button1->click();
    Ui::setHandler(scripted);
    ASSERT_TRUE(ui.saw(QStringLiteral("Cópia de segurança efectuada com sucesso!")))
        << ui.texts().join(u'\n').toStdString();
    const QStringList bar = barAtMessage.split(u'/');
    // "57/57" passes, while "40/40" or "30/57" fails, because the bar must be full and have more
    // than 40 steps.
    EXPECT_TRUE(bar.size() == 2 && bar[0] == bar[1] && bar[1].toInt() > 40) << barAtMessage.toStdString();
    delete w;
    ui.clear();

    // Changing the description after the backup makes the restore visible, since the restore must
    // bring back 'Bebidas'.
    db().exec(QStringLiteral("UPDATE familias SET descricao = 'mudou'"));
    auto* r = Tmakebackup2::CreateForRestore(nullptr);
    r->folder = m_dir.path();
    r->server = db();
    // The file dialog is replaced by a lambda returning the cumulative file that the backup just
    // wrote.
    r->chooseRestoreFile = [&] { return QDir(m_dir.path()).filePath(QStringLiteral("db/full.db")); };
    EXPECT_FALSE(r->Button1->isVisibleTo(r));

    // With Cancel answered, the confirmation must be the only message, with Cancel as its default,
    // and the data must stay changed.
    ui.answer(Ui::Answer::Cancel);
    r->btimport->click();
    ASSERT_EQ(ui.shown().size(), 1);
    EXPECT_EQ(ui.shown().first().title, QStringLiteral("Tem a certeza?"));
    EXPECT_TRUE(ui.shown().first().cancelIsDefault);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT descricao FROM familias")).toString(), QStringLiteral("mudou"));

    ui.clear();
    ui.answer(Ui::Answer::Ok);
    r->btimport->click();
    // value(1) is the message after the confirmation. If there is no such message, value gives an
    // empty string, so the check fails instead of reading out of range.
    EXPECT_TRUE(ui.texts().value(1).startsWith(QStringLiteral("Reposição concluída com sucesso.")));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT descricao FROM familias")).toString(), QStringLiteral("Bebidas"));
    delete r;
}

TEST_F(BackupWindow, AFailedRunSaysWhichTableAndWhyAndThatTheLastCopiesStayed)
{
    // The view's query divides by zero, so copying it fails. It is dropped right after the click
    // so that later tests never meet it.
    db().exec(QStringLiteral("CREATE VIEW aaa_avaria AS SELECT 1 / 0 AS x"));
    auto* w = backupWindow();
    w->Button1->click();
    db().exec(QStringLiteral("DROP VIEW aaa_avaria"));
    ASSERT_EQ(ui.texts().size(), 1);
    EXPECT_TRUE(ui.texts().first().startsWith(
        QStringLiteral("A cópia de segurança não foi feita; as cópias anteriores ficaram como estavam.\n"
                       "Falhou a cópia da tabela aaa_avaria: ")))
        << ui.texts().first().toStdString();
    EXPECT_TRUE(ui.texts().first().contains(QStringLiteral("division by zero"))) << ui.texts().first().toStdString();
    // A failed run must leave no cumulative file behind.
    EXPECT_FALSE(QFile::exists(QDir(m_dir.path()).filePath(QStringLiteral("db/full.db"))));
    delete w;
}

// A run whose cumulative file took its name, though the disk did not confirm its folder, is not told as a run that
// left the earlier copies as they were: the window says what was replaced and made, and that the disk did not confirm
// it.
TEST_F(BackupWindow, ARunTheDiskDidNotConfirmSaysWhatWasReplaced)
{
    auto* w = backupWindow();
    // This first run creates db/ and its files, and its messages are cleared before the refused
    // run.
    w->Button1->click();
    ui.clear();
    const QString folder = QFileInfo(QDir(m_dir.path()).filePath(QStringLiteral("db"))).canonicalFilePath();
    {
        const RefusedSync refusing(folder, EIO, 1); // the snapshot's name confirmed, the cumulative file's not
        w->Button1->click();
        EXPECT_EQ(refusing.refused(), 1);
    }
    ASSERT_EQ(ui.texts().size(), 1);
    EXPECT_TRUE(ui.texts().first().startsWith(
        QStringLiteral("O ficheiro \"db/full.db\" foi substituído por esta cópia de segurança e a cópia \"BAK_")))
        << ui.texts().first().toStdString();
    // Since the cumulative file was replaced, the message must not claim that the earlier copies
    // stayed as they were.
    EXPECT_FALSE(ui.texts().first().contains(QStringLiteral("ficaram como estavam")));
    delete w;
}

TEST_F(BackupWindow, RestoringTheEmptyTemplateAsksFirst)
{
    auto* w = backupWindow();
    // The backup run also writes db/backup.db, the template that is restored below.
    w->Button1->click();
    delete w;
    ui.clear();

    auto* r = Tmakebackup2::CreateForRestore(nullptr);
    r->folder = m_dir.path();
    r->server = db();
    r->chooseRestoreFile = [&] { return QDir(m_dir.path()).filePath(QStringLiteral("db/backup.db")); };
    // The first answer accepts the general confirmation. The second declines the warning that the
    // file has no data, so nothing is restored and the button stays usable.
    ui.answer(Ui::Answer::Ok).answer(Ui::Answer::No);
    r->btimport->click();
    ASSERT_EQ(ui.shown().size(), 2);
    EXPECT_EQ(ui.shown()[1].title, QStringLiteral("Confirmação"));
    EXPECT_TRUE(ui.shown()[1].text.startsWith(QStringLiteral("O ficheiro escolhido não tem dados")));
    EXPECT_TRUE(ui.shown()[1].cancelIsDefault);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT descricao FROM familias")).toString(), QStringLiteral("Bebidas"));
    EXPECT_TRUE(r->btimport->isEnabled());
    delete r;
}

TEST_F(BackupWindow, TechnicianPanelRefusesUnassignedTablesAndRebuildsTheTemplate)
{
    auto* w = backupWindow();
    w->Button2Click();
    // After these two calls, ListBox1 holds the tables that the built-in script leaves unassigned.
    w->Button11Click();
    // Tables the built-in script does not name stay to be assigned.
    ASSERT_GT(w->ListBox1->count(), 0);
    w->Button6Click();
    EXPECT_TRUE(ui.texts().value(0).startsWith(QStringLiteral("Existem tabelas que ainda não estão atribuidas.")));
    EXPECT_FALSE(QFile::exists(QDir(m_dir.path()).filePath(QStringLiteral("db/backup.db"))));

    w->ListBox1->selectAll();
    // Button9 is clicked rather than called, because this test reaches it only as a child widget
    // found by name.
    w->findChild<QPushButton*>(QStringLiteral("Button9"))->click(); // all to "never copied"
    ui.clear();
    w->Button6Click();
    EXPECT_TRUE(ui.saw(QStringLiteral("MDB Criado!")));
    EXPECT_TRUE(w->backupscript->toPlainText().startsWith(QStringLiteral("# Backup script for TAVIX 6.6  #")));
    const QStringList tables = Backup::listTables(
        Backup::openFile(QDir(m_dir.path()).filePath(QStringLiteral("db/backup.db")), QStringLiteral("tmpl")));
    EXPECT_TRUE(Backup::containsName(tables, QStringLiteral("_familias")));
    EXPECT_TRUE(Backup::containsName(tables, QStringLiteral("_AtomicBackup")));
    EXPECT_FALSE(Backup::containsName(tables, QStringLiteral("_sessoes")));
    // Removes the connection named tmpl that was opened above, so that name is free for later
    // tests.
    Db::remove(QStringLiteral("tmpl"));
    delete w;
}

TEST(BackupToFolder, CopiesTheCumulativeFileAndStoresTheFolderWithASlash)
{
    QTemporaryDir shop, disk;
    QDir(shop.path()).mkpath(QStringLiteral("db"));
    QFile full(QDir(shop.path()).filePath(QStringLiteral("db/full.db")));
    ASSERT_TRUE(full.open(QIODevice::WriteOnly));
    full.write("dados");
    full.close();
    QFile tmpl(QDir(shop.path()).filePath(QStringLiteral("db/backup.db")));
    ASSERT_TRUE(tmpl.open(QIODevice::WriteOnly));
    // The template only has to exist, and it stays empty; only the content of full.db is checked
    // in the copy.
    tmpl.close();

    ScriptedUi ui;
    settings() = Settings{};
    Tsegura s;
    s.folder = shop.path();
    EXPECT_FALSE(s.btstart->isEnabled());
    s.chooseFolder = [&](const QString&) { return disk.path(); };
    s.btcaminho->click();
    // The chosen folder is stored with a trailing slash, and only then is the start button
    // enabled.
    EXPECT_EQ(settings().BackupFolder, disk.path() + u'/');
    EXPECT_TRUE(s.btstart->isEnabled());
    s.btstart->click();
    s.btstart->click(); // a second copy replaces the first
    EXPECT_EQ(ui.texts(), QStringList({"Segurança teve sucesso", "Segurança teve sucesso"}));
    QFile copy(QDir(disk.path()).filePath(QStringLiteral("Backup.db")));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), QByteArray("dados"));

    // For a folder that does not exist, the error must quote the path exactly as stored, slash
    // included.
    settings().BackupFolder = QDir(disk.path()).filePath(QStringLiteral("nao-existe/"));
    ui.clear();
    s.btstart->click();
    EXPECT_EQ(ui.texts(), QStringList({QStringLiteral("Erro a efectuar a segurança\nA pasta \"%1\" não existe.")
                                           .arg(QDir(disk.path()).filePath(QStringLiteral("nao-existe/")))}));
}

} // namespace
