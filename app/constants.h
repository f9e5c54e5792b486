#pragma once

#include <QString>

#include <array>

// Fixed tables of the program.
namespace Constants {

// Re-login delays of the till, chosen by the setting "Temporizador" 1 to 9.
inline constexpr std::array<int, 9> LoginTimerTable = {15000,  30000,  45000,  60000, 120000,
                                                       180000, 300000, 600000, 900000};

extern const std::array<QString, 7> WeekdayNames;   // Sunday first
extern const std::array<QString, 9> CopyNames;      // first copy first
extern const std::array<QString, 27> SeriesLetters; // "" then "A" to "Z"
extern const std::array<QString, 12> MonthNames;    // January first
extern const std::array<QString, 16> ColourNames;

} // namespace Constants
