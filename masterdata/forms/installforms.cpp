/*
 * Registers each masterdata dialog with the form registry under its class name, so other code can
 * build it by name with a parent widget. The add template wraps a plain new Form(parent).
 * Tinsertprod is registered by hand so that its dialog also gets Qt::WA_DeleteOnClose.
 */
#include "masterdata/forms/installforms.h"

#include "app/forms/formregistry.h"
#include "masterdata/forms/acertostk.h"
#include "masterdata/forms/compras.h"
#include "masterdata/forms/detcompras.h"
#include "masterdata/forms/empregados.h"
#include "masterdata/forms/familias.h"
#include "masterdata/forms/folhaservicos.h"
#include "masterdata/forms/fornecedores.h"
#include "masterdata/forms/frmcores.h"
#include "masterdata/forms/insertprod.h"
#include "masterdata/forms/iva.h"
#include "masterdata/forms/prodedicoes.h"
#include "masterdata/forms/produtos.h"
#include "masterdata/forms/prop.h"
#include "masterdata/forms/subfamilias.h"
#include "masterdata/forms/suppliernotelist.h"
#include "masterdata/forms/tamanhos.h"
#include "masterdata/forms/tipospagamento.h"
#include "masterdata/forms/unidades.h"

namespace {
// className is the registry key and must match the name callers ask for.
template <class Form> void add(const char* className)
{
    registerForm(QString::fromLatin1(className), [](QWidget* parent) -> QDialog* { return new Form(parent); });
}
} // namespace

void InstallMasterdataForms()
{
    add<Tfamilias>("Tfamilias");
    add<Tunidades>("Tunidades");
    add<Tiva>("Tiva");
    add<Tsubfamilias>("Tsubfamilias");
    add<Ttipospagamento>("Ttipospagamento");
    add<Tfrmcores>("Tfrmcores");
    add<Ttamanhos>("Ttamanhos");
    add<Tprodutos>("Tprodutos");
    add<Tprodedicoes>("Tprodedicoes");
    add<Tprop>("Tprop");
    add<Tempregados>("Tempregados");
    add<Tfornecedores>("Tfornecedores");
    add<Tacertostk>("Tacertostk");
    add<TCompras>("TCompras");
    add<Tdetcompras>("Tdetcompras");
    add<Textcompforn>("Textcompforn");
    add<TGuiasForn>("TGuiasForn");
    add<Tguiasdev>("Tguiasdev");
    add<Tfolhaservicos>("Tfolhaservicos");
    registerForm(QStringLiteral("Tinsertprod"), [](QWidget* parent) -> QDialog* {
        auto* d = new Tinsertprod(parent);
        // Deleting on close runs the destructor, which resets the entry session once the dialog is
        // done.
        d->setAttribute(Qt::WA_DeleteOnClose);
        return d;
    });
}
