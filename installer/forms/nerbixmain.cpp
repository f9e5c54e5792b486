#include "installer/forms/nerbixmain.h"

#include "installer/databasecommand.h"

#include <QApplication>
#include <QLocale>

int nerbixMain(int argc, char** argv)
{
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    if (IsDatabaseCommand(args)) {
        QCoreApplication app(argc, argv);
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Portugal));
        return RunDatabaseCommand(app.arguments());
    }
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Portugal));
    return 0;
}
