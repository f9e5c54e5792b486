#include "app/forms/configuracao.h"
#include "app/forms/formregistry.h"
#include "app/forms/installappforms.h"
#include "app/globals.h"
#include "app/inifile.h"
#include "app/settings.h"
#include "backoffice/forms/sync.h"
#include "backoffice/invoicingimport.h"
#include "masterdata/codetables.h"
#include "tests/support/scriptedui.h"
#include "tests/support/testdb.h"
#include "tests/support/workfolder.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

class SyncTest : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        m_run = run();
        settings() = Settings{};
        db().exec("DELETE FROM familias");
    }
    void TearDown() override
    {
        run() = m_run;
        settings() = Settings{};
        Tconfiguracao::SettingsFile = nullptr;
        Tconfiguracao::PrinterSource = nullptr;
    }
    RunState m_run;
};

// A failed start-up import lets this run go without the link, and no more: the stored setting stays, so the
// configuration dialog shows it and a confirm keeps it, and the next start imports again.
TEST_F(SyncTest, AFailedImportLeavesTheStoredSettingOn)
{
    WorkFolder folder; // no "Fanvo.UDL" in it
    ASSERT_TRUE(folder.enter());
    settings().InvoicingLink = true;
    ScriptedUi ui;
    {
        Tsync sync;
        sync.ttTimer();
    }
    EXPECT_EQ(ui.texts(), QStringList(InvoicingImport::MissingLinkMessage));

    // Without the link, a saved family is not copied: nothing tries to reach the invoicing database.
    ui.clear();
    ASSERT_TRUE(
        saveMasterRow(db(), CodeTables::familias(), SaveMode::Add, 0, {{QStringLiteral("descricao"), "Padaria"}})
            .saved);
    EXPECT_TRUE(ui.texts().isEmpty()) << ui.texts().join(u'|').toStdString();

    // The file start-up read the setting from.
    const QString ini = folder.filePath(QStringLiteral("Tavix.ini"));
    ASSERT_TRUE(
        IniFile(ini).writeString(QStringLiteral("OPCOES"), QStringLiteral("Ligacao Facturacao"), QStringLiteral("1")));
    Tconfiguracao::SettingsFile = [ini] { return ini; };
    Tconfiguracao::PrinterSource = [] { return QStringList(); };
    InstallAppForms();
    QPointer<QDialog> form = formFactory(QStringLiteral("Tconfiguracao"))(nullptr);
    ASSERT_TRUE(form);
    form->show();
    EXPECT_EQ(form->findChild<QComboBox*>(QStringLiteral("fligfact"))->currentText(), QStringLiteral("Sim"));
    form->findChild<QPushButton*>(QStringLiteral("btok"))->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(ui.texts().isEmpty()) << ui.texts().join(u'|').toStdString();
    EXPECT_EQ(IniFile(ini).readString(QStringLiteral("OPCOES"), QStringLiteral("Ligacao Facturacao"), QString()),
              QStringLiteral("1"));
    EXPECT_TRUE(settings().InvoicingLink);

    // Confirming does not bring the link back without its import: still nothing is copied in this run.
    ASSERT_TRUE(
        saveMasterRow(db(), CodeTables::familias(), SaveMode::Add, 0, {{QStringLiteral("descricao"), "Doces"}}).saved);
    EXPECT_TRUE(ui.texts().isEmpty()) << ui.texts().join(u'|').toStdString();
}

} // namespace
