/*
 * Installs the till startup hooks and the app, master-data and back-office forms before passing
 * control to tavixMain.
 */
#include "app/forms/installappforms.h"
#include "app/forms/startup.h"
#include "backoffice/forms/installforms.h"
#include "masterdata/forms/installforms.h"
#include "till/forms/tillstartup.h"

int main(int argc, char** argv)
{
    InstallTillStartupHooks();
    InstallAppForms();
    InstallMasterdataForms();
    InstallBackofficeForms();
    return tavixMain(argc, argv);
}
