#include "app/forms/installappforms.h"

#include "app/forms/configuracao.h"
#include "app/forms/formregistry.h"

void InstallAppForms()
{
    registerForm(QStringLiteral("Tconfiguracao"), [](QWidget* parent) -> QDialog* {
        auto* f = new Tconfiguracao(parent);
        f->setAttribute(Qt::WA_DeleteOnClose);
        return f;
    });
}
