/*
 * Process-wide run and operator state, each a function-local static made on first call and shared
 * by every caller.
 */
#include "app/globals.h"

#include "app/clock.h"

QDate RunState::workDateOrToday() const
{
    return WorkDate.isValid() ? WorkDate : Clock::today();
}

RunState& run()
{
    static RunState s;
    return s;
}

OperatorState& op()
{
    static OperatorState s;
    return s;
}
