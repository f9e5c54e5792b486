/*
 * Four sales listing dialogs built from ListingDialog helpers. Each constructor adds named date
 * fields, combos and buttons, and each confirm reads them back by those same names, validates
 * them, runs a query and hands the report to deliver. Tlistprodfam and Tprodqtd also export:
 * askAndExport asks for a CSV path and then calls their exportTo. Tprodqtd keeps its last result
 * in m_rows and m_listed, so reordering and printing reuse it without querying again.
 * Tlistproddata fills the product description when its code field calls lookUp.
 */
#include "backoffice/forms/listprodfam.h"

#include "app/clock.h"
#include "app/dates.h"
#include "app/dbrow.h"
#include "app/text.h"
#include "app/ui.h"
#include "backoffice/reports/listingreports.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>

namespace {

// Shared message for a bad date; a few fields pass their own spelling instead.
const QString Invalid = QStringLiteral("Data inválida");

// Sets the range from January 1 of today's year to today, both from Clock::today(). The fields are
// found by name, so "datainicial" and "datafinal" must already have been added.
void thisYear(ListingDialog* d)
{
    d->dateField(QStringLiteral("datainicial"))->setDate(QDate(Clock::today().year(), 1, 1));
    d->dateField(QStringLiteral("datafinal"))->setDate(Clock::today());
}

} // namespace

// An empty path from the save dialog means the user cancelled, so `write` is not called and
// nothing is written.
void askAndExport(QWidget* parent, const std::function<void(const QString&)>& write)
{
    const QString f = QFileDialog::getSaveFileName(parent, QStringLiteral("Exportar"), QDir::homePath(),
                                                   QStringLiteral("Ficheiro CSV (*.csv)"));
    if (f.isEmpty())
        return;
    // Appends ".csv" unless the name already ends with it in any case: "vendas" becomes
    // "vendas.csv", while "VENDAS.CSV" is kept as is.
    write(f.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive) ? f : f + QStringLiteral(".csv"));
}

Tlistvenivafam::Tlistvenivafam(QWidget* parent)
    : ListingDialog(QStringLiteral("Tlistvenivafam"), QStringLiteral("Listagem de Vendas por IVA/Familia"), parent)
{
    addDate(QStringLiteral("datainicial"), QStringLiteral("Data Inicial"), Invalid);
    addDate(QStringLiteral("datafinal"), QStringLiteral("Data Final"), Invalid);
    thisYear(this);
    // The "Todas" entry heads the family list; confirm turns the chosen entry into a code range
    // with m_families.range.
    m_families.fill(addCombo(QStringLiteral("familia"), QStringLiteral("Família"), {}), QStringLiteral("Todas"), -1,
                    codeNames(db(), QStringLiteral("familias")));
    // Rates come from the iva table ordered by factor, then codigo. Each entry pairs the factor
    // with its description, and the factor is the value that the 0 to 100 range in confirm applies
    // to.
    QList<std::pair<int, QString>> rates;
    for (const QSqlRecord& rec :
         db().rows(QStringLiteral("SELECT factor, descricao FROM iva ORDER BY factor, codigo"))) {
        const DbRow r(rec);
        rates.append({r.toInt(QStringLiteral("factor")), r.toString(QStringLiteral("descricao"))});
    }
    m_rates.fill(addCombo(QStringLiteral("taxaiva"), QStringLiteral("Taxa de IVA"), {}), QStringLiteral("Todas"), -1,
                 rates);
    addButtons();
}

void Tlistvenivafam::confirm()
{
    const QDate from = requireDate(QStringLiteral("datainicial"), QStringLiteral("Tem de inserir a data inicial"));
    const QDate to = requireDate(QStringLiteral("datafinal"), QStringLiteral("Tem de inserir a data final"));
    // Equal dates pass as a one-day range; only a start after the end is refused, with focus on
    // the start field.
    if (from > to)
        fail(dateField(QStringLiteral("datainicial")),
             QStringLiteral("A data inicial não pode ser superior à data final"));
    QComboBox* fam = combo(QStringLiteral("familia"));
    QComboBox* rate = combo(QStringLiteral("taxaiva"));
    // Each combo's choice becomes a pair of bounds within the given limits: families within 0 to
    // 999999999 and VAT factors within 0 to 100.
    const auto [f1, f2] = m_families.range(fam, 0, 999999999);
    const auto [v1, v2] = m_rates.range(rate, 0, 100);
    // The heading gets both dates as ShortDate text and the combos' visible captions, not their
    // codes.
    ReportPtr r = vatFamilyReport(vatFamilySales(db(), from, to, f1, f2, v1, v2), ShortDate(from), ShortDate(to),
                                  rate->currentText(), fam->currentText());
    deliver(*r);
}

Tlistprodfam::Tlistprodfam(QWidget* parent)
    : ListingDialog(QStringLiteral("Tlistprodfam"), QStringLiteral("Listagem de Vendas de Produtos por Família"),
                    parent)
{
    addDate(QStringLiteral("datainicial"), QStringLiteral("Data Inicial"), QStringLiteral("Data Inválida"));
    addDate(QStringLiteral("datafinal"), QStringLiteral("Data Final"), Invalid);
    thisYear(this);
    m_families.fill(addCombo(QStringLiteral("familia"), QStringLiteral("Família"), {}), QStringLiteral("Todas"), 0,
                    codeNames(db(), QStringLiteral("familias")));
    // The order combo starts on "Descrição" (index 1), not on the first item.
    addCombo(
        QStringLiteral("ordenacao"), QStringLiteral("Ordenação"),
        {QStringLiteral("Código"), QStringLiteral("Descrição"), QStringLiteral("Total"), QStringLiteral("Quantidade")})
        ->setCurrentIndex(1);
    // Besides Confirmar there is an "Exportar" button named "BitBtn1"; the connect below finds it
    // by that name.
    addButtons(QStringLiteral("Confirmar"), {{QStringLiteral("BitBtn1"), QStringLiteral("Exportar")}});
    connect(button(QStringLiteral("BitBtn1")), &QPushButton::clicked, this, [this] {
        // The save dialog and exportTo run inside runListing for that button, in the same way as
        // the other button actions here.
        runListing(button(QStringLiteral("BitBtn1")),
                   [this] { askAndExport(this, [this](const QString& f) { exportTo(f); }); });
    });
}

void Tlistprodfam::confirm()
{
    const QDate from = requireDate(QStringLiteral("datainicial"), QStringLiteral("Tem de inserir uma data inicial"));
    const QDate to = requireDate(QStringLiteral("datafinal"), QStringLiteral("Tem de inserir uma data final"));
    if (from > to)
        fail(dateField(QStringLiteral("datafinal")),
             QStringLiteral("A data final não pode ser inferior à data inicial!"));
    const auto [f1, f2] = m_families.range(combo(QStringLiteral("familia")), 0, 999999999);
    QComboBox* order = combo(QStringLiteral("ordenacao"));
    // The combo index is cast straight to FamilySalesOrder, so the item order Código, Descrição,
    // Total, Quantidade must match the enum's. std::max turns an index of -1 (no item selected)
    // into the first order.
    ReportRows rows = familyProductSales(db(), from, to, f1, f2, FamilySalesOrder(std::max(0, order->currentIndex())));
    // An empty result stops here, before any report is built.
    requireRows(!rows.isEmpty());
    ReportPtr r = familySalesReport(std::move(rows), ShortDate(from), ShortDate(to), order->currentText());
    deliver(*r);
}

void Tlistprodfam::exportTo(const QString& path)
{
    // Dates are checked here too: a wrong date writes nothing.
    const QDate from = requireDate(QStringLiteral("datainicial"), QStringLiteral("Tem de inserir uma data inicial"));
    const QDate to = requireDate(QStringLiteral("datafinal"), QStringLiteral("Tem de inserir uma data final"));
    // The export uses the same family range as confirm; the sort order plays no part in it.
    const auto [f1, f2] = m_families.range(combo(QStringLiteral("familia")), 0, 999999999);
    writeSalesExport(path, salesExportRows(db(), from, to, f1, f2));
}

Tprodqtd::Tprodqtd(QWidget* parent)
    : ListingDialog(QStringLiteral("Tprodqtd"), QStringLiteral("Venda de Produtos"), parent),
      m_grid(new QTableWidget(this))
{
    addDate(QStringLiteral("datainicial"), QStringLiteral("Data Inicial"), Invalid);
    addDate(QStringLiteral("datafinal"), QStringLiteral("Data Final"), Invalid);
    QComboBox* order = addCombo(QStringLiteral("ordenacao"), QStringLiteral("Ordenação"),
                                {QStringLiteral("Quantidade"), QStringLiteral("Valor")});
    m_grid->setObjectName(QStringLiteral("lista"));
    // The grid is read-only and selects whole rows; it only shows the listed result.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->verticalHeader()->hide();
    m_grid->setColumnCount(4);
    m_grid->setHorizontalHeaderLabels(
        {QStringLiteral("Código"), QStringLiteral("Descrição"), QStringLiteral("Qtd"), QStringLiteral("Total")});
    // Column 1 (Descrição) takes the spare width.
    m_grid->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_grid->setMinimumSize(560, 300);
    addWide(m_grid);
    addButtons(QStringLiteral("Listar"), {{QStringLiteral("imprimir"), QStringLiteral("Imprimir")},
                                          {QStringLiteral("BitBtn1"), QStringLiteral("Exportar")}});
    // A change of order re-sorts the rows already held and redraws them, without a new query.
    // Index 1 ("Valor") sorts by value; any other index sorts by quantity.
    connect(order, &QComboBox::currentIndexChanged, this, [this](int i) {
        sortProductSales(m_rows, i == 1);
        fillGrid();
    });
    connect(button(QStringLiteral("imprimir")), &QPushButton::clicked, this,
            [this] { runListing(button(QStringLiteral("imprimir")), [this] { print(); }); });
    connect(button(QStringLiteral("BitBtn1")), &QPushButton::clicked, this, [this] {
        runListing(button(QStringLiteral("BitBtn1")),
                   [this] { askAndExport(this, [this](const QString& f) { exportTo(f); }); });
    });
}

void Tprodqtd::confirm()
{
    const QDate from = requireDate(QStringLiteral("datainicial"), QStringLiteral("Tem de inserir a data inicial"));
    const QDate to = requireDate(QStringLiteral("datafinal"), QStringLiteral("Tem de inserir a data final"));
    // The rows and the dates they were read for are stored together, so print later reports these
    // dates even if the fields have been edited since. No start-after-end check is made here.
    m_rows = productQuantities(db(), from, to);
    m_listed = {from, to};
    sortProductSales(m_rows, combo(QStringLiteral("ordenacao"))->currentIndex() == 1);
    // The grid is filled before the empty check, so an empty result still clears the rows of an
    // earlier listing from the grid.
    fillGrid();
    requireRows(!m_rows.isEmpty());
}

void Tprodqtd::fillGrid()
{
    // Sizing the grid to m_rows first drops any surplus rows from an earlier, longer listing. The
    // grid takes ownership of each item passed to setItem.
    m_grid->setRowCount(int(m_rows.size()));
    int row = 0;
    for (const ProductSales& p : m_rows) {
        auto right = [](const QString& t) {
            auto* i = new QTableWidgetItem(t);
            i->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            return i;
        };
        m_grid->setItem(row, 0, right(QString::number(p.codigo)));
        m_grid->setItem(row, 1, new QTableWidgetItem(p.descricao));
        // A whole quantity is shown with 0 decimals and any other with 3: 2 is shown with none,
        // 2.5 with three.
        m_grid->setItem(row, 2, right(p.qtd.format(p.qtd.rounded(0) == p.qtd ? 0 : 3)));
        m_grid->setItem(row, 3, right(p.total.formatEuro()));
        ++row;
    }
}

void Tprodqtd::print()
{
    // The grid's rows with the dates they were listed for; nothing listed yet lists the fields' dates first.
    if (!m_listed)
        confirm();
    // Prints the rows held in m_rows, converted by toRows, with the dates stored in m_listed; the
    // caption of the current order goes in the heading.
    ReportPtr r = productQuantitiesReport(toRows(m_rows), ShortDate(m_listed->first), ShortDate(m_listed->second),
                                          combo(QStringLiteral("ordenacao"))->currentText());
    deliver(*r);
}

void Tprodqtd::exportTo(const QString& path)
{
    const QDate from = requireDate(QStringLiteral("datainicial"), QStringLiteral("Tem de inserir a data inicial"));
    const QDate to = requireDate(QStringLiteral("datafinal"), QStringLiteral("Tem de inserir a data final"));
    // INT_MIN to INT_MAX covers every family, because this dialog has no family filter.
    writeSalesExport(path, salesExportRows(db(), from, to, INT_MIN, INT_MAX));
}

Tlistproddata::Tlistproddata(QWidget* parent)
    : ListingDialog(QStringLiteral("Tlistproddata"), QStringLiteral("Listagem de Vendas de Produtos entre Datas"),
                    parent)
{
    addDate(QStringLiteral("datainicial"), QStringLiteral("Data Inicial"), QStringLiteral("Data Inválida"));
    addDate(QStringLiteral("datafinal"), QStringLiteral("Data Final"), Invalid);
    thisYear(this);
    // One form row holds the code field and the description label side by side, with the label
    // taking the spare width.
    auto* row = new QWidget(this);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    auto* code = new ListingCodeField(QStringLiteral("codigo"), row);
    // The code field is wide enough for nine digits plus 16 pixels of padding.
    code->setFixedWidth(fontMetrics().horizontalAdvance(QStringLiteral("000000000")) + 16);
    m_description = new QLabel(QStringLiteral("< Introduza o Código do Produto >"), row);
    m_description->setObjectName(QStringLiteral("descricao"));
    m_description->setMinimumWidth(240);
    h->addWidget(code);
    h->addWidget(m_description, 1);
    addRow(QStringLiteral("Produto"), row);
    // The field calls this when it wants its code checked. The int argument is ignored; lookUp
    // reads the code from the field by name instead.
    code->lookup = [this](int) { return lookUp(); };
    addCombo(QStringLiteral("ordenacao"), QStringLiteral("Ordenação"),
             {QStringLiteral("Data"), QStringLiteral("Preço Unitário"), QStringLiteral("Quantidade"),
              QStringLiteral("Total Documento")});
    addButtons();
}

// Returns false and shows an error when the field has no code or the query gives no valid value.
// Otherwise it puts the description in the label. COALESCE keeps a product whose description is
// null from reading as unknown.
bool Tlistproddata::lookUp()
{
    const auto code = codeField(QStringLiteral("codigo"))->code();
    const QVariant d =
        code ? db().scalar(QStringLiteral("SELECT COALESCE(descricao, '') FROM produtos WHERE codigo = ?"), {*code})
             : QVariant();
    if (!d.isValid()) {
        Ui::error(QStringLiteral("Código desconhecido!"));
        return false;
    }
    m_description->setText(d.toString());
    return true;
}

void Tlistproddata::confirm()
{
    const QDate from = requireDate(QStringLiteral("datainicial"), QStringLiteral("Tem de inserir uma data inicial"));
    const QDate to = requireDate(QStringLiteral("datafinal"), QStringLiteral("Tem de inserir uma data final"));
    if (from > to)
        fail(dateField(QStringLiteral("datafinal")),
             QStringLiteral("A data final não pode ser inferior à data inicial!"));
    // A field with no code lists product 0.
    const int product = codeField(QStringLiteral("codigo"))->code().value_or(0);
    ReportRows rows = productLines(db(), product, from, to,
                                   ProductLineOrder(std::max(0, combo(QStringLiteral("ordenacao"))->currentIndex())));
    requireRows(!rows.isEmpty());
    // The heading is the label's current text: the last description found, or the placeholder if
    // no look-up has succeeded.
    ReportPtr r = productLinesReport(std::move(rows), m_description->text());
    deliver(*r);
}
