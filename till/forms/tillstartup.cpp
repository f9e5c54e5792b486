#include "till/forms/tillstartup.h"

#include "app/forms/startuphooks.h"
#include "till/forms/emptouch.h"
#include "till/forms/frontoffice.h"

void InstallTillStartupHooks()
{
    startupHooks().operatorSignIn = [] {
        Temptouch signIn;
        signIn.exec();
    };
    startupHooks().salesScreen = [] {
        Tfrontoffice screen;
        screen.exec();
    };
}
