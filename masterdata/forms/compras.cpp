#include "masterdata/forms/compras.h"

#include "app/controls/exbar.h"
#include "app/controls/listingfields.h"
#include "app/dates.h"
#include "app/dm.h"
#include "app/globals.h"
#include "app/ui.h"
#include "app/worktables.h"
#include "masterdata/forms/editcf.h"
#include "masterdata/forms/procfornecedores.h"
#include "masterdata/forms/rptcompras.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TCompras::TCompras(QWidget* parent) : TcsEZForm(parent), m_db(Tdm::MainConnection)
{
    setObjectName(QStringLiteral("TCompras"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Compras a fornecedores"));
    resize(820, 540);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    bar = new TExBar(this);
    bar->setObjectName(QStringLiteral("bar"));
    outer->addWidget(bar);

    auto* right = new QVBoxLayout;
    right->setContentsMargins(10, 10, 10, 10);
    auto* heading = new QLabel(QStringLiteral("Compras a Fornecedores"), this);
    QFont f = heading->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.4);
    heading->setFont(f);
    right->addWidget(heading);

    auto* box = new QGroupBox(QStringLiteral("Dados da Compra a Fornecedor"), this);
    auto* g = new QGridLayout(box);
    clnome = new QComboBox(box);
    clnome->setObjectName(QStringLiteral("clnome"));
    clnome->setMinimumWidth(260);
    getcli = new QPushButton(QStringLiteral("Procurar"), box);
    getcli->setObjectName(QStringLiteral("getcli"));
    datainicio = new ListingDateField(QStringLiteral("datainicio"), QStringLiteral("Data incorrecta!"), box);
    datafim = new ListingDateField(QStringLiteral("datafim"), QStringLiteral("Data incorrecta!"), box);
    for (ListingDateField* d : {datainicio, datafim})
        d->setMaximumWidth(100);
    btlist = new QPushButton(QStringLiteral("Listar"), box);
    btlist->setObjectName(QStringLiteral("btlist"));
    for (QPushButton* b : {getcli, btlist})
        b->setAutoDefault(false);
    g->addWidget(new QLabel(QStringLiteral("Fornecedor"), box), 0, 0);
    g->addWidget(clnome, 0, 1, 1, 3);
    g->addWidget(getcli, 0, 4);
    g->addWidget(new QLabel(QStringLiteral("Desde"), box), 1, 0);
    g->addWidget(datainicio, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("Até"), box), 1, 2);
    g->addWidget(datafim, 1, 3);
    g->addWidget(btlist, 1, 4);
    g->setColumnStretch(3, 1);
    right->addWidget(box);

    DBGrid1 = new QTableWidget(0, 4, this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setHorizontalHeaderLabels(
        {QStringLiteral("Número"), QStringLiteral("Fornecedor"), QStringLiteral("Data"), QStringLiteral("Valor")});
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->verticalHeader()->hide();
    DBGrid1->setColumnWidth(0, 70);
    DBGrid1->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    DBGrid1->setColumnWidth(2, 90);
    DBGrid1->setColumnWidth(3, 110);
    right->addWidget(DBGrid1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btsair = new QPushButton(QStringLiteral("Sair"), this);
    btsair->setObjectName(QStringLiteral("btsair"));
    btsair->setAutoDefault(false);
    buttons->addWidget(btsair);
    right->addLayout(buttons);
    outer->addLayout(right, 1);

    buildBar();
    connect(bar, &TExBar::MenuItemClick, this, [this](int id) { Ui::guarded([this, id] { ItemClick(id); }); });
    connect(btsair, &QPushButton::clicked, this, &QDialog::reject);
    connect(btlist, &QPushButton::clicked, this, [this] { Ui::guarded([this] { btlistClick(); }); });
    connect(getcli, &QPushButton::clicked, this, [this] { Ui::guarded([this] { getcliClick(); }); });
    connect(clnome, &QComboBox::activated, this, [this] { Ui::guarded([this] { btlistClick(); }); });
    for (ListingDateField* d : {datainicio, datafim})
        connect(d, &QLineEdit::textEdited, this, [this] { btlist->setEnabled(true); });
    connect(DBGrid1, &QTableWidget::cellDoubleClicked, this, [this] { Ui::guarded([this] { btaltClick(); }); });
    OnKeyDown = [this](int& key, Qt::KeyboardModifiers) {
        const int id = key == Qt::Key_Return || key == Qt::Key_Enter ? 1
                       : key == Qt::Key_Insert                      ? 0
                       : key == Qt::Key_Delete                      ? 2
                                                                    : -1;
        // Enter in a date field moves on and Delete edits it; in the grid they modify and cancel.
        if (id < 0 || (id != 0 && QApplication::focusWidget() != DBGrid1))
            return;
        key = 0;
        Ui::guarded([this, id] { ItemClick(id); });
    };
    EZSetup();
}

void TCompras::buildBar()
{
    bar->BeginUpdate();
    bar->SetColorBitmap(ExBarBlueSkin());
    bar->SetGroupIcons(ExBarIcons32());
    bar->SetItemIcons(ExBarIcons16());
    TExGroup* main = bar->AddGroup(QStringLiteral("Opções Principais"), true);
    main->SetImageIndex(0);
    main->SetFontName(font().family());
    // Icons as the other lists of this program use them: add, modify, remove.
    main->AddItem(QStringLiteral("Criar Nova Compra [INS]"), QStringLiteral("Criação de Novas Compras a Fornecedores"),
                  13, 0);
    main->AddItem(QStringLiteral("Modificar Documento [ENTER]"), QStringLiteral("Modificar o Documento Seleccionado"),
                  14, 1);
    main->AddItem(QStringLiteral("Remover Documento [DEL]"), QStringLiteral("Remover o Documento Seleccionado"), 15, 2);
    TExGroup* other = bar->AddGroup(QStringLiteral("Outras Opções"), true);
    other->SetImageIndex(0);
    other->SetFontName(font().family());
    other->AddItem(QStringLiteral("Visualizar o Documento"), QStringLiteral("Visualizar a Compra Seleccionada"), 2, 4);
    other->AddItem(QStringLiteral("Imprimir Lista"), QStringLiteral("Imprimir lista de Compras Visivel"), 10, 5);
    TExGroup* leave = bar->AddGroup(QStringLiteral("Outras Opções"), false);
    leave->AddItem(QStringLiteral("Sair"), QStringLiteral("Sair deste ecran"), 9, 3);
    bar->EndUpdate();
    bar->StartAnimation();
}

void TCompras::showEvent(QShowEvent* e)
{
    TcsEZForm::showEvent(e);
    if (m_opened)
        return;
    m_opened = true;
    Ui::guarded([this] {
        const SupplierList s = SuppliersByName(m_db);
        clnome->addItem(QStringLiteral("Todos"));
        clnome->addItems(s.names);
        m_clnum = {0};
        for (const QString& c : s.codes)
            m_clnum << c.toInt();
        clnome->setCurrentIndex(0);
        datainicio->setDate(QDate(2000, 1, 1));
        datafim->setDate(run().WorkDate);
        btlistClick();
    });
    DBGrid1->setFocus();
}

int TCompras::currentNumber() const
{
    const int row = DBGrid1->currentRow();
    return row >= 0 && row < m_rows.size() ? m_rows[row].numero : 0;
}

void TCompras::ItemClick(int id)
{
    switch (id) {
    case 0: btNewClick(); break;
    case 1: btaltClick(); break;
    case 2: btdelClick(); break;
    case 3: reject(); break;
    case 4: btpreviewClick(); break;
    case 5: imprimir(); break;
    default: break;
    }
}

void TCompras::btlistClick()
{
    if (datainicio->text().trimmed().isEmpty())
        datainicio->setDate(QDate(2000, 1, 1));
    if (datafim->text().trimmed().isEmpty())
        datafim->setDate(run().WorkDate);
    if (!datainicio->validate() || !datafim->validate())
        return;
    if (datainicio->date() > datafim->date()) {
        Ui::error(QStringLiteral("A data final não pode ser inferior à data inicial!"));
        datafim->setFocus();
        return;
    }
    reload(currentNumber());
    btlist->setEnabled(false);
}

void TCompras::reload(int selectNumber, int fallbackRow)
{
    const int supplier = m_clnum.value(clnome->currentIndex());
    m_rows = Purchases::list(m_db, supplier, datainicio->date(), datafim->date());
    DBGrid1->setRowCount(int(m_rows.size()));
    int select = -1;
    for (int r = 0; r < m_rows.size(); ++r) {
        const Purchases::ListRow& row = m_rows[r];
        const QString texts[] = {QString::number(row.numero), row.nome, ShortDate(row.data), row.total.formatEuro()};
        for (int c = 0; c < 4; ++c) {
            auto* item = new QTableWidgetItem(texts[c]);
            item->setTextAlignment(c == 2   ? Qt::AlignCenter
                                   : c == 1 ? Qt::AlignLeft | Qt::AlignVCenter
                                            : Qt::AlignRight | Qt::AlignVCenter);
            DBGrid1->setItem(r, c, item);
        }
        if (row.numero == selectNumber)
            select = r;
    }
    if (select < 0 && !m_rows.isEmpty())
        select = fallbackRow >= 0 ? qMin(fallbackRow, int(m_rows.size()) - 1) : int(m_rows.size()) - 1;
    if (select >= 0)
        DBGrid1->setCurrentCell(select, 0);
}

void TCompras::getcliClick()
{
    Tprocfornecedores search(this);
    search.exec();
    if (!search.SearchOk)
        return;
    // The first entry of that name: two suppliers of one name give the first in name order.
    const int i = clnome->findText(search.SearchName, Qt::MatchExactly);
    if (i > 0) {
        clnome->setCurrentIndex(i);
        btlistClick();
    }
}

void TCompras::runEditor(const Purchase& p)
{
    TeditCF editor(m_db, p, this);
    if (EditorHook)
        EditorHook(editor);
    else
        editor.exec();
    if (editor.DocumentSaved)
        reload(editor.CurrentDocNumber);
}

void TCompras::btNewClick()
{
    Purchase p;
    p.data = run().WorkDate;
    runEditor(p);
}

void TCompras::btaltClick()
{
    if (m_rows.isEmpty()) {
        Ui::error(QStringLiteral("Por favor seleccione o documento que deseja editar!"));
        return;
    }
    const std::optional<Purchase> p = Purchases::load(m_db, currentNumber());
    if (!p) {
        reload(-1);
        return;
    }
    runEditor(*p);
}

void TCompras::btpreviewClick()
{
    if (m_rows.isEmpty()) {
        Ui::error(QStringLiteral("Por favor seleccione o Documento que deseja visualizar!"));
        return;
    }
    if (const std::optional<Purchase> p = Purchases::load(m_db, currentNumber()))
        PreviewPurchase(m_db, *p);
}

void TCompras::btdelClick()
{
    if (m_rows.isEmpty()) {
        Ui::error(QStringLiteral("Por favor seleccione o documento que deseja anular!"));
        return;
    }
    if (!Ui::confirmOk(QStringLiteral("Esta operação é irreversivel! Deseja anular este documento?")))
        return;
    const int row = DBGrid1->currentRow();
    Purchases::cancel(m_db, currentNumber(), run().WorkDate, run().CurrentUserId);
    // The row that took the cancelled one's place, or the new last row.
    reload(-1, row);
}

void TCompras::imprimir()
{
    ReportRows rows({QStringLiteral("numero"), QStringLiteral("nome"), QStringLiteral("data"), QStringLiteral("total")});
    for (const Purchases::ListRow& r : m_rows)
        rows.addRow({r.numero, r.nome, r.data, QVariant::fromValue(r.total)});
    PurchaseListReport(std::move(rows), datainicio->text(), datafim->text(), clnome->currentText())->preview();
}
