#include "masterdata/forms/suppliernotelist.h"

#include "app/clock.h"
#include "app/controls/exbar.h"
#include "app/dates.h"
#include "app/dm.h"
#include "app/globals.h"
#include "app/text.h"
#include "app/ui.h"
#include "masterdata/forms/editgd.h"
#include "masterdata/forms/editgf.h"
#include "masterdata/forms/edithooks.h"
#include "masterdata/forms/procfornecedores.h"
#include "masterdata/rptgf.h"
#include "masterdata/rptguiasforn.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlRecord>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

bool isDelivery(SupplierNoteKind k)
{
    return k == SupplierNoteKind::Delivery;
}

QLineEdit* dateEdit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setMaxLength(10);
    e->setFixedWidth(100);
    SetKeyFilter(e, FilterDateKey);
    SetLeaveCheck(e, [](const QString& t) {
        const std::optional<QString> s = NormalisedDate(t);
        if (!s)
            Ui::error(QStringLiteral("Data incorrecta!"));
        return s;
    });
    return e;
}

QDate firstOfMonth()
{
    const QDate today = Clock::today();
    return QDate(today.year(), today.month(), 1);
}

QDate workDate()
{
    return run().WorkDate.isValid() ? run().WorkDate : Clock::today();
}

} // namespace

TSupplierNoteList::TSupplierNoteList(SupplierNoteKind kind, QWidget* parent)
    : TcsEZForm(parent), m_db(Tdm::MainConnection), m_kind(kind)
{
    const bool delivery = isDelivery(kind);
    setObjectName(delivery ? QStringLiteral("TGuiasForn") : QStringLiteral("Tguiasdev"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(delivery ? QStringLiteral("Guias de fornecedores") : QStringLiteral("Devolução de Edições"));
    resize(900, 580);

    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    bar = new TExBar(this);
    bar->setObjectName(QStringLiteral("bar"));
    outer->addWidget(bar);
    auto* right = new QVBoxLayout;
    right->setContentsMargins(10, 10, 10, 10);
    auto* heading =
        new QLabel(delivery ? QStringLiteral("Guias de Fornecedores") : QStringLiteral("Devolução de Edições"), this);
    QFont f = heading->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.4);
    heading->setFont(f);
    right->addWidget(heading);

    auto* filter = new QGroupBox(QStringLiteral("Dados do Fornecedor"), this);
    auto* g = new QGridLayout(filter);
    fnome = new QComboBox(filter);
    fnome->setObjectName(QStringLiteral("fnome"));
    fnome->setMinimumWidth(300);
    getcli = new QPushButton(QStringLiteral("Procurar"), filter);
    getcli->setObjectName(QStringLiteral("getcli"));
    datainicio = dateEdit(filter, "datainicio");
    datafim = dateEdit(filter, "datafim");
    btlist = new QPushButton(QStringLiteral("Listar"), filter);
    btlist->setObjectName(QStringLiteral("btlist"));
    for (QPushButton* b : {getcli, btlist})
        b->setAutoDefault(false);
    g->addWidget(new QLabel(QStringLiteral("Fornecedor"), filter), 0, 0);
    g->addWidget(fnome, 0, 1, 1, 3);
    g->addWidget(getcli, 0, 4);
    g->addWidget(new QLabel(QStringLiteral("Desde"), filter), 1, 0);
    g->addWidget(datainicio, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("Até"), filter), 1, 2);
    g->addWidget(datafim, 1, 3, Qt::AlignLeft);
    g->addWidget(btlist, 1, 4);
    g->setColumnStretch(3, 1);
    right->addWidget(filter);

    QStringList columns = {QStringLiteral("Número"), QStringLiteral("Ref. Forn"), QStringLiteral("Fornecedor"),
                           QStringLiteral("Data")};
    if (!delivery)
        columns << QStringLiteral("Sem");
    lista = new QTableWidget(0, int(columns.size()), this);
    lista->setObjectName(QStringLiteral("lista"));
    lista->setHorizontalHeaderLabels(columns);
    lista->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lista->setSelectionBehavior(QAbstractItemView::SelectRows);
    lista->setSelectionMode(QAbstractItemView::SingleSelection);
    lista->verticalHeader()->hide();
    lista->setColumnWidth(0, 80);
    lista->setColumnWidth(1, 120);
    lista->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    lista->setColumnWidth(3, 100);
    if (!delivery)
        lista->setColumnWidth(4, 50);
    right->addWidget(lista, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btsair = new QPushButton(QStringLiteral("Sair"), this);
    btsair->setObjectName(QStringLiteral("btsair"));
    btsair->setAutoDefault(false);
    buttons->addWidget(btsair);
    right->addLayout(buttons);
    outer->addLayout(right, 1);

    bar->BeginUpdate();
    bar->SetColorBitmap(ExBarBlueSkin());
    bar->SetGroupIcons(ExBarIcons32());
    bar->SetItemIcons(ExBarIcons16());
    TExGroup* principal = bar->AddGroup(QStringLiteral("Opções Principais"), true);
    principal->SetImageIndex(0);
    principal->SetFontName(font().family());
    principal->AddItem(delivery ? QStringLiteral("Criar Nova Guia [INS]")
                                : QStringLiteral("Criar Nova Devolução [INS]"),
                       delivery ? QStringLiteral("Criação de Novas Guias de Fornecedores")
                                : QStringLiteral("Criação de Nova Guia de Devolução"),
                       13, 0);
    principal->AddItem(QStringLiteral("Modificar Documento [ENTER]"),
                       QStringLiteral("Modificar o Documento Seleccionado"), 14, 1);
    principal->AddItem(QStringLiteral("Remover Documento [DEL]"), QStringLiteral("Remover o Documento Seleccionado"),
                       15, 2);
    TExGroup* other = bar->AddGroup(QStringLiteral("Outras Opções"), true);
    other->SetImageIndex(0);
    other->SetFontName(font().family());
    other->AddItem(QStringLiteral("Visualizar o Documento"),
                   delivery ? QStringLiteral("Visualizar a Guia Seleccionada")
                            : QStringLiteral("Visualizar o Documento Seleccionada"),
                   2, 4);
    other->AddItem(QStringLiteral("Imprimir Lista"),
                   delivery ? QStringLiteral("Imprimir lista de Guias Visivel")
                            : QStringLiteral("Imprimir lista de Devoluções Visivel"),
                   10, 5);
    TExGroup* leave = bar->AddGroup(QStringLiteral("Outras Opções"), false);
    leave->AddItem(QStringLiteral("Sair"), QStringLiteral("Sair deste ecran"), 9, 3);
    bar->EndUpdate();
    bar->StartAnimation();

    connect(bar, &TExBar::MenuItemClick, this, [this](int id) { Ui::guarded([this, id] { ItemClick(id); }); });
    connect(btsair, &QPushButton::clicked, this, &QDialog::reject);
    connect(btlist, &QPushButton::clicked, this, [this] { Ui::guarded([this] { btlistClick(); }); });
    connect(getcli, &QPushButton::clicked, this, [this] { Ui::guarded([this] { getcliClick(); }); });
    connect(fnome, &QComboBox::activated, this, [this] { Ui::guarded([this] { btlistClick(); }); });
    connect(lista, &QTableWidget::cellDoubleClicked, this, [this] { Ui::guarded([this] { btaltClick(); }); });
    for (QLineEdit* e : {datainicio, datafim})
        connect(e, &QLineEdit::textChanged, btlist, [this] { btlist->setEnabled(true); });

    OnKeyDown = [this](int& key, Qt::KeyboardModifiers mods) {
        if (mods & (Qt::ControlModifier | Qt::AltModifier))
            return;
        std::function<void()> action;
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && lista->hasFocus())
            action = [this] { btaltClick(); };
        else if (key == Qt::Key_Insert)
            action = [this] { btNewClick(); };
        else if (key == Qt::Key_Delete)
            action = [this] { btdelClick(); };
        if (action) {
            key = 0;
            Ui::guarded(action);
        }
    };

    fnome->addItem(QStringLiteral("Todos"));
    m_codes << 0;
    Ui::guarded([this] {
        for (const QSqlRecord& r :
             m_db.rows(QStringLiteral("SELECT codigo, nome FROM fornecedores ORDER BY nome, codigo"))) {
            fnome->addItem(r.value(1).toString());
            m_codes << r.value(0).toInt();
        }
    });
    datainicio->setText(ShortDate(firstOfMonth()));
    datafim->setText(ShortDate(workDate()));
    EZSetup();
}

void TSupplierNoteList::showEvent(QShowEvent* e)
{
    TcsEZForm::showEvent(e);
    if (!m_opened) {
        m_opened = true;
        Ui::guarded([this] { btlistClick(); });
        lista->setFocus();
    }
}

void TSupplierNoteList::ItemClick(int id)
{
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
        imprimirClick();
        break;
    default:
        break;
    }
}

int TSupplierNoteList::currentNumber() const
{
    const int r = lista->currentRow();
    return r >= 0 && r < m_notes.size() ? m_notes[r].numero : 0;
}

bool TSupplierNoteList::datesOk(QDate& from, QDate& to)
{
    if (datainicio->text().trimmed().isEmpty())
        datainicio->setText(ShortDate(firstOfMonth()));
    if (datafim->text().trimmed().isEmpty())
        datafim->setText(ShortDate(workDate()));
    const std::optional<QDate> a = ParseShortDate(datainicio->text());
    const std::optional<QDate> b = ParseShortDate(datafim->text());
    if (!a || !b) {
        Ui::error(QStringLiteral("Data incorrecta!"));
        (a ? datafim : datainicio)->setFocus();
        return false;
    }
    if (*a > *b) {
        Ui::error(QStringLiteral("A data final não pode ser inferior à data inicial!"));
        datafim->setFocus();
        return false;
    }
    from = *a;
    to = *b;
    return true;
}

void TSupplierNoteList::reopen(int numero, int fallbackRow)
{
    QDate from, to;
    if (!datesOk(from, to))
        return;
    const int i = fnome->currentIndex();
    m_notes = SupplierNotes::list(m_db, m_kind, i > 0 && i < m_codes.size() ? m_codes[i] : 0, from, to);
    lista->setRowCount(int(m_notes.size()));
    int select = -1;
    for (int r = 0; r < m_notes.size(); ++r) {
        const SupplierNoteHeader& h = m_notes[r];
        QStringList cells = {QString::number(h.numero), h.numforn, h.nomeforn, ShortDate(h.data)};
        if (!isDelivery(m_kind))
            cells << QString::number(h.semana);
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            if (c == 3)
                item->setTextAlignment(Qt::AlignCenter);
            else if (c == 0 || c == 4)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            lista->setItem(r, c, item);
        }
        if (h.numero == numero)
            select = r;
    }
    if (select < 0 && !m_notes.isEmpty())
        select = fallbackRow >= 0 ? qMin(fallbackRow, int(m_notes.size()) - 1) : int(m_notes.size()) - 1;
    if (select >= 0) {
        lista->selectRow(select);
        lista->setCurrentCell(select, 0);
    }
    btlist->setEnabled(false);
}

void TSupplierNoteList::btlistClick()
{
    reopen(currentNumber());
}

void TSupplierNoteList::getcliClick()
{
    Tprocfornecedores search(this);
    search.exec();
    if (!search.SearchOk)
        return;
    const int at = fnome->findText(search.SearchName, Qt::MatchExactly);
    if (at <= 0)
        return;
    fnome->setCurrentIndex(at);
    btlistClick();
}

void TSupplierNoteList::afterEdit(int numero)
{
    if (numero > 0)
        reopen(numero);
}

void TSupplierNoteList::btNewClick()
{
    if (isDelivery(m_kind)) {
        TeditGF editor(this);
        editor.exec();
        afterEdit(editor.DocumentSaved ? editor.CurrentCode : 0);
    } else {
        TeditGD editor(this);
        editor.exec();
        afterEdit(editor.DocumentSaved ? editor.CurrentCode : 0);
    }
}

void TSupplierNoteList::btaltClick()
{
    if (m_notes.isEmpty()) {
        Ui::error(QStringLiteral("Por favor seleccione o documento que deseja editar!"));
        return;
    }
    const int numero = currentNumber();
    if (isDelivery(m_kind)) {
        const DeliveryNote note = DeliveryNotes::load(m_db, numero);
        TeditGF editor(this, &note);
        editor.exec();
        afterEdit(editor.DocumentSaved ? editor.CurrentCode : 0);
    } else {
        const ReturnNote note = ReturnNotes::load(m_db, numero);
        TeditGD editor(this, &note);
        editor.exec();
        afterEdit(editor.DocumentSaved ? editor.CurrentCode : 0);
    }
}

void TSupplierNoteList::btpreviewClick()
{
    if (m_notes.isEmpty()) {
        Ui::error(QStringLiteral("Por favor seleccione o documento que deseja editar!"));
        return;
    }
    if (isDelivery(m_kind)) {
        TrptGF report(DeliveryNotes::load(m_db, currentNumber()));
        report.preview();
    } else {
        TrptGD report(ReturnNotes::load(m_db, currentNumber()));
        report.preview();
    }
}

void TSupplierNoteList::btdelClick()
{
    if (m_notes.isEmpty() || lista->currentRow() < 0)
        return;
    if (!Ui::confirmOk(isDelivery(m_kind) ? QStringLiteral("Deseja apagar esta guia?")
                                          : QStringLiteral("Deseja apagar esta devolução?")))
        return;
    const int row = lista->currentRow();
    SupplierNotes::remove(m_db, m_kind, currentNumber());
    reopen(-1, row);
}

void TSupplierNoteList::imprimirClick()
{
    const SupplierNoteListing listing{datainicio->text(), datafim->text(), fnome->currentText(), m_notes};
    if (isDelivery(m_kind)) {
        Trptguiasforn report(listing);
        report.preview();
    } else {
        Trptguiasdev report(listing);
        report.preview();
    }
}
