/*
 * Checks that ParseShortDate reads day-first dates with dash, slash, dot or colon separators and
 * surrounding spaces, pads day and month, fills a two-digit or missing year, and refuses
 * impossible days, wrong order or trailing text; each accepted date is compared through ShortDate.
 */
#include "app/clock.h"
#include "app/dates.h"

#include <gtest/gtest.h>

namespace {

TEST(Dates, ShortDateRule)
{
    // Pinned so that "7/8", typed without a year, takes 2026.
    Clock::set(QDateTime(QDate(2026, 5, 10), QTime(12, 0)));
    const struct
    {
        const char16_t* typed;
        const char16_t* rewritten; // empty: refused
    } cases[] = {
        {u"1-2-2024", u"01/02/2024"},
        {u"1/2/2024", u"01/02/2024"},
        {u"01.02.2024", u"01/02/2024"},
        {u" 5:6:2024 ", u"05/06/2024"},
        {u"01-02-24", u"01/02/2024"},
        {u"3-4-99", u"03/04/1999"},
        {u"29/02/2024", u"29/02/2024"},
        {u"7/8", u"07/08/2026"},
        {u"31-2-2024", u""},
        {u"29-02-2023", u""},
        {u"32/01/2024", u""},
        {u"1/13/2024", u""},
        {u"0/1/2024", u""},
        {u"abc", u""},
        {u"2024-02-01", u""},
        {u"1/2/2024x", u""},
        {u"", u""},
    };
    for (const auto& c : cases) {
        const auto d = ParseShortDate(QString::fromUtf16(c.typed));
        // A refused parse becomes an empty QString, matching the empty expected text; the typed
        // text labels any failure.
        EXPECT_EQ(d ? ShortDate(*d) : QString(), QString::fromUtf16(c.rewritten))
            << QString::fromUtf16(c.typed).toStdString();
    }
    // Restores the real clock for later tests.
    Clock::set(std::nullopt);
}

} // namespace
