#include "app/clock.h"

namespace {
std::optional<QDateTime> g_fixed;
}

QDateTime Clock::now()
{
    return g_fixed ? *g_fixed : QDateTime::currentDateTime();
}
QDate Clock::today()
{
    return now().date();
}
void Clock::set(std::optional<QDateTime> moment)
{
    g_fixed = std::move(moment);
}
