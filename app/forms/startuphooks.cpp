/*
 * One shared set of hooks, created on first call and kept for the whole process.
 */
#include "app/forms/startuphooks.h"

StartupHooks& startupHooks()
{
    static StartupHooks hooks;
    return hooks;
}
