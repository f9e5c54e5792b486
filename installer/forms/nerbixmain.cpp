#include "installer/forms/nerbixmain.h"

#include <QApplication>
#include <QLocale>

int nerbixMain(int argc, char** argv)
{
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Portugal));
    return 0;
}
