#include "backoffice/forms/installforms.h"

#include "app/forms/formregistry.h"
#include "app/forms/startuphooks.h"
#include "backoffice/forms/clientes.h"
#include "backoffice/forms/srxclitouch.h"
#include "backoffice/forms/sync.h"

void InstallBackofficeForms()
{
    registerForm(QStringLiteral("Tclientes"), [](QWidget* parent) -> QDialog* { return new Tclientes(parent); });
    Tsrxclitouch::setCustomerEditor([](QWidget* parent, int nextCode) {
        Teditclientes editor(parent);
        editor.startAddWith(nextCode);
        editor.exec();
        return editor.RecordSaved ? editor.CurrentCode : 0;
    });
    startupHooks().importInvoicing = [] {
        Tsync sync;
        sync.exec();
    };
}
