// Test main: offscreen windows, a non-UTC zone, the Portuguese locale and the program's fonts, set before
// anything reads them.
#include "app/fonts.h"
#include "app/portuguese.h"

#include <QApplication>
#include <QLocale>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("TZ", "Atlantic/Azores", 0);
    tzset();
    // Without the locale the C library would stay in C, and a fault that shows only in Portuguese would pass.
    if (!UsePortugueseLocale()) {
        std::fprintf(stderr, "O locale pt_PT.UTF-8 não existe nesta máquina: scripts/bootstrap cria-o.\n");
        return 1;
    }
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Portugal));
    Fonts::useProgramFonts();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
