/*
 * Runs a modal supplier search shared by two dialogs, which differ only in their
 * SupplierSearchDesc texts and in whether an order combo is shown. procurarClick loads the matches
 * of Suppliers::Search into m_found. fill then sorts m_found and rebuilds the grid, so row r
 * always shows m_found[r]. seleccionarClick reads m_found at the current row to set SearchCode,
 * SearchName and SearchOk, then accepts. Changing the order sorts again in memory and keeps the
 * same supplier selected, and a search with exactly one match chooses it at once.
 */
#include "masterdata/forms/procfornecedores.h"

#include "app/dm.h"
#include "app/ui.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

TSupplierSearch::TSupplierSearch(const Db& db, const SupplierSearchDesc& desc, QWidget* parent)
    : TcsEZForm(parent), m_db(db), m_desc(desc)
{
    setWindowTitle(desc.caption);
    resize(520, 440);
    auto* top = new QVBoxLayout(this);
    auto* box = new QGroupBox(QStringLiteral("Dados para a Pesquisa"), this);
    auto* boxLayout = new QVBoxLayout(box);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(desc.patternCaption, box));
    palavra = new QLineEdit(box);
    // The object name comes from the description ("palavra" or "fstr"), so each dialog keeps its
    // own field name.
    palavra->setObjectName(desc.patternName);
    palavra->setMaxLength(50);
    row->addWidget(palavra, 1);
    procurar = new QPushButton(desc.searchCaption, box);
    procurar->setObjectName(QStringLiteral("procurar"));
    procurar->setAutoDefault(false);
    row->addWidget(procurar);
    boxLayout->addLayout(row);
    auto* help = new QLabel(desc.help, box);
    help->setWordWrap(true);
    boxLayout->addWidget(help);
    top->addWidget(box);

    lista = new QTableWidget(0, 2, this);
    lista->setObjectName(QStringLiteral("lista"));
    lista->setHorizontalHeaderLabels({QStringLiteral("Código"), QStringLiteral("Nome")});
    lista->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lista->setSelectionBehavior(QAbstractItemView::SelectRows);
    lista->setSelectionMode(QAbstractItemView::SingleSelection);
    lista->verticalHeader()->hide();
    lista->setColumnWidth(0, 80);
    lista->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    top->addWidget(lista, 1);

    auto* buttons = new QHBoxLayout;
    // Without orderChoice, ordmode stays null and fill always sorts by name.
    if (desc.orderChoice) {
        buttons->addWidget(new QLabel(QStringLiteral("Ordenado por"), this));
        ordmode = new QComboBox(this);
        ordmode->setObjectName(QStringLiteral("ordmode"));
        ordmode->addItems({QStringLiteral("Nome"), QStringLiteral("Código")});
        buttons->addWidget(ordmode);
        connect(ordmode, &QComboBox::activated, this, [this] { ordmodeClick(); });
    }
    buttons->addStretch();
    seleccionar = new QPushButton(QStringLiteral("&Seleccionar"), this);
    seleccionar->setObjectName(QStringLiteral("seleccionar"));
    cancelar = new QPushButton(desc.cancelCaption, this);
    cancelar->setObjectName(QStringLiteral("cancelar"));
    for (QPushButton* b : {seleccionar, cancelar}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    top->addLayout(buttons);

    connect(procurar, &QPushButton::clicked, this, [this] { Ui::guarded([this] { procurarClick(); }); });
    connect(seleccionar, &QPushButton::clicked, this, [this] { Ui::guarded([this] { seleccionarClick(); }); });
    connect(lista, &QTableWidget::cellDoubleClicked, this, [this] { Ui::guarded([this] { seleccionarClick(); }); });
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    // Trims the pattern when the field is left, so the text shown is the text searched.
    connect(palavra, &QLineEdit::editingFinished, this, [this] { palavra->setText(palavra->text().trimmed()); });
    // Enter searches in the pattern and chooses in the grid.
    OnKeyDown = [this](int& key, Qt::KeyboardModifiers) {
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return;
        QWidget* f = focusWidget();
        if (f == palavra) {
            key = 0;
            Ui::guarded([this] { procurarClick(); });
        } else if (f == lista) {
            key = 0;
            Ui::guarded([this] { seleccionarClick(); });
        }
    };
    EZSetup();
}

void TSupplierSearch::procurarClick()
{
    // Trimmed here too, whatever started the search, so a pattern made only of spaces is refused
    // as empty.
    palavra->setText(palavra->text().trimmed());
    if (palavra->text().isEmpty()) {
        Ui::error(QStringLiteral("Por favor introduza o padrão a procurar!"));
        return;
    }
    m_found = Suppliers::Search(m_db, palavra->text());
    // -1 asks fill for no particular supplier, so the first row ends up selected.
    fill(-1);
    // Exactly one match is chosen without waiting for the user; with none, the grid is left empty.
    if (m_found.size() == 1)
        seleccionarClick();
}

void TSupplierSearch::fill(int selectCode)
{
    // Combo index 1 is "Código". When there is no combo, the sort is by name.
    const bool byCode = ordmode && ordmode->currentIndex() == 1;
    // A stable sort, so matches with equal keys keep the order in which Suppliers::Search returned
    // them. Names are compared using the locale's rules.
    std::stable_sort(m_found.begin(), m_found.end(), [byCode](const Suppliers::Found& a, const Suppliers::Found& b) {
        return byCode ? a.codigo < b.codigo : QString::localeAwareCompare(a.nome, b.nome) < 0;
    });
    lista->setRowCount(int(m_found.size()));
    // Row 0 is selected unless some row holds selectCode; an empty grid gets no selection.
    int select = m_found.isEmpty() ? -1 : 0;
    for (int r = 0; r < m_found.size(); ++r) {
        lista->setItem(r, 0, new QTableWidgetItem(QString::number(m_found[r].codigo)));
        lista->setItem(r, 1, new QTableWidgetItem(m_found[r].nome));
        if (m_found[r].codigo == selectCode)
            select = r;
    }
    if (select >= 0)
        lista->selectRow(select);
}

void TSupplierSearch::ordmodeClick()
{
    // The current row's code is read before fill sorts again, because sorting moves the rows.
    // Example: A (code 5) and B (code 2) in name order put B on row 1; sorted by code, B moves to
    // row 0 and stays selected.
    const int r = lista->currentRow();
    fill(r >= 0 && r < m_found.size() ? m_found[r].codigo : -1);
}

void TSupplierSearch::seleccionarClick()
{
    const int r = lista->currentRow();
    // An empty list or no current row shows the dialog's emptyChoice message and leaves the dialog
    // open with SearchOk false.
    if (m_found.isEmpty() || r < 0 || r >= m_found.size()) {
        Ui::error(m_desc.emptyChoice);
        return;
    }
    SearchCode = m_found[r].codigo;
    SearchName = m_found[r].nome;
    SearchOk = true;
    accept();
}

// With no order combo, results are always shown in name order.
Tprocfornecedores::Tprocfornecedores(QWidget* parent)
    : TSupplierSearch(Db(Tdm::MainConnection),
                      {QStringLiteral("Pesquisa de Fornecedores"), QStringLiteral("Palavra"), QStringLiteral("palavra"),
                       QStringLiteral("A pesquisa de fornecedores por ser efectuada pelo Código, Nome, Morada, \n"
                                      "Localidade, Telefone ou Contribuinte."),
                       QStringLiteral("&Procurar"), QStringLiteral("&Cancelar"),
                       QStringLiteral("Por favor seleccione um cliente da lista."), false},
                      parent)
{
    setObjectName(QStringLiteral("Tprocfornecedores"));
}

// This one has the order combo, and its pattern field is named "fstr".
Tsrxforn::Tsrxforn(QWidget* parent)
    : TSupplierSearch(Db(Tdm::MainConnection),
                      {QStringLiteral("Procurar Fornecedores"), QStringLiteral("Padrão de busca"),
                       QStringLiteral("fstr"),
                       QStringLiteral("A pesquisa de fornecedores pode ser efectuada pelo Código e Nome."),
                       QStringLiteral("Procurar"), QStringLiteral("Cancelar"),
                       QStringLiteral("Por favor seleccione um fornecedor da lista."), true},
                      parent)
{
    setObjectName(QStringLiteral("Tsrxforn"));
}
