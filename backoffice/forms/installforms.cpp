#include "backoffice/forms/installforms.h"

#include "app/forms/formregistry.h"
#include "backoffice/forms/documentlist.h"
#include "backoffice/forms/fechocaixa.h"
#include "backoffice/forms/listresults.h"
#include "backoffice/forms/recalc.h"

void InstallBackofficeForms()
{
    for (const DocumentListKind& kind : DocumentListKinds())
        registerForm(kind.className, [kind](QWidget* parent) -> QDialog* { return new TDocumentList(kind, parent); });
    registerForm(QStringLiteral("Tfechocaixa"), [](QWidget* parent) -> QDialog* { return new Tfechocaixa(parent); });
    registerForm(QStringLiteral("Trecalc"), [](QWidget* parent) -> QDialog* { return new Trecalc(false, parent); });
    registerForm(QStringLiteral("TrecalcNC"), [](QWidget* parent) -> QDialog* { return new Trecalc(true, parent); });
    registerForm(QStringLiteral("Tlistdocanulados"), [](QWidget* parent) -> QDialog* {
        return new Tlistresults(Tlistresults::Kind::Cancelled, parent);
    });
    registerForm(QStringLiteral("Tlistresperiodicos"), [](QWidget* parent) -> QDialog* {
        return new Tlistresults(Tlistresults::Kind::Periodic, parent);
    });
}
