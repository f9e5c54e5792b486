#pragma once

#include "app/db.h"

#include <QDate>
#include <QDateTime>
#include <QString>

// The time clock ("Registo de Ponto"): an employee clocks in or out with their PIN, one marcacoes row each.
namespace TimeClock {

enum Direction {
    In = 1,  // "Entrada"
    Out = 2, // "Saida"
};

enum class Result {
    Recorded,
    Unknown,       // "Empregado desconhecido."
    WrongPassword, // "Password incorrecta."
};

// The weekday's name as the clockings store it (Qt's day of week, 1 = Monday).
QString WeekdayName(const QDate& day);

// Checks the employee's PIN as the sign-in does and writes the clocking: the working date, the moment now,
// the direction and the employee's name.
Result Record(const Db& db, int employee, const QString& pin, Direction direction, const QDate& workDate);
// What the employee is told of a refused clocking (the sign-in's texts); empty when it was recorded.
QString Refusal(Result result);

} // namespace TimeClock
