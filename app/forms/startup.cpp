#include "app/forms/startup.h"

#include "app/dm.h"
#include "app/controls/msgbox.h"

#include <QApplication>
#include <QLocale>

int tavixMain(int argc, char** argv)
{
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Portugal));
    installMessageBoxes();
    Tdm data;
    dm = &data;
    try {
        data.openMain();
    } catch (const DbError& e) {
        Ui::error(QStringLiteral("Erro na ligação ao servidor de base de dados!"));
        return 1;
    }
    return 0;
}
