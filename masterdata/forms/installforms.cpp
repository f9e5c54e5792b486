#include "masterdata/forms/installforms.h"

#include "app/forms/formregistry.h"
#include "masterdata/forms/familias.h"

namespace {
template <class Form> void add(const char* className)
{
    registerForm(QString::fromLatin1(className), [](QWidget* parent) -> QDialog* { return new Form(parent); });
}
} // namespace

void InstallMasterdataForms()
{
    add<Tfamilias>("Tfamilias");
}
