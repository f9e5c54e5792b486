// Test main: offscreen windows, a non-UTC zone and the Portuguese locale, set before anything reads them.
#include <QApplication>
#include <QLocale>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("TZ", "Atlantic/Azores", 0);
    tzset();
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Portugal));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
