/*
 * Fills the form registry with a factory for each back-office dialog, keyed by class name. It also
 * fills the report registry with builders for the listings the main window previews itself.
 * Finally it plugs the customer editor, the sales-document lookup and the invoicing import into
 * the till and startup hooks. Several classes are registered more than once under different names,
 * each with its own constructor argument.
 */
#include "backoffice/forms/installforms.h"

#include "app/forms/formregistry.h"
#include "app/forms/reportregistry.h"
#include "app/forms/startuphooks.h"
#include "app/ui.h"
#include "backoffice/forms/clientes.h"
#include "backoffice/forms/documentlist.h"
#include "backoffice/forms/existenciasnadata.h"
#include "backoffice/forms/fechocaixa.h"
#include "backoffice/forms/folinv.h"
#include "backoffice/forms/grafmes.h"
#include "backoffice/forms/listemp.h"
#include "backoffice/forms/listetiq.h"
#include "backoffice/forms/listprodfam.h"
#include "backoffice/forms/listresults.h"
#include "backoffice/forms/listtabela.h"
#include "backoffice/forms/recalc.h"
#include "backoffice/forms/resvenpag.h"
#include "backoffice/forms/sync.h"
#include "backoffice/forms/totvendas.h"
#include "backoffice/reports/listingreports.h"
#include "backoffice/reports/stockreports.h"
#include "till/forms/salesscreenbuttons.h"
#include "till/forms/srxclitouch.h"

namespace {

// A form that frees itself when closed.
template <typename F> void registerDialog(const QString& name, F make)
{
    // The factory runs only when the form is asked for. Every dialog made through here is deleted
    // when closed, so the registry hands out a fresh one each time.
    registerForm(name, [make](QWidget* parent) -> QDialog* {
        QDialog* d = make(parent);
        d->setAttribute(Qt::WA_DeleteOnClose);
        return d;
    });
}

} // namespace

void InstallBackofficeForms()
{
    // One registration per document-list kind. The kind is captured by value, so each factory
    // keeps its own copy after the loop ends.
    for (const DocumentListKind& kind : DocumentListKinds())
        registerForm(kind.className, [kind](QWidget* parent) -> QDialog* { return new TDocumentList(kind, parent); });
    // Forms registered directly with registerForm, such as this one, do not get WA_DeleteOnClose
    // from this file.
    registerForm(QStringLiteral("Tfechocaixa"), [](QWidget* parent) -> QDialog* { return new Tfechocaixa(parent); });
    // Trecalc and TrecalcNC are the same class; only the flag passed to the constructor tells them
    // apart.
    registerForm(QStringLiteral("Trecalc"), [](QWidget* parent) -> QDialog* { return new Trecalc(false, parent); });
    registerForm(QStringLiteral("TrecalcNC"), [](QWidget* parent) -> QDialog* { return new Trecalc(true, parent); });
    registerForm(QStringLiteral("Tlistdocanulados"),
                 [](QWidget* parent) -> QDialog* { return new Tlistresults(Tlistresults::Kind::Cancelled, parent); });
    registerForm(QStringLiteral("Tlistresperiodicos"),
                 [](QWidget* parent) -> QDialog* { return new Tlistresults(Tlistresults::Kind::Periodic, parent); });
    // Each listed table is registered under the class name Tlisttabela gives that table, so one
    // class answers to six names.
    for (ListedTable t : {ListedTable::PaymentTypes, ListedTable::Vat, ListedTable::Units, ListedTable::Families,
                          ListedTable::Subfamilies, ListedTable::SubfamiliesOfFamily})
        registerDialog(Tlisttabela::className(t), [t](QWidget* p) { return new Tlisttabela(t, p); });
    for (ProductGroup g :
         {ProductGroup::Supplier, ProductGroup::Family, ProductGroup::Subfamily, ProductGroup::Characteristic})
        registerDialog(Tprodutosgrupo::className(g), [g](QWidget* p) { return new Tprodutosgrupo(g, p); });
    registerDialog(QStringLiteral("TProdutosPorTaxaDeIva"), [](QWidget* p) { return new TProdutosPorTaxaDeIva(p); });

    // Ttotvendas serves both the totals (false) and the detailed (true) sales listings.
    registerDialog(QStringLiteral("Ttotvendas"), [](QWidget* p) { return new Ttotvendas(false, p); });
    registerDialog(QStringLiteral("Tdetvendas"), [](QWidget* p) { return new Ttotvendas(true, p); });
    registerDialog(QStringLiteral("Tresvenpag"), [](QWidget* p) { return new Tresvenpag(p); });
    registerDialog(QStringLiteral("Tresveniva"), [](QWidget* p) { return new Tresveniva(p); });
    // Tconsinternosgeral likewise serves two names, with the flag set to true for Tlistclientes.
    registerDialog(QStringLiteral("Tconsinternosgeral"), [](QWidget* p) { return new Tconsinternosgeral(false, p); });
    registerDialog(QStringLiteral("Tlistclientes"), [](QWidget* p) { return new Tconsinternosgeral(true, p); });
    registerDialog(QStringLiteral("Tlistdoc"), [](QWidget* p) { return new Tlistdoc(p); });
    registerDialog(QStringLiteral("Tselvendas"), [](QWidget* p) { return new Tselvendas(p); });

    registerDialog(QStringLiteral("Texistenciasnadata"), [](QWidget* p) { return new Texistenciasnadata(p); });
    registerDialog(QStringLiteral("Tprodselect"), [](QWidget* p) { return new Tprodselect(p); });
    registerDialog(QStringLiteral("Tlistvenivafam"), [](QWidget* p) { return new Tlistvenivafam(p); });
    registerDialog(QStringLiteral("Tlistprodfam"), [](QWidget* p) { return new Tlistprodfam(p); });
    registerDialog(QStringLiteral("Tprodqtd"), [](QWidget* p) { return new Tprodqtd(p); });
    registerDialog(QStringLiteral("Tlistproddata"), [](QWidget* p) { return new Tlistproddata(p); });
    registerDialog(QStringLiteral("Tlistetiq"), [](QWidget* p) { return new Tlistetiq(p); });

    // Each of the three Tlistemp kinds is registered under the name Tlistemp::className returns
    // for it.
    for (Tlistemp::Kind k : {Tlistemp::Kind::Products, Tlistemp::Kind::Documents, Tlistemp::Kind::Totals})
        registerDialog(Tlistemp::className(k), [k](QWidget* p) { return new Tlistemp(k, p); });
    registerDialog(QStringLiteral("Tcomissoes"), [](QWidget* p) { return new Tcomissoes(p); });
    registerDialog(QStringLiteral("Tlistponto"), [](QWidget* p) { return new Tlistponto(p); });
    registerDialog(QStringLiteral("Tgrafmes"), [](QWidget* p) { return new Tgrafmes(p); });
    registerForm(QStringLiteral("Tclientes"), [](QWidget* parent) -> QDialog* { return new Tclientes(parent); });
    // The till's customer editor opens Teditclientes in add mode with the code the till proposes.
    // It returns the saved customer's code, or 0 when nothing was saved.
    Tsrxclitouch::setCustomerEditor([](QWidget* parent, int nextCode) {
        Teditclientes editor(parent);
        editor.startAddWith(nextCode);
        editor.exec();
        return editor.RecordSaved ? editor.CurrentCode : 0;
    });
    // The listings the main window fills and previews itself.
    registerReport(QStringLiteral("Trptprodutos"), [] { return allProductsReport({}, false); });
    registerReport(QStringLiteral("Trptprodutoscodigo"), [] { return allProductsReport({}, true); });
    registerReport(QStringLiteral("Textcligeral"), [] { return customerAccountsReport({}, true); });
    registerReport(QStringLiteral("Trptresempgeral"), [] { return employeeTotalsReport({}, true); });
    // One report per stock-report kind, under that kind's class name.
    for (const StockReportKind& k : StockReportKinds())
        registerReport(k.className, [k] { return stockReport(k.report); });
    registerDialog(QStringLiteral("Tfolinv"), [](QWidget* p) { return new Tfolinv(p); });

    // The till's sales screen opens documents through this function.
    SalesScreenButtons::setDocumentLookup(OpenSalesDocumentFromTill);
    // The startup invoicing import runs a modal Tsync and returns when it closes.
    startupHooks().importInvoicing = [] {
        Tsync sync;
        sync.exec();
    };
}
