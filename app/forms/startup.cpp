/*
 * Runs the program. It sets up the locale, fonts, translations, tracing and the message-box,
 * dialog and report hooks before any window exists. It then creates the main window, the data
 * module and the device object, publishing the last two through dm and comm. Finally it starts the
 * main window's FormShow once the event loop runs, and leaves the loop with the code that the main
 * window's closed signal carries.
 */
#include "app/forms/startup.h"

#include "app/controls/msgbox.h"
#include "app/controls/qtdialogs.h"
#include "app/controls/reportprint.h"
#include "app/debugtrace.h"
#include "app/devices/display.h"
#include "app/dm.h"
#include "app/fonts.h"
#include "app/forms/main.h"
#include "app/portuguese.h"
#include "app/startup.h"

#include <QApplication>
#include <QLocale>
#include <QTimer>

int tavixMain(int argc, char** argv)
{
    UsePortugueseLocale();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvane Tavix"));
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Portugal));
    Fonts::useProgramFonts();
    InstallQtTranslations();
    InitDebugTrace();
    installMessageBoxes();
    installQtDialogs();
    installReportOutput();
    // The program ends when its main window closes, whatever other windows are left.
    app.setQuitOnLastWindowClosed(false);

    Tmain main;
    Tdm data;
    dm = &data;
    Tcomm devices;
    comm = &devices;
    QObject::connect(&main, &Tmain::closed, &app, [](int code) { QCoreApplication::exit(code); });
    // A zero-delay single shot runs FormShow from inside app.exec(), after dm and comm point at
    // live objects.
    QTimer::singleShot(0, &main, &Tmain::FormShow);
    const int code = app.exec();
    // The globals are cleared before the locals they point to are destroyed on return.
    comm = nullptr;
    dm = nullptr;
    mainForm = nullptr;
    return code;
}
