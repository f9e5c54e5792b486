/*
 * Tests that TimeClock::Record accepts only the employee's own PIN and that each accepted clocking
 * writes one row to marcacoes. The row holds the working date the caller passes and the moment
 * Clock gives. SetUp reseeds both tables before every test, and TearDown clears any fixed moment
 * so later tests read the real clock.
 */
#include "app/clock.h"
#include "app/passwordhash.h"
#include "tests/support/scriptedui.h"
#include "tests/support/testdb.h"
#include "till/timeclock.h"

namespace {

class TimeClockTest : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        db().exec(QStringLiteral("DELETE FROM marcacoes"));
        db().exec(QStringLiteral("DELETE FROM empregados"));
        // Seeds four cases of stored password: 1 has a hash of 2468, 2 has an empty password, 3
        // has plain digits 1234, and 4 is blocked with a hash of "1".
        db().exec(QStringLiteral("INSERT INTO empregados (codigo, nome, password, bloqueado) VALUES "
                                 "(1, 'Ana', ?, 0), (2, 'Bruno', '', 0), (3, 'Carla', '1234', 0), (4, 'Duarte', ?, 1)"),
                  {PasswordHash::make(QStringLiteral("2468")), PasswordHash::make(QStringLiteral("1"))});
    }
    // The second test fixes the moment with Clock::set, so it must be cleared here or it leaks
    // into later tests.
    void TearDown() override { Clock::set(std::nullopt); }
    ScriptedUi m_ui;
};

TEST_F(TimeClockTest, OnlyTheEmployeesOwnPinClocks)
{
    TAVIX_REQUIRE_DB();
    using TimeClock::Result;
    struct Case
    {
        int employee;
        const char* pin;
        Result result;
        const char* message;
    };
    // The cases run in order against one table, so the expected row count builds up across them.
    // Employee 4 gives its right PIN and is still Unknown, because it is blocked.
    const Case cases[] = {
        {1, "2468", Result::Recorded, nullptr},
        {1, "2469", Result::WrongPassword, "Password incorrecta."},
        {1, "", Result::WrongPassword, "Password incorrecta."},
        {2, "", Result::Recorded, nullptr}, // no PIN set: an empty entry
        {2, "1", Result::WrongPassword, "Password incorrecta."},
        {3, "1235", Result::WrongPassword, "Password incorrecta."},
        {3, "1234", Result::Recorded, nullptr},               // a PIN left as digits, as at sign-in
        {4, "1", Result::Unknown, "Empregado desconhecido."}, // blocked
        {9, "", Result::Unknown, "Empregado desconhecido."},
    };
    int rows = 0;
    for (const Case& c : cases) {
        m_ui.clear();
        const Result r =
            TimeClock::Record(db(), c.employee, QString::fromLatin1(c.pin), TimeClock::In, QDate(2026, 5, 16));
        EXPECT_EQ(r, c.result) << c.employee << " " << c.pin;
        // Told as the time clock's window tells it.
        if (const QString refusal = TimeClock::Refusal(r); !refusal.isEmpty())
            Ui::error(refusal);
        if (c.result == Result::Recorded)
            ++rows;
        // The refusal text must reach the UI exactly when the case names a message. m_ui is
        // cleared at the top of each case, so this only sees this case's message.
        EXPECT_EQ(m_ui.saw(QString::fromUtf8(c.message ? c.message : "")), c.message != nullptr) << c.employee;
        // The count checked after each case shows that a refusal writes no row: only Recorded
        // cases add to rows.
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM marcacoes")).toInt(), rows);
    }
    // and is kept as a hash from then on.
    EXPECT_TRUE(PasswordHash::isHash(
        db().scalar(QStringLiteral("SELECT password FROM empregados WHERE codigo = 3")).toString()));
}

// The working date and the moment differ: dataval holds the working date, the weekday is the moment's.
TEST_F(TimeClockTest, AClockingHoldsTheWorkingDateAndTheMomentsWeekday)
{
    TAVIX_REQUIRE_DB();
    // Three moments on different weekdays share one working date, 15 May. This shows diasemana
    // follows the moment, while dataval keeps the date passed in.
    for (const auto& [day, name] : {std::pair{QDate(2026, 5, 16), "sábado"}, std::pair{QDate(2026, 5, 17), "Domingo"},
                                    std::pair{QDate(2026, 5, 18), "Segunda"}}) {
        db().exec(QStringLiteral("DELETE FROM marcacoes"));
        // The same time of day, 08:59:10, is used on each of the three days, so only the weekday
        // changes.
        Clock::set(QDateTime(day, QTime(8, 59, 10)));
        ASSERT_EQ(TimeClock::Record(db(), 1, QStringLiteral("2468"), TimeClock::Out, QDate(2026, 5, 15)),
                  TimeClock::Result::Recorded);
        const QSqlRecord r = db().rows(QStringLiteral("SELECT * FROM marcacoes")).first();
        EXPECT_EQ(r.value("dataval").toDate(), QDate(2026, 5, 15));
        EXPECT_EQ(r.value("datahora").toDateTime(), QDateTime(day, QTime(8, 59, 10)));
        // An Out clocking is stored as sentido 2 with the text Saida.
        EXPECT_EQ(r.value("sentido").toInt(), 2);
        EXPECT_EQ(r.value("sentidochar").toString(), QStringLiteral("Saida"));
        EXPECT_EQ(r.value("empid").toInt(), 1);
        EXPECT_EQ(r.value("empname").toString(), QStringLiteral("Ana"));
        EXPECT_EQ(r.value("diasemana").toString(), QString::fromUtf8(name));
    }
}

} // namespace
