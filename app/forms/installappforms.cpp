#include "app/forms/installappforms.h"

#include "app/forms/about.h"
#include "app/forms/configuracao.h"
#include "app/forms/empresa.h"
#include "app/forms/formregistry.h"

void InstallAppForms()
{
    registerForm(QStringLiteral("Tempresa"), [](QWidget* parent) { return new Tempresa(parent); });
    registerForm(QStringLiteral("Tabout"), [](QWidget* parent) { return new Tabout(parent); });
    registerForm(QStringLiteral("Tconfiguracao"), [](QWidget* parent) -> QDialog* {
        auto* f = new Tconfiguracao(parent);
        f->setAttribute(Qt::WA_DeleteOnClose);
        return f;
    });
}
