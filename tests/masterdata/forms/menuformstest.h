#pragma once

#include "app/dm.h"
#include "app/forms/formregistry.h"
#include "app/forms/installappforms.h"
#include "app/forms/mainmenu.h"
#include "app/startup.h"
#include "backoffice/forms/installforms.h"
#include "masterdata/forms/installforms.h"
#include "tests/support/scriptedui.h"
#include "tests/support/testdb.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>

#include <functional>

// A test database with the placeholder rows and every subsystem's windows registered, as the main menu opens
// them; messages are answered by the test.
class MenuFormsTest : public ProductDbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        m_dm.cn = db();
        dm = &m_dm;
        InsertPlaceholderRows(db());
        InstallAppForms();
        InstallMasterdataForms();
        InstallBackofficeForms();
    }
    void TearDown() override { dm = nullptr; }

    // Opens each window the main menu opens, once, hands it to `look` with its class name and closes it.
    static void forEachMenuWindow(const std::function<void(QDialog*, const QString&)>& look)
    {
        QStringList done;
        for (const MenuEntry& e : MainMenuEntries()) {
            if (e.action != MenuAction::OpenForm || done.contains(e.target))
                continue;
            done << e.target;
            const FormFactory make = formFactory(e.target);
            if (!make)
                continue;
            QPointer<QDialog> form = make(nullptr);
            if (!form)
                continue;
            look(form, e.target);
            delete form;
        }
    }

    ScriptedUi m_ui;
    Tdm m_dm;
};
