/*
 * Two product search dialogs whose results are stored per session. ProductSearch::fill writes a
 * search's matches under run().SessionId, and resultsQuery reads them back in a given order.
 * FillSearchGrid puts those rows in a grid where every cell carries its row's product code in
 * Qt::UserRole. Tprocprodutos searches by word, over every product or only those sold by editions,
 * and answers with currentCode. Tsrxprod searches ignoring accents, lets the user change the
 * order, and answers with searchOk and searchCode. Both clear their session's results when
 * destroyed, Tsrxprod also when opened. Enter, a double-click or Seleccionar chooses the current
 * row.
 */
#include "masterdata/forms/procprodutos.h"

#include "app/dbrow.h"
#include "app/dm.h"
#include "app/globals.h"
#include "app/ui.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlRecord>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// A read-only grid with whole-row single selection. Its object name is always "lista", whichever
// dialog it is in.
QTableWidget* searchGrid(QWidget* parent, const QStringList& headers)
{
    auto* g = new QTableWidget(0, int(headers.size()), parent);
    g->setObjectName(QStringLiteral("lista"));
    g->setHorizontalHeaderLabels(headers);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->verticalHeader()->hide();
    g->horizontalHeader()->setStretchLastSection(true);
    return g;
}

// Gives the code of the current row, or of row 0 when no row is current, and 0 for an empty grid.
// It reads Qt::UserRole from column 0, which FillSearchGrid sets on every cell.
int selectedCode(QTableWidget* g)
{
    const int row = g->currentRow() >= 0 ? g->currentRow() : 0;
    return g->rowCount() > 0 ? g->item(row, 0)->data(Qt::UserRole).toInt() : 0;
}

// Enter in the searchGrid chooses its row.
class EnterChooses : public QObject
{
public:
    // The grid is the filter's parent, so the filter is destroyed together with the grid it
    // watches.
    EnterChooses(QTableWidget* g, std::function<void()> fn) : QObject(g), m_fn(std::move(fn))
    {
        g->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress) {
            const int k = static_cast<QKeyEvent*>(e)->key();
            if (k == Qt::Key_Return || k == Qt::Key_Enter) {
                m_fn();
                // Returning true stops the key here, so the grid itself never handles Enter.
                return true;
            }
        }
        return false;
    }

private:
    std::function<void()> m_fn;
};

} // namespace

int FillSearchGrid(QTableWidget* g, const QList<QSqlRecord>& rows, const QStringList& columns)
{
    g->setRowCount(int(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        // The code is read once per row and stored on every cell of that row, so any cell gives
        // the row's code.
        const DbRow r(rows[i]);
        const QVariant code = r.value(QStringLiteral("codigo"));
        for (int c = 0; c < columns.size(); ++c) {
            auto* item = new QTableWidgetItem(r.toString(columns[c]));
            item->setData(Qt::UserRole, code);
            g->setItem(i, c, item);
        }
    }
    // Row 0 is selected whenever there are results, so selectedCode and Enter have a row to act on
    // straight away.
    if (!rows.isEmpty())
        g->selectRow(0);
    return int(rows.size());
}

Tprocprodutos::Tprocprodutos(QWidget* parent, bool editionsOnly)
    : QDialog(parent), m_db(Tdm::MainConnection), m_editions(editionsOnly), m_palavra(new QLineEdit(this)),
      m_lista(searchGrid(this, {QStringLiteral("Código"), QStringLiteral("Descrição")})),
      m_seleccionar(
          new QPushButton(editionsOnly ? QStringLiteral("&Seleccionar") : QStringLiteral("Seleccionar"), this))
{
    // The two modes differ in object name as well as in captions.
    setObjectName(editionsOnly ? QStringLiteral("procprodutosedicoes") : QStringLiteral("procprodutos"));
    setWindowTitle(QStringLiteral("Pesquisa de Produtos"));
    m_palavra->setObjectName(QStringLiteral("palavra"));
    m_seleccionar->setObjectName(QStringLiteral("seleccionar"));
    // Disabled until a search returns at least one row; search() switches it on and off after
    // every search.
    m_seleccionar->setEnabled(false);
    m_lista->setColumnWidth(0, 90);
    auto* procurar = new QPushButton(QStringLiteral("&Procurar"), this);
    procurar->setObjectName(QStringLiteral("procurar"));
    auto* sair = new QPushButton(editionsOnly ? QStringLiteral("&Cancelar") : QStringLiteral("Sair"), this);
    sair->setObjectName(QStringLiteral("sair"));
    connect(procurar, &QPushButton::clicked, this, [this] { Ui::guarded([this] { search(); }); });
    connect(m_palavra, &QLineEdit::returnPressed, this, [this] { Ui::guarded([this] { search(); }); });
    connect(m_palavra, &QLineEdit::editingFinished, this, [this] { m_palavra->setText(m_palavra->text().trimmed()); });
    connect(m_seleccionar, &QPushButton::clicked, this, &Tprocprodutos::select);
    connect(m_lista, &QTableWidget::cellDoubleClicked, this, &Tprocprodutos::select);
    // Owned by the grid through its QObject parent, so it needs no pointer here.
    new EnterChooses(m_lista, [this] { select(); });
    connect(sair, &QPushButton::clicked, this, &QDialog::reject);

    auto* box = new QGroupBox(editionsOnly ? QStringLiteral("Dados para a Produtos") : QStringLiteral("Palavra"), this);
    auto* bh = new QHBoxLayout(box);
    if (editionsOnly)
        bh->addWidget(new QLabel(QStringLiteral("Palavra"), box));
    bh->addWidget(m_palavra);
    bh->addWidget(procurar);
    auto* results = new QGroupBox(QStringLiteral("Resultados da Procura"), this);
    (new QVBoxLayout(results))->addWidget(m_lista);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_seleccionar);
    buttons->addWidget(sair);
    auto* v = new QVBoxLayout(this);
    v->addWidget(box);
    v->addWidget(results);
    v->addLayout(buttons);
    resize(560, 460);
}

Tprocprodutos::~Tprocprodutos()
{
    try {
        // Removes this session's stored results. A DbError is swallowed so that destroying the
        // dialog never throws.
        ProductSearch::clear(m_db, run().SessionId);
    } catch (const DbError&) {
        // the results are emptied again by the next search
    }
}

void Tprocprodutos::search()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Restores the cursor when the function returns or throws, so a failed fill or query never
    // leaves the wait cursor on.
    struct Restore
    {
        ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    m_palavra->setText(m_palavra->text().trimmed());
    // The editions mode uses its own kind of search, so only products sold by editions are stored.
    ProductSearch::fill(m_db, run().SessionId, m_editions ? ProductSearchKind::WordEditions : ProductSearchKind::Word,
                        m_palavra->text());
    // Results are read back ordered by code and shown as code and description. Their count decides
    // whether Seleccionar can be used.
    const int n =
        FillSearchGrid(m_lista, m_db.rows(ProductSearch::resultsQuery(QStringLiteral("codigo")), {run().SessionId}),
                       {QStringLiteral("codigo"), QStringLiteral("descricao")});
    m_seleccionar->setEnabled(n > 0);
}

void Tprocprodutos::select()
{
    // With no rows the dialog stays open, and currentCode stays 0.
    if (m_lista->rowCount() == 0)
        return;
    m_currentCode = selectedCode(m_lista);
    accept();
}

Tsrxprod::Tsrxprod(QWidget* parent)
    : QDialog(parent), m_db(Tdm::MainConnection), m_fstr(new QLineEdit(this)), m_ordem(new QComboBox(this)),
      m_lista(searchGrid(this, {QStringLiteral("Designação"), QStringLiteral("Código"), QStringLiteral("Referência"),
                                QStringLiteral("Cód Barras")}))
{
    setObjectName(QStringLiteral("srxprod"));
    setWindowTitle(QStringLiteral("Procurar Produtos"));
    m_fstr->setObjectName(QStringLiteral("fstr"));
    m_fstr->setMaxLength(50);
    m_ordem->setObjectName(QStringLiteral("ordem"));
    m_ordem->addItems({QStringLiteral("Descrição"), QStringLiteral("Código"), QStringLiteral("Referência"),
                       QStringLiteral("Código de Barras")});
    m_lista->setColumnWidth(0, 260);
    auto* procurar = new QPushButton(QStringLiteral("Procurar"), this);
    procurar->setObjectName(QStringLiteral("procurar"));
    auto* seleccionar = new QPushButton(QStringLiteral("&Seleccionar"), this);
    seleccionar->setObjectName(QStringLiteral("seleccionar"));
    auto* cancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    cancelar->setObjectName(QStringLiteral("cancelar"));
    connect(procurar, &QPushButton::clicked, this, [this] { Ui::guarded([this] { find(); }); });
    connect(m_fstr, &QLineEdit::returnPressed, this, [this] { Ui::guarded([this] { find(); }); });
    connect(m_ordem, &QComboBox::activated, this, [this] { Ui::guarded([this] { orderChange(); }); });
    connect(seleccionar, &QPushButton::clicked, this, &Tsrxprod::select);
    connect(m_lista, &QTableWidget::cellDoubleClicked, this, &Tsrxprod::select);
    new EnterChooses(m_lista, [this] { select(); });
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);

    auto* box = new QGroupBox(QStringLiteral("Dados para a Pesquisa"), this);
    auto* g = new QGridLayout(box);
    g->addWidget(new QLabel(QStringLiteral("Padrão de busca"), box), 0, 0);
    g->addWidget(m_fstr, 0, 1);
    g->addWidget(procurar, 0, 2);
    g->addWidget(new QLabel(QStringLiteral("Ordenado por"), box), 1, 0);
    g->addWidget(m_ordem, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(seleccionar);
    buttons->addWidget(cancelar);
    auto* v = new QVBoxLayout(this);
    v->addWidget(box);
    v->addWidget(m_lista);
    v->addLayout(buttons);
    resize(700, 480);
    // Clears anything already stored for this session, so the first reopen cannot show results
    // left by an earlier search.
    Ui::guarded([this] { ProductSearch::clear(m_db, run().SessionId); });
}

Tsrxprod::~Tsrxprod()
{
    try {
        ProductSearch::clear(m_db, run().SessionId);
    } catch (const DbError&) {
        // emptied again by the next search
    }
}

void Tsrxprod::reopen(int keepCode)
{
    // The order follows the combo's items position by position. qBound turns an index of -1, when
    // no item is current, into 0 (descricao).
    static const QString orders[] = {QStringLiteral("descricao"), QStringLiteral("codigo"),
                                     QStringLiteral("referencia"), QStringLiteral("codbarras")};
    const QString order = orders[qBound(0, m_ordem->currentIndex(), 3)];
    FillSearchGrid(m_lista, m_db.rows(ProductSearch::resultsQuery(order), {run().SessionId}),
                   {QStringLiteral("descricao"), QStringLiteral("codigo"), QStringLiteral("referencia"),
                    QStringLiteral("codbarras")});
    // Selects the row holding keepCode. If no row holds it, row 0 stays selected as FillSearchGrid
    // left it.
    for (int i = 0; i < m_lista->rowCount(); ++i)
        if (m_lista->item(i, 0)->data(Qt::UserRole).toInt() == keepCode)
            m_lista->selectRow(i);
}

void Tsrxprod::find()
{
    m_fstr->setText(m_fstr->text().trimmed());
    if (m_fstr->text().isEmpty()) {
        Ui::error(QStringLiteral("Por favor introduza o padrão a procurar!"));
        return;
    }
    ProductSearch::fill(m_db, run().SessionId, ProductSearchKind::IgnoreAccents, m_fstr->text());
    reopen(0);
    // A single match is chosen at once and accepts the dialog.
    if (m_lista->rowCount() == 1)
        select();
}

void Tsrxprod::orderChange()
{
    // Passes the selected product's code so that the same product is still selected after the grid
    // is sorted again.
    reopen(m_lista->rowCount() > 0 ? selectedCode(m_lista) : 0);
}

void Tsrxprod::select()
{
    // Unlike Tprocprodutos, an empty grid gets a message here, and the dialog stays open with
    // searchOk false.
    if (m_lista->rowCount() == 0) {
        Ui::error(QStringLiteral("Por favor seleccione um produto da lista."));
        return;
    }
    m_searchCode = selectedCode(m_lista);
    m_searchOk = true;
    accept();
}
