#include "app/globals.h"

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
