#include "app/clock.h"

#include "app/db.h"

namespace {
std::optional<QDateTime> g_fixed;
std::optional<QDateTime> g_server;
} // namespace

QDateTime Clock::now()
{
    return g_fixed ? *g_fixed : QDateTime::currentDateTime();
}
QDate Clock::today()
{
    return now().date();
}
QDate Clock::serverToday(const Db& db)
{
    if (g_server)
        return g_server->date();
    return db.scalar(QStringLiteral("SELECT CURRENT_DATE")).toDate();
}
void Clock::set(std::optional<QDateTime> moment)
{
    g_server = moment;
    g_fixed = std::move(moment);
}
void Clock::setServer(std::optional<QDateTime> moment)
{
    g_server = std::move(moment);
}
