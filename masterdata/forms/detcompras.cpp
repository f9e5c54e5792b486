/*
 * Provides three purchase listing screens built on PurchaseListingDialog. Tdetcompras lists
 * purchase documents for a date range and supplier choice, and opens Tdetcomprasext for the
 * selected one to show its lines with the document's discount and total. Textcompforn reads dates
 * and a supplier code range and previews a statement report. Both listing dialogs read their dates
 * through readDates. Grids are filled from ReportRows through column descriptions that name a
 * field, an optional display mask and an alignment.
 */
#include "masterdata/forms/detcompras.h"

#include "app/report/reportformat.h"
#include "app/ui.h"
#include "masterdata/forms/rptcompras.h"
#include "masterdata/purchase.h"
#include "masterdata/suppliernotes.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The grid is read-only, selects single whole rows and never takes keyboard focus. Every grid made
// here is named lista.
QTableWidget* resultGrid(QWidget* parent, const QStringList& captions)
{
    auto* t = new QTableWidget(0, int(captions.size()), parent);
    t->setObjectName(QStringLiteral("lista"));
    t->setHorizontalHeaderLabels(captions);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setFocusPolicy(Qt::NoFocus);
    t->verticalHeader()->hide();
    return t;
}

// The grid's columns from the rows: (column, mask, alignment).
struct GridColumn
{
    // field is the ReportRows column to show; an empty mask means plain formatting.
    QString field, mask;
    Qt::Alignment align = Qt::AlignLeft;
};

void fillGrid(QTableWidget* t, const ReportRows& rows, const QList<GridColumn>& cols)
{
    t->setRowCount(rows.rowCount());
    for (int r = 0; r < rows.rowCount(); ++r)
        for (int c = 0; c < cols.size(); ++c) {
            const QVariant v = rows.value(r, cols[c].field);
            auto* item = new QTableWidgetItem(cols[c].mask.isEmpty() ? ReportFormat::plain(v)
                                                                     : ReportFormat::masked(v, cols[c].mask));
            item->setTextAlignment(cols[c].align | Qt::AlignVCenter);
            t->setItem(r, c, item);
        }
    // The first row is selected, so Detalhe can act without a click.
    if (rows.rowCount() > 0)
        t->setCurrentCell(0, 0);
}

QLabel* help(QWidget* parent, const QString& title, const QString& text)
{
    // The title is shown bold above the text, as rich text.
    auto* l = new QLabel(QStringLiteral("<b>%1</b><br>%2").arg(title, text), parent);
    l->setWordWrap(true);
    return l;
}

// Mask for euro amounts with two decimals.
const QString Euro2 = QStringLiteral("#0.00 €");

} // namespace

std::pair<QDate, QDate> PurchaseListingDialog::readDates()
{
    // Both dates are required, the start date first. When the start is after the end, the error is
    // raised on the start-date field.
    const QDate from = requireDate(QStringLiteral("datainicial"), QStringLiteral("Tem de inserir a data inicial"));
    const QDate to = requireDate(QStringLiteral("datafinal"), QStringLiteral("Tem de inserir a data final"));
    if (from > to)
        fail(dateField(QStringLiteral("datainicial")),
             QStringLiteral("A data inicial não pode ser superior à data final"));
    return {from, to};
}

Tdetcompras::Tdetcompras(QWidget* parent)
    : PurchaseListingDialog(QStringLiteral("Tdetcompras"), QStringLiteral("Detalhe de Compras a Fornecedores"), parent)
{
    resize(620, 520);
    addWide(
        help(this, QStringLiteral("Datas de Consulta"), QStringLiteral("Por Favor indique as datas para consulta.")));
    addDate(QStringLiteral("datainicial"), QStringLiteral("Data Inicial"), QStringLiteral("Data inválida"));
    addDate(QStringLiteral("datafinal"), QStringLiteral("Data Final"), QStringLiteral("Data inválida"));
    addWide(help(this, QStringLiteral("Fornecedor"), QStringLiteral("Por Favor indique o fornecedor para consulta.")));
    addCombo(QStringLiteral("fornecedor"), QStringLiteral("Fornecedor"), {QStringLiteral("TODOS")});
    auto* box = new QGroupBox(QStringLiteral("Resultados"), this);
    auto* bl = new QVBoxLayout(box);
    lista = resultGrid(
        box, {QStringLiteral("Data"), QStringLiteral("Número"), QStringLiteral("Descontos"), QStringLiteral("Total")});
    lista->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    lista->setMinimumHeight(220);
    bl->addWidget(lista);
    addWide(box);
    addButtons(QStringLiteral("Confirmar"), {{QStringLiteral("detalhe"), QStringLiteral("&Detalhe")}});
    connect(button(QStringLiteral("detalhe")), &QPushButton::clicked, this,
            [this] { Ui::guarded([this] { detalheClick(); }); });
    connect(lista, &QTableWidget::cellDoubleClicked, this, [this] { Ui::guarded([this] { detalheClick(); }); });
}

void Tdetcompras::acceptFilter(const ListingFilter& filter)
{
    // The supplier list from the filter fills the combo here and is then cleared, so the base
    // acceptFilter never sees it. Every other part of the filter passes on unchanged.
    ListingFilter rest = filter;
    if (rest.suppliers) {
        m_suppliers.fill(combo(QStringLiteral("fornecedor")), QStringLiteral("TODOS"), *rest.suppliers);
        rest.suppliers.reset();
    }
    PurchaseListingDialog::acceptFilter(rest);
}

void Tdetcompras::confirm()
{
    const auto [from, to] = readDates();
    // The selected combo entry becomes a first and last supplier code; 0 and 999999 are the bounds
    // handed to range.
    const auto [first, last] = m_suppliers.range(combo(QStringLiteral("fornecedor")), 0, 999999);
    const auto s = PurchaseListings::detail(from, to, first, last);
    // The rows are kept, so detalheClick reads number, total and discounts by the same index as
    // the grid row.
    m_rows = ReportRows::fromQuery(db(), s.sql, s.params);
    fillGrid(lista, m_rows,
             {{QStringLiteral("data"), {}, Qt::AlignHCenter},
              {QStringLiteral("numero"), {}, Qt::AlignRight},
              {QStringLiteral("descontos"), Euro2, Qt::AlignRight},
              {QStringLiteral("total"), Euro2, Qt::AlignRight}});
}

void Tdetcompras::detalheClick()
{
    const int r = lista->currentRow();
    // Returns when no row is selected or the row is beyond the rows read.
    if (r < 0 || r >= m_rows.rowCount())
        return;
    // A total or discount that does not convert to Money is passed as a default Money.
    Tdetcomprasext d(m_rows.value(r, QStringLiteral("numero")).toInt(),
                     ReportFormat::toMoney(m_rows.value(r, QStringLiteral("total"))).value_or(Money()),
                     ReportFormat::toMoney(m_rows.value(r, QStringLiteral("descontos"))).value_or(Money()), this);
    d.exec();
}

Tdetcomprasext::Tdetcomprasext(int numero, const Money& total, const Money& descontos, QWidget* parent)
    : TcsEZForm(parent)
{
    setObjectName(QStringLiteral("Tdetcomprasext"));
    setWindowTitle(QStringLiteral("Detalhe de Compra a Fornecedor"));
    resize(720, 420);
    auto* top = new QVBoxLayout(this);
    auto* box = new QGroupBox(QStringLiteral("Detalhe de Compra a Fornecedor"), this);
    auto* bl = new QVBoxLayout(box);
    lista = resultGrid(box, {QStringLiteral("Código"), QStringLiteral("Descrição"), QStringLiteral("Iva"),
                             QStringLiteral("Preço Unit."), QStringLiteral("Qtd"), QStringLiteral("Desconto"),
                             QStringLiteral("Valor")});
    // Only the description column stretches; the others keep their default widths.
    lista->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    bl->addWidget(lista);
    top->addWidget(box, 1);
    const auto s = PurchaseListings::detailLines(numero);
    fillGrid(lista, ReportRows::fromQuery(ListingDialog::db(), s.sql, s.params),
             {{QStringLiteral("codigo"), {}, Qt::AlignRight},
              {QStringLiteral("descricao"), {}, Qt::AlignLeft},
              {QStringLiteral("iva"), {}, Qt::AlignHCenter},
              {QStringLiteral("preco"), Euro2, Qt::AlignRight},
              {QStringLiteral("qtd"), {}, Qt::AlignHCenter},
              {QStringLiteral("desconto"), Euro2, Qt::AlignRight},
              {QStringLiteral("total"), Euro2, Qt::AlignRight}});
    auto* bottom = new QHBoxLayout;
    auto amount = [this, bottom](const QString& name, const QString& caption, const Money& m) {
        // The amount shows as two-decimal text with € appended, in a disabled, bold field, so it
        // cannot be edited.
        auto* e = new QLineEdit(m.toPlain(2) + QStringLiteral("€"), this);
        e->setObjectName(name);
        e->setEnabled(false);
        e->setAlignment(Qt::AlignRight);
        QFont f = e->font();
        f.setBold(true);
        e->setFont(f);
        e->setMaximumWidth(120);
        bottom->addWidget(new QLabel(caption, this));
        bottom->addWidget(e);
    };
    amount(QStringLiteral("desconto"), QStringLiteral("Desconto"), descontos);
    amount(QStringLiteral("total"), QStringLiteral("Total"), total);
    bottom->addStretch();
    auto* cancelar = new QPushButton(QStringLiteral("&Sair"), this);
    cancelar->setObjectName(QStringLiteral("cancelar"));
    bottom->addWidget(cancelar);
    top->addLayout(bottom);
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
}

Textcompforn::Textcompforn(QWidget* parent)
    : PurchaseListingDialog(QStringLiteral("Textcompforn"), QStringLiteral("Extracto de Compras por Fornecedor"),
                            parent)
{
    addWide(
        help(this, QStringLiteral("Datas de Consulta"), QStringLiteral("Por Favor indique as datas para consulta.")));
    addDate(QStringLiteral("datainicial"), QStringLiteral("Data Inicial"), QStringLiteral("Data inválida"));
    addDate(QStringLiteral("datafinal"), QStringLiteral("Data Final"), QStringLiteral("Data inválida"));
    addWide(help(this, QStringLiteral("Fornecedor"),
                 QStringLiteral("Por Favor indique o(s) fornecedor(s) para consulta.")));
    const QString placeholder = QStringLiteral("<                             NOME DO EMPREGADO                    >");
    const QString unknown = QStringLiteral("Não existe nenhum fornecedor com o código indicado");
    // Used by both code fields. It gives the supplier's nome, or nothing when SupplierNotes finds
    // no supplier for the code; addCode gets the unknown message alongside it.
    auto lookup = [](int code) -> std::optional<QString> {
        if (const std::optional<DocumentSupplier> s = SupplierNotes::supplier(db(), code))
            return s->nome;
        return std::nullopt;
    };
    addCode(QStringLiteral("codigoinicial"), QStringLiteral("Código Inicial"), QStringLiteral("nomeinicial"),
            placeholder, lookup, unknown);
    addCode(QStringLiteral("codigofinal"), QStringLiteral("Código Final"), QStringLiteral("nomefinal"), placeholder,
            lookup, unknown);
    addButtons();
}

void Textcompforn::confirm()
{
    const auto [from, to] = readDates();
    // Both supplier codes are required, after both dates.
    const int c1 = requireCode(QStringLiteral("codigoinicial"), QStringLiteral("Tem de inserir o fornecedor inicial"));
    const int c2 = requireCode(QStringLiteral("codigofinal"), QStringLiteral("Tem de inserir o fornecedor final"));
    const auto s = PurchaseListings::statement(from, to, c1, c2);
    // Reads a label's text by object name, or empty text when no such label exists.
    auto name = [this](const char* label) {
        auto* l = findChild<QLabel*>(QLatin1String(label));
        return l ? l->text() : QString();
    };
    // The report gets the dates as typed and the two names the code fields currently show.
    auto r = PurchaseStatementReport(
        ReportRows::fromQuery(db(), s.sql, s.params), dateField(QStringLiteral("datainicial"))->text(),
        dateField(QStringLiteral("datafinal"))->text(), name("nomeinicial"), name("nomefinal"));
    r->preview();
}
