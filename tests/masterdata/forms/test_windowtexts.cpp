#include "app/controls/exbar.h"
#include "tests/masterdata/forms/menuformstest.h"
#include "tests/support/settled.h"
#include "tests/support/textfit.h"

#include <QDialog>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Every window the main menu opens, shown as the program shows it: no text cut short, none drawn in a font the
// program does not name. With TAVIX_SHOTS set to a folder, each window is also saved there as a picture, to be
// looked at.
class WindowTexts : public MenuFormsTest
{
protected:
    // The cut texts of the window, after saving its picture when asked to.
    static QStringList look(QWidget* w, const QString& name)
    {
        w->show();
        // The side bars' groups all open, help included.
        for (TExBar* bar : w->findChildren<TExBar*>()) {
            bar->Animate = false;
            for (int i = 0; i < bar->groupCount(); ++i)
                if (bar->group(i)->Slide.State == ExSlide::Collapsed)
                    bar->group(i)->Toggle();
        }
        EXPECT_TRUE(windowSettled(w)) << name.toStdString();
        if (qEnvironmentVariableIsSet("TAVIX_SHOTS"))
            QTest::qWait(500);
        saveShot(w, name);
        return cutTexts(w) + foreignFonts(w);
    }
};

TEST_F(WindowTexts, NoWindowOfTheMenuCutsItsTexts)
{
    TAVIX_REQUIRE_DB();
    QStringList cut;
    forEachMenuWindow([&](QDialog* form, const QString& name) {
        for (const QString& t : look(form, name))
            cut << name + QStringLiteral(" ") + t;
    });
    EXPECT_TRUE(cut.isEmpty()) << cut.join(u'\n').toStdString();
}

} // namespace
