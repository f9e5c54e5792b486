/*
 * Two constant tables, indexed by the integer value of an enum, give each listed master table and
 * each product group its class name, caption, labels and messages. Tlisttabela lists a master
 * table ordered by code or description, and for the per-family subfamily listing it first asks for
 * a family. Tprodutosgrupo lists products limited to a code range taken from a single combo.
 * TProdutosPorTaxaDeIva lists all products with a chosen order and price display. Because rows are
 * looked up by int(table) and int(g), the row order must follow the enum order.
 */
#include "backoffice/forms/listtabela.h"

#include "app/ui.h"
#include "backoffice/reports/listingreports.h"

#include <QComboBox>
#include <QRadioButton>

namespace {

struct TableInfo
{
    const char* className;
    const char* caption;
    const char* byCode;
    const char* byDescription;
    const char* emptyMessage; // nullptr: an empty table prints an empty report
};

// There are six rows, in ListedTable order. Only the families row has no empty message.
const TableInfo tableInfo[] = {
    {"Tlisttipospagamento", "Listagem de Tipos de Pagamento", "Ordenar por Código", "Ordenar por Descrição",
     "Não existem dados para processar"},
    {"Tlistiva", "Listagem de Iva", "Ordenar por Código", "Ordenar por Descrição", "Não existem dados para processar"},
    {"Tlistunidades", "Listagem de Unidades", "Ordenar por Código", "Ordenar por Descrição",
     "Não existem dados para processar"},
    {"Tlistfamilias", "Listagem de Famílias", "Ordenar por Código", "Ordenar por Descrição", nullptr},
    {"Tlistsubfamilias", "Listagem Geral de SubFamílias", "Ordenar por Código de SubFamília",
     "Ordenar por Descrição de SubFamília", "Não existem dados a processar"},
    {"Tlistsubfamiliasfamilia", "Listagem de SubFamílias", "Ordenar por Código de SubFamília",
     "Ordenar por Descrição de SubFamília", "Não existem dados para processar."},
};

const QString orderHelp = QStringLiteral("Por favor seleccione o tipo de ordenação.");

} // namespace

// The class name is static so it can be fetched without a dialog; the constructor uses it as well.
QString Tlisttabela::className(ListedTable table)
{
    return QLatin1String(tableInfo[int(table)].className);
}

Tlisttabela::Tlisttabela(ListedTable table, QWidget* parent)
    : ListingDialog(className(table), QString::fromUtf8(tableInfo[int(table)].caption), parent), m_table(table)
{
    const TableInfo& info = tableInfo[int(table)];
    if (table == ListedTable::SubfamiliesOfFamily) {
        m_family = addCombo(QStringLiteral("familia"), QStringLiteral("Família"), {});
        // The families combo is filled with an empty caption in place of an "all" entry.
        m_families.fill(m_family, {}, 0, codeNames(db(), QStringLiteral("familias"), 1));
        // No "all" entry here: the list holds the families only.
        m_family->removeItem(0);
        // The first entry is removed from the codes as well as from the combo, so combo index i
        // still matches codes[i].
        m_families.codes.removeFirst();
        // Selects the first family, or -1 when there are none, which confirm then refuses.
        m_family->setCurrentIndex(m_family->count() ? 0 : -1);
    }
    m_byCode = addRadios(QStringLiteral("GroupBox1"), QStringLiteral("Ordenação"), orderHelp,
                         {{QStringLiteral("ordcodigo"), QString::fromUtf8(info.byCode)},
                          {QStringLiteral("orddescricao"), QString::fromUtf8(info.byDescription)}})
                   .first();
    addOutputChoice();
    addButtons();
}

void Tlisttabela::confirm()
{
    const TableInfo& info = tableInfo[int(m_table)];
    int family = 0;
    if (m_family) {
        if (m_family->currentIndex() < 0)
            fail(m_family, QString::fromUtf8(info.emptyMessage));
        // codes.value returns the code at the combo's own index, because the two lists were
        // trimmed together.
        family = m_families.codes.value(m_family->currentIndex());
    }
    const bool byCode = m_byCode->isChecked();
    ReportRows rows = masterTableRows(db(), m_table, !byCode, family);
    // The families row has no message, so an empty families table goes on to print an empty
    // report.
    if (info.emptyMessage)
        requireRows(!rows.isEmpty(), QString::fromUtf8(info.emptyMessage));
    ReportPtr r =
        masterTableReport(m_table, std::move(rows), byCode ? QStringLiteral("Código") : QStringLiteral("Descrição"),
                          m_family ? m_family->currentText() : QString());
    deliver(*r);
}

namespace {

struct GroupInfo
{
    const char* className;
    const char* caption;
    const char* list;
    const char* listCaption;
    const char* all;
    const char* table;
};

// There are four rows, in ProductGroup order. The last column is the table that fills the combo.
const GroupInfo groupInfo[] = {
    {"Tprodutosforn", "Listagem de Produtos por Fornecedor", "fornecedor", "Fornecedor", "Todos", "fornecedores"},
    {"Tprodutosfam", "Listagem de Produtos por Família", "familia", "Família", "Todos", "familias"},
    {"Tprodutossubfam", "Listagem de Produtos por SubFamília", "subfamilia", "SubFamília", "Todos", "subfamilias"},
    {"Tlistcaracteristicas", "Lista de Características", "caracteristicas", "Características", "Todas", "prop"},
};

} // namespace

QString Tprodutosgrupo::className(ProductGroup g)
{
    return QLatin1String(groupInfo[int(g)].className);
}

Tprodutosgrupo::Tprodutosgrupo(ProductGroup g, QWidget* parent)
    : ListingDialog(className(g), QString::fromUtf8(groupInfo[int(g)].caption), parent), m_group(g)
{
    const GroupInfo& info = groupInfo[int(g)];
    m_list = addCombo(QLatin1String(info.list), QString::fromUtf8(info.listCaption), {});
    m_codes.fill(m_list, QString::fromUtf8(info.all), 0,
                 codeNames(db(), QLatin1String(info.table), g == ProductGroup::Family ? 1 : INT_MIN));
    addButtons();
}

void Tprodutosgrupo::acceptFilter(const ListingFilter& filter)
{
    // The supplier names are used here and removed from a copy of the filter; the rest goes to the
    // base class.
    ListingFilter rest = filter;
    if (rest.suppliers && m_group == ProductGroup::Supplier) {
        m_list->addItems(rest.suppliers->names);
        m_list->setCurrentIndex(0);
        rest.suppliers.reset();
    }
    ListingDialog::acceptFilter(rest);
}

void Tprodutosgrupo::confirm()
{
    // The chosen entry becomes a code range within 0 to 999999.
    const auto [from, to] = m_codes.range(m_list, 0, 999999);
    ReportRows rows = productsByGroup(db(), m_group, from, to);
    requireRows(!rows.isEmpty());
    ReportPtr r = productGroupReport(m_group, std::move(rows));
    deliver(*r);
}

TProdutosPorTaxaDeIva::TProdutosPorTaxaDeIva(QWidget* parent)
    : ListingDialog(QStringLiteral("TProdutosPorTaxaDeIva"), QStringLiteral("Listagem de produtos por taxa de iva"),
                    parent)
{
    m_order = addRadios(QStringLiteral("GroupBox1"), QStringLiteral("Ordenação"), orderHelp,
                        {{QStringLiteral("ordcodigo"), QStringLiteral("Ordenar por codigo")},
                         {QStringLiteral("ordtaxa"), QStringLiteral("Ordenar por descrição")}});
    m_prices = addRadios(QStringLiteral("GroupBox2"), QStringLiteral("Tipo de Preços"),
                         QStringLiteral("Por favor seleccione o tipo de preço."),
                         {{QStringLiteral("RadioButton1"), QStringLiteral("Ocultar preços")},
                          {QStringLiteral("RadioButton2"), QStringLiteral("Mostrar preço de compra")},
                          {QStringLiteral("RadioButton3"), QStringLiteral("Mostrar preço de venda")},
                          {QStringLiteral("RadioButton4"), QStringLiteral("Mostrar preço de compra e de venda")}});
    addButtons();
}

void TProdutosPorTaxaDeIva::confirm()
{
    // m_order[0] is the "ordcodigo" button.
    const bool byCode = m_order[0]->isChecked();
    int prices = 0;
    // prices is the index of the checked button: 0 hides prices, 1 shows the purchase price, 2 the
    // sale price and 3 both. If more than one is checked, the last wins; if none is checked, the
    // value stays 0.
    for (int i = 0; i < m_prices.size(); ++i)
        if (m_prices[i]->isChecked())
            prices = i;
    ReportPtr r = productsByVatReport(allProductsQuery(db(), byCode),
                                      byCode ? QStringLiteral("Código") : QStringLiteral("Descrição"), prices);
    deliver(*r);
}
