/*
 * Checks an employee's PIN against their stored password and, when it passes, adds one clocking
 * row to marcacoes. Refusal maps a refused result to the sign-in's message for the same case.
 */
#include "till/timeclock.h"

#include "app/clock.h"
#include "app/constants.h"
#include "app/dbrow.h"
#include "till/operatorsignin.h"

QString TimeClock::WeekdayName(const QDate& day)
{
    // dayOfWeek() runs from 1 (Monday) to 7 (Sunday), so % 7 puts Sunday at index 0 and Monday at
    // index 1 of the names.
    return Constants::WeekdayNames[day.dayOfWeek() % 7];
}

TimeClock::Result TimeClock::Record(const Db& db, int employee, const QString& pin, Direction direction,
                                    const QDate& workDate)
{
    // A blocked employee matches no row, so they get Unknown, just like a code that does not
    // exist.
    const QList<QSqlRecord> rows =
        db.rows(QStringLiteral("SELECT nome, password FROM empregados WHERE codigo = ? AND bloqueado = 0"), {employee});
    if (rows.isEmpty())
        return Result::Unknown;
    const DbRow employeeRow(rows.first());
    const QString stored = employeeRow.toString(QStringLiteral("password"));
    if (!OperatorSignIn::CheckPin(db, employee, pin, stored))
        return Result::WrongPassword;
    const QDateTime now = Clock::now();
    // The weekday name comes from the clock's date, not from workDate, so the two can name
    // different days.
    db.exec(QStringLiteral("INSERT INTO marcacoes (dataval, datahora, sentido, empid, empname, sentidochar, diasemana) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?)"),
            {workDate, now, int(direction), employee, employeeRow.toString(QStringLiteral("nome")),
             direction == In ? QStringLiteral("Entrada") : QStringLiteral("Saida"), WeekdayName(now.date())});
    return Result::Recorded;
}

QString TimeClock::Refusal(Result result)
{
    switch (result) {
    case Result::Unknown:
        return OperatorSignIn::refusal(OperatorSignIn::Result::Unknown);
    case Result::WrongPassword:
        return OperatorSignIn::refusal(OperatorSignIn::Result::WrongPassword);
    case Result::Recorded:
        break;
    }
    return QString();
}
