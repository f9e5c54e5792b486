/*
 * Copies the command line into a QStringList and picks a mode: when IsDatabaseCommand accepts it,
 * a windowless QCoreApplication runs RunDatabaseCommand and returns its status. Otherwise a
 * QApplication sets up fonts, translations, message boxes, dialogs and report output, then shows
 * the wizard until its event loop ends.
 */
#include "installer/forms/nerbixmain.h"

#include "app/controls/msgbox.h"
#include "app/controls/qtdialogs.h"
#include "app/controls/reportprint.h"
#include "app/fonts.h"
#include "app/portuguese.h"
#include "app/startup.h"
#include "installer/databasecommand.h"
#include "installer/forms/mainform.h"

#include <QApplication>
#include <QLocale>

int nerbixMain(int argc, char** argv)
{
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    UsePortugueseLocale();
    if (IsDatabaseCommand(args)) {
        QCoreApplication app(argc, argv);
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Portugal));
        return RunDatabaseCommand(app.arguments());
    }
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Portugal));
    Fonts::useProgramFonts();
    InstallQtTranslations();
    installMessageBoxes();
    installQtDialogs();
    installReportOutput();
    Tmainform form;
    form.show();
    return app.exec();
}
