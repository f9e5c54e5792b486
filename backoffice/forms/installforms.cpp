#include "backoffice/forms/installforms.h"

#include "app/forms/formregistry.h"

void InstallBackofficeForms()
{
}
