/*
 * Installs the till's start-up hooks, then hands control and the arguments to the shared start-up.
 */
#include "app/forms/startup.h"
#include "till/forms/tillstartup.h"

int main(int argc, char** argv)
{
    InstallTillStartupHooks();
    return tavixMain(argc, argv);
}
