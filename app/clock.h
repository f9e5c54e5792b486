#pragma once

#include <QDate>
#include <QDateTime>

#include <optional>

// The one source of "now" and "today", so tests can set the time.
namespace Clock {
QDateTime now();
QDate today();
// Tests: freeze the clock at a moment; std::nullopt returns to the system clock.
void set(std::optional<QDateTime> moment);
} // namespace Clock
