/*
 * Tests the Tacesso start dialog against the shared RunState. Showing the dialog takes the working
 * date from Clock and resets StartMode; the date buttons move WorkDate by one day per press; and
 * each way out sets StartMode and the dialog result. SetUp clears run() before each test, and
 * TearDown removes the fixed Clock so later tests see the real time.
 */
#include "app/clock.h"
#include "app/forms/acesso.h"
#include "app/globals.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace {

class Access : public ::testing::Test
{
protected:
    void SetUp() override { run() = RunState{}; }
    void TearDown() override { Clock::set(std::nullopt); }
};

TEST_F(Access, DateButtonsMoveTheWorkingDateOneDayPerPress)
{
    struct Case
    {
        QDate today;
        int presses;
        QDate expected;
    }; // presses < 0: the back button
    // The cases cross a year end, leap and non-leap Februaries and a month end. For -400 from
    // 2024-06-15: 366 days back (29 Feb 2024 lies between) reaches 2023-06-15, and 34 more days
    // reach 2023-05-12.
    const Case cases[] = {
        {QDate(2023, 12, 31), 1, QDate(2024, 1, 1)},    {QDate(2024, 1, 1), -1, QDate(2023, 12, 31)},
        {QDate(2024, 3, 1), -1, QDate(2024, 2, 29)},    {QDate(2023, 3, 1), -1, QDate(2023, 2, 28)},
        {QDate(2024, 2, 28), 2, QDate(2024, 3, 1)},     {QDate(2024, 4, 30), 1, QDate(2024, 5, 1)},
        {QDate(2024, 6, 15), -400, QDate(2023, 5, 12)}, {QDate(2024, 6, 15), 0, QDate(2024, 6, 15)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.today.toString(Qt::ISODate).toStdString() + " " + std::to_string(c.presses));
        // The clock is fixed thirty seconds before midnight, and the dialog must still take that
        // day as today.
        Clock::set(QDateTime(c.today, QTime(23, 59, 30)));
        // WorkDate starts far from every case, so the check after show() proves that showing the
        // dialog replaced it.
        run().WorkDate = QDate(2000, 1, 1);
        Tacesso d;
        d.show();
        EXPECT_EQ(run().WorkDate, c.today);
        EXPECT_EQ(d.appdata->text(), c.today.toString("dd/MM/yyyy"));
        for (int i = 0; i < std::abs(c.presses); ++i)
            (c.presses < 0 ? d.btdec : d.btinc)->click();
        EXPECT_EQ(run().WorkDate, c.expected);
        EXPECT_EQ(d.appdata->text(), c.expected.toString("dd/MM/yyyy"));
        // The chosen date is kept after the choice.
        d.startBKO->click();
        EXPECT_EQ(run().WorkDate, c.expected);
    }
}

TEST_F(Access, EachWayOutSetsTheMode)
{
    struct Case
    {
        const char* name;
        std::function<void(Tacesso&)> leave;
        int mode;
        int result;
    };
    const Case cases[] = {
        {"Entrada no Ponto Venda", [](Tacesso& d) { d.startPOS->click(); }, 1, QDialog::Accepted},
        {"Entrada no BackOffice", [](Tacesso& d) { d.startBKO->click(); }, 2, QDialog::Accepted},
        {"Sair da Aplicação", [](Tacesso& d) { d.btcancel->click(); }, 0, QDialog::Rejected},
        {"title-bar close", [](Tacesso& d) { d.close(); }, 0, QDialog::Rejected},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        run().StartMode = 2; // left from before: showing the dialog starts again from 0
        Tacesso d;
        d.show();
        EXPECT_EQ(run().StartMode, 0);
        c.leave(d);
        EXPECT_EQ(run().StartMode, c.mode);
        EXPECT_EQ(d.result(), c.result);
        EXPECT_FALSE(d.isVisible());
    }
}

} // namespace
