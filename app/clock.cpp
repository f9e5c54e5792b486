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
    // Never the session's zone, which each workstation sets to its own: two workstations either side of a midnight
    // would record one moment on two days. The server's own is its configured log_timezone, which no client can set.
    return db
        .scalar(QStringLiteral("SELECT CAST(now() AT TIME ZONE COALESCE((SELECT NULLIF(TRIM(fusohorario), '') FROM "
                               "configuracao LIMIT 1), current_setting('log_timezone')) AS DATE)"))
        .toDate();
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
