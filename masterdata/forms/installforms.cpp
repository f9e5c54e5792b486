#include "masterdata/forms/installforms.h"

#include "app/forms/formregistry.h"

void InstallMasterdataForms()
{
}
