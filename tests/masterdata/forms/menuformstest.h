#pragma once

#include "app/dm.h"
#include "app/forms/installappforms.h"
#include "app/startup.h"
#include "backoffice/forms/installforms.h"
#include "masterdata/forms/installforms.h"
#include "tests/support/scriptedui.h"
#include "tests/support/testdb.h"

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

    ScriptedUi m_ui;
    Tdm m_dm;
};
