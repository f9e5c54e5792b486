#include "masterdata/forms/supplierdocumentlist.h"

#include "app/clock.h"
#include "app/controls/exbar.h"
#include "app/controls/listframe.h"
#include "app/dm.h"
#include "app/globals.h"
#include "app/pagedquery.h"
#include "app/ui.h"
#include "app/worktables.h"
#include "masterdata/forms/procfornecedores.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

namespace {

// Auto-default is off so that a focused button does not turn into the dialog's default and take
// the Enter key.
QPushButton* listButton(const QString& caption, const QString& name, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

} // namespace

TSupplierDocumentList::TSupplierDocumentList(const SupplierDocumentListDesc& desc, QWidget* parent)
    : TDocumentListForm(desc.columns, parent), m_db(Tdm::MainConnection), m_defaultFrom(desc.defaultFrom)
{
    setObjectName(desc.name);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(desc.caption);
    resize(desc.size);
    const ListFrame frame = BuildListFrame(this, desc.heading);
    bar = frame.bar;

    auto* filter = new QGroupBox(desc.filterTitle, this);
    auto* g = new QGridLayout(filter);
    m_suppliers = new QComboBox(filter);
    m_suppliers->setObjectName(desc.supplierName);
    m_suppliers->setMinimumWidth(desc.supplierWidth);
    getcli = listButton(QStringLiteral("Procurar"), QStringLiteral("getcli"), filter);
    datainicio = new ListingDateField(QStringLiteral("datainicio"), QStringLiteral("Data incorrecta!"), filter);
    datafim = new ListingDateField(QStringLiteral("datafim"), QStringLiteral("Data incorrecta!"), filter);
    for (ListingDateField* d : {datainicio, datafim})
        d->setFixedWidth(100);
    btlist = listButton(QStringLiteral("Listar"), QStringLiteral("btlist"), filter);
    g->addWidget(new QLabel(QStringLiteral("Fornecedor"), filter), 0, 0);
    // The drop-down spans columns 1 to 3, so it is as wide as both date fields together, and the
    // search button sits in column 4 above "Listar".
    g->addWidget(m_suppliers, 0, 1, 1, 3);
    g->addWidget(getcli, 0, 4);
    g->addWidget(new QLabel(QStringLiteral("Desde"), filter), 1, 0);
    g->addWidget(datainicio, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("Até"), filter), 1, 2);
    g->addWidget(datafim, 1, 3, Qt::AlignLeft);
    g->addWidget(btlist, 1, 4);
    // Column 3 takes the spare width; "Até" is aligned left in it so the end date stays beside its
    // label.
    g->setColumnStretch(3, 1);
    frame.column->addWidget(filter);

    buildGrid(desc.gridName);
    frame.column->addWidget(m_grid, 1);
    btsair = AddCloseButton(frame, this);

    buildBar(desc);
    connect(bar, &TExBar::MenuItemClick, this, [this](int id) { Ui::guarded([this, id] { ItemClick(id); }); });
    connect(btsair, &QPushButton::clicked, this, &QDialog::reject);
    connect(btlist, &QPushButton::clicked, this, [this] { Ui::guarded([this] { btlistClick(); }); });
    connect(getcli, &QPushButton::clicked, this, [this] { Ui::guarded([this] { getcliClick(); }); });
    // QComboBox::activated fires only on a user's choice, so picking a supplier lists at once,
    // while the index set in code (as in getcliClick) does not fire it.
    connect(m_suppliers, &QComboBox::activated, this, [this] { Ui::guarded([this] { btlistClick(); }); });
    for (ListingDateField* d : {datainicio, datafim})
        connect(d, &QLineEdit::textChanged, btlist, [this] { btlist->setEnabled(true); });
    // Ctrl and Alt combinations pass through. Insert (id 0, new) works anywhere, while Enter (id
    // 1, modify) and Delete (id 2, remove) act only when the grid has focus; Delete typed in a
    // date field keeps its key. Setting key to 0 marks the key as consumed.
    OnKeyDown = [this](int& key, Qt::KeyboardModifiers mods) {
        if (mods & (Qt::ControlModifier | Qt::AltModifier))
            return;
        const int id = key == Qt::Key_Return || key == Qt::Key_Enter ? 1
                       : key == Qt::Key_Insert                       ? 0
                       : key == Qt::Key_Delete                       ? 2
                                                                     : -1;
        // Enter in a date field moves on and Delete edits it; in the grid they modify and remove.
        if (id < 0 || (id != 0 && focusWidget() != m_grid))
            return;
        key = 0;
        Ui::guarded([this, id] { ItemClick(id); });
    };

    m_suppliers->addItem(QStringLiteral("Todos"));
    m_codes << 0;
    Ui::guarded([this] {
        const SupplierList s = SuppliersByName(m_db);
        m_suppliers->addItems(s.names);
        for (const QString& c : s.codes)
            m_codes << c.toInt();
    });
    // Start date defaults to the description's date, end date to the work date or today; datesOk
    // restores these same values when a field is left empty.
    datainicio->setDate(m_defaultFrom);
    datafim->setDate(run().workDateOrToday());
    EZSetup();
}

void TSupplierDocumentList::buildBar(const SupplierDocumentListDesc& desc)
{
    // Groups are added between BeginListBar and EndUpdate. Item ids come from the description and
    // must match the cases of ItemClick.
    BeginListBar(bar);
    const auto group = [this](const QList<SupplierDocumentItem>& items, const QString& title) {
        TExGroup* g = bar->AddGroup(title, true);
        g->SetImageIndex(0);
        g->SetFontName(font().family());
        for (const SupplierDocumentItem& i : items)
            g->AddItem(i.caption, i.hint, i.icon, i.id);
    };
    group(desc.mainItems, QStringLiteral("Opções Principais"));
    group(desc.otherItems, QStringLiteral("Outras Opções"));
    // A third group holds only "Sair" with id 3, which ItemClick turns into reject, so every list
    // of this kind gets it whatever its description says.
    TExGroup* leave = bar->AddGroup(QStringLiteral("Outras Opções"), false);
    leave->AddItem(QStringLiteral("Sair"), QStringLiteral("Sair deste ecran"), 9, 3);
    bar->EndUpdate();
    bar->StartAnimation();
}

void TSupplierDocumentList::showEvent(QShowEvent* e)
{
    // The list is only loaded on the first show; m_opened keeps later show events from querying
    // again and moving the selection.
    TcsEZForm::showEvent(e);
    if (m_opened)
        return;
    m_opened = true;
    Ui::guarded([this] { btlistClick(); });
    // Focus goes to the grid so Enter and Delete act on its rows straight away, as OnKeyDown only
    // handles them there.
    m_grid->setFocus();
}

void TSupplierDocumentList::ItemClick(int id)
{
    // Side-bar items and keys share these ids; any other id is ignored.
    switch (id) {
    case 0:
        btNewClick();
        break;
    case 1:
        btaltClick();
        break;
    case 2:
        btdelClick();
        break;
    case 3:
        reject();
        break;
    case 4:
        btpreviewClick();
        break;
    case 5:
        imprimir();
        break;
    default:
        break;
    }
}

void TSupplierDocumentList::rowActivated()
{
    // Activating a row does the same as "Modificar" (id 1).
    btaltClick();
}

bool TSupplierDocumentList::datesOk()
{
    // Empty fields are refilled with the defaults before validation, so an empty date never fails
    // here.
    if (datainicio->text().trimmed().isEmpty())
        datainicio->setDate(m_defaultFrom);
    if (datafim->text().trimmed().isEmpty())
        datafim->setDate(run().workDateOrToday());
    if (!datainicio->validate() || !datafim->validate())
        return false;
    // Equal dates pass; only a start later than the end is refused, with focus sent to the end
    // date.
    if (datainicio->date() > datafim->date()) {
        Ui::error(QStringLiteral("A data final não pode ser inferior à data inicial!"));
        datafim->setFocus();
        return false;
    }
    return true;
}

void TSupplierDocumentList::btlistClick()
{
    // Keeps the current document selected after the new listing when it is still there.
    relist(currentNumber());
}

void TSupplierDocumentList::relist(int selectNumber, int fallbackRow)
{
    if (!datesOk())
        return;
    // m_codes.value gives 0 for an index out of range, such as -1 with nothing chosen, which lists
    // all suppliers. m_listed is set before loading so a printed list uses these exact bounds.
    m_listed = {m_codes.value(m_suppliers->currentIndex()), datainicio->date(), datafim->date()};
    load(query(m_listed.supplier, m_listed.from, m_listed.to), selectNumber, fallbackRow);
    btlist->setEnabled(false);
}

void TSupplierDocumentList::getcliClick()
{
    // The search dialog is modal; nothing changes unless it reports SearchOk.
    Tprocfornecedores search(this);
    search.exec();
    if (!search.SearchOk)
        return;
    // The first entry of that name: two suppliers of one name give the first in name order.
    const int i = m_suppliers->findText(search.SearchName, Qt::MatchExactly);
    if (i > 0) {
        m_suppliers->setCurrentIndex(i);
        btlistClick();
    }
}
