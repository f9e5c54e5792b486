#pragma once

#include <QDate>
#include <QDateTime>

#include <optional>

class Db;

// The one source of "now" and "today", so tests can set the time.
namespace Clock {
// This workstation's clock: what it prints as the time, and the working date it proposes at the start.
QDateTime now();
QDate today();
// The shop's date: the database server's clock read in the shop's one time zone (configuracao.fusohorario, else the
// server's own), the same for every workstation whatever its own clock or time zone says.
QDate serverToday(const Db& db);
// Tests: freeze this workstation's clock and the server's, as this program reads it, at a moment; std::nullopt
// returns to the system's and the server's own.
void set(std::optional<QDateTime> moment);
// Tests: the server's clock alone, after set(); std::nullopt reads the server's own again.
void setServer(std::optional<QDateTime> moment);
} // namespace Clock
