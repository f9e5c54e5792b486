/*
 * Builds the editor shared by delivery and return notes: a header with internal number, date and
 * supplier, the supplier's own document number and date, a grid of lines, and save / leave
 * buttons. The derived editor owns the lines and is reached through lineCount, lineCells,
 * addLines, modifyLine, removeLine and saveNote; this class only redraws the grid with refreshGrid
 * after each change. save checks the header texts through SupplierNotes::checkHeader, builds a
 * SupplierNoteHeader carrying the loaded number and version, and stores the returned number and
 * version back, so saving again updates the same note. A note passed as `loaded` fills the header;
 * otherwise the number shows "#".
 */
#include "masterdata/forms/suppliernoteeditor.h"

#include "app/clock.h"
#include "app/controls/alignedit.h"
#include "app/controls/datefield.h"
#include "app/dm.h"
#include "app/globals.h"
#include "app/text.h"
#include "app/ui.h"
#include "masterdata/forms/calendario.h"
#include "masterdata/forms/edithooks.h"
#include "masterdata/isoweek.h"

#include <QCalendarWidget>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// NoFocus keeps the "..." picker buttons out of the Tab chain.
QToolButton* dotsButton(QWidget* parent, const char* name)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(QStringLiteral("..."));
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

TDateField* noteDateEdit(QWidget* parent, const char* name)
{
    auto* e = new TDateField(QStringLiteral("Data incorrecta!"), parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setFixedWidth(100);
    return e;
}

QPushButton* noteButton(QWidget* parent, const QString& caption, const char* name)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

} // namespace

TSupplierNoteEditor::TSupplierNoteEditor(SupplierNoteKind kind, const Texts& texts, const SupplierNoteHeader* loaded,
                                         QWidget* parent)
    : TcsEZForm(parent), m_db(Tdm::MainConnection), m_kind(kind), m_rightAligned(texts.rightAligned)
{
    setWindowTitle(texts.caption);
    resize(900, 620);

    auto* head = new QGroupBox(QStringLiteral("Dados do documento interno"), this);
    m_head = new QGridLayout(head);
    numero = new TAlignEdit(head);
    numero->setObjectName(QStringLiteral("numero"));
    numero->setReadOnly(true);
    // "#" stands until the first save writes the note's number here.
    numero->setText(QStringLiteral("#"));
    numero->setFixedWidth(100);
    numero->setFocusPolicy(Qt::NoFocus);
    data = noteDateEdit(head, "data");
    // With ClickFocus the internal date is left out of tabbing and is reached only by clicking.
    data->setFocusPolicy(Qt::ClickFocus);
    data->setText(ShortDate(run().workDateOrToday()));
    getdata = dotsButton(head, "getdata");
    cliente = new TAlignEdit(head);
    cliente->setObjectName(QStringLiteral("cliente"));
    cliente->SetAlignment(taRightJustify);
    // Digits only and at most 9 of them, so the code always fits an int: 999999999 is below
    // 2147483647.
    cliente->setMaxLength(9);
    cliente->setFixedWidth(100);
    SetKeyFilter(cliente, FilterDigitKey);
    // On leaving the field the code is looked up; clienteExit returns the code rewritten from its
    // number, so " 0042" becomes "42", or nullopt for an unknown supplier.
    SetLeaveCheck(cliente, [this](const QString& t) { return clienteExit(t); });
    // Clearing the code also clears the name, because save stores nome's text as the supplier
    // name.
    connect(cliente, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (t.trimmed().isEmpty())
            nome->clear();
    });
    getcliente = dotsButton(head, "getcliente");
    nome = new QLabel(head);
    nome->setObjectName(QStringLiteral("nome"));
    nome->setMinimumWidth(260);
    // Puts a field and its "..." button in one left-packed row for a single grid cell.
    auto withButton = [head](QWidget* field, QWidget* b) {
        auto* w = new QWidget(head);
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(field);
        h->addWidget(b);
        h->addStretch();
        return w;
    };
    m_head->addWidget(new QLabel(QStringLiteral("Número"), head), 0, 0);
    auto* numRow = new QHBoxLayout;
    numRow->addWidget(numero);
    numRow->addWidget(new QLabel(texts.newHelp, head));
    numRow->addStretch();
    m_head->addLayout(numRow, 0, 1, 1, 3);
    m_head->addWidget(new QLabel(QStringLiteral("Data"), head), 1, 0);
    m_head->addWidget(withButton(data, getdata), 1, 1);
    m_head->addWidget(new QLabel(QStringLiteral("Fornecedor"), head), 2, 0);
    m_head->addWidget(withButton(cliente, getcliente), 2, 1);
    m_head->addWidget(nome, 2, 2, 1, 2);
    m_head->setColumnStretch(3, 1);

    auto* supplierDoc = new QGroupBox(QStringLiteral("Dados do documento do fornecedor"), this);
    auto* sg = new QGridLayout(supplierDoc);
    numforn = new TAlignEdit(supplierDoc);
    numforn->setObjectName(QStringLiteral("numforn"));
    numforn->setMaxLength(20);
    numforn->setFixedWidth(180);
    dataguia = noteDateEdit(supplierDoc, "dataguia");
    SpeedButton1 = dotsButton(supplierDoc, "SpeedButton1");
    sg->addWidget(new QLabel(QStringLiteral("Número "), supplierDoc), 0, 0);
    sg->addWidget(numforn, 0, 1);
    sg->addWidget(new QLabel(QStringLiteral("Data"), supplierDoc), 1, 0);
    sg->addWidget(withButton(dataguia, SpeedButton1), 1, 1);
    sg->setRowStretch(2, 1);

    // The column count and titles come from the derived editor's texts.
    lista = new QTableWidget(0, int(texts.columns.size()), this);
    lista->setObjectName(QStringLiteral("lista"));
    lista->setHorizontalHeaderLabels(texts.columns);
    lista->setSelectionBehavior(QAbstractItemView::SelectRows);
    lista->setSelectionMode(QAbstractItemView::SingleSelection);
    // Cells are for display only; a line changes only through modifyLine.
    lista->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lista->verticalHeader()->hide();
    lista->horizontalHeader()->setStretchLastSection(true);
    // Double-clicking a row modifies it, as "Modificar Produto" does.
    connect(lista, &QTableWidget::cellDoubleClicked, this, [this] { Ui::guarded([this] { btmodClick(); }); });

    m_lineButtons = new QGroupBox(QStringLiteral("Opcões de Produtos"), this);
    m_lineButtonsLayout = new QVBoxLayout(m_lineButtons);
    btadd = noteButton(m_lineButtons, QStringLiteral("&Adicionar Produto [INS]"), "btadd");
    btmod = noteButton(m_lineButtons, QStringLiteral("&Modificar Produto [ESPAÇO]"), "btmod");
    btdel = noteButton(m_lineButtons, QStringLiteral("&Remover Produto [DEL]"), "btdel");
    for (QPushButton* b : {btadd, btmod, btdel})
        m_lineButtonsLayout->addWidget(b);
    m_options = new QGroupBox(QStringLiteral("Opções"), this);
    m_optionsLayout = new QVBoxLayout(m_options);
    btok = noteButton(m_options, texts.okCaption, "btok");
    cancelar = noteButton(m_options, QStringLiteral("&Sair [ESC]"), "cancelar");
    m_optionsLayout->addWidget(btok);
    m_optionsLayout->addWidget(cancelar);

    connect(btadd, &QPushButton::clicked, this, [this] { Ui::guarded([this] { btaddClick(); }); });
    connect(btmod, &QPushButton::clicked, this, [this] { Ui::guarded([this] { btmodClick(); }); });
    connect(btdel, &QPushButton::clicked, this, [this] { Ui::guarded([this] { btdelClick(); }); });
    connect(btok, &QPushButton::clicked, this, [this] { Ui::guarded([this] { btokClick(); }); });
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(getcliente, &QToolButton::clicked, this, [this] { Ui::guarded([this] { getclienteClick(); }); });
    connect(getdata, &QToolButton::clicked, this, [this] { Ui::guarded([this] { getdataClick(); }); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { Ui::guarded([this] { getdataClick(); }); });

    auto* top = new QHBoxLayout;
    top->addWidget(head, 3);
    top->addWidget(supplierDoc, 2);
    auto* side = new QVBoxLayout;
    side->addWidget(m_lineButtons);
    side->addWidget(m_options);
    side->addStretch();
    auto* body = new QHBoxLayout;
    body->addWidget(lista, 1);
    body->addLayout(side);
    auto* v = new QVBoxLayout(this);
    v->addLayout(top);
    v->addLayout(body, 1);

    // Insert adds from anywhere, F3 saves, Enter modifies only in the grid, and Delete removes
    // only in the grid unless deleteAnywhere was set. Any other key is left untouched, and a
    // handled one is consumed by setting it to 0.
    OnKeyDown = [this, anywhere = texts.deleteAnywhere](int& key, Qt::KeyboardModifiers) {
        std::function<void()> action;
        if (key == Qt::Key_Insert)
            action = [this] { btaddClick(); };
        else if (key == Qt::Key_Delete && (anywhere || lista->hasFocus()))
            action = [this] { btdelClick(); };
        else if (key == Qt::Key_F3)
            action = [this] { btokClick(); };
        else if ((key == Qt::Key_Return || key == Qt::Key_Enter) && lista->hasFocus())
            action = [this] { btmodClick(); };
        if (action) {
            key = 0;
            Ui::guarded(action);
        }
    };

    // The loaded number and version are kept for save; a new note keeps number 0.
    if (loaded) {
        m_loadedNumber = loaded->numero;
        m_loadedVersion = loaded->versao;
        numero->setText(QString::number(loaded->numero));
        data->setText(ShortDate(loaded->data));
        cliente->setText(QString::number(loaded->fornecedor));
        nome->setText(loaded->nomeforn);
        numforn->setText(loaded->numforn);
        dataguia->setText(ShortDate(loaded->dataguia));
    }
    // Tab moves from the supplier code across to the supplier document's number and date in the
    // other group box.
    setTabOrder(cliente, numforn);
    setTabOrder(numforn, dataguia);
}

int TSupplierNoteEditor::weekYear() const
{
    // Uses the working date, not the note's date; near a year's turn its ISO week year can differ
    // from the calendar year.
    return IsoWeeks::of(run().workDateOrToday()).year;
}

int TSupplierNoteEditor::supplier() const
{
    // Empty or non-numeric text gives 0.
    return cliente->text().trimmed().toInt();
}

std::optional<QString> TSupplierNoteEditor::clienteExit(const QString& text)
{
    const int code = text.trimmed().toInt();
    const std::optional<DocumentSupplier> s = SupplierNotes::supplier(m_db, code);
    if (!s) {
        Ui::error(QStringLiteral("Fornecedor desconhecido!"));
        return std::nullopt;
    }
    nome->setText(s->nome);
    return QString::number(code);
}

void TSupplierNoteEditor::getclienteClick()
{
    // The callback runs the same lookup as leaving the field, so the name is filled in the same
    // way after a pick.
    PickSupplier(this, cliente, nome, [this] { clienteExit(cliente->text()); });
}

void TSupplierNoteEditor::getdataClick()
{
    // The calendar opens on the working date; when nothing is picked the date is left unchanged.
    if (const auto day = Tcalendario::pick(this, run().workDateOrToday(), QStringLiteral("Data do documento")))
        dataguia->setText(ShortDate(*day));
}

void TSupplierNoteEditor::refreshGrid(int select)
{
    // Every row is rebuilt from lineCells. Cells beyond the grid's columns are dropped, and the
    // table takes ownership of each new item.
    lista->setRowCount(lineCount());
    for (int r = 0; r < lineCount(); ++r) {
        const QStringList cells = lineCells(r);
        for (int c = 0; c < cells.size() && c < lista->columnCount(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            if (m_rightAligned.contains(c))
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            lista->setItem(r, c, item);
        }
    }
    lista->resizeColumnsToContents();
    // An out-of-range `select`, such as -1 from an empty list, leaves the selection alone.
    if (select >= 0 && select < lineCount()) {
        lista->selectRow(select);
        lista->setCurrentCell(select, 0);
    }
}

void TSupplierNoteEditor::btaddClick()
{
    // Lines can only be added once a supplier is chosen; addLines returning -1 means nothing was
    // written and the grid is not redrawn.
    if (!SupplierChosen(cliente))
        return;
    const int row = addLines();
    if (row >= 0)
        refreshGrid(row);
}

void TSupplierNoteEditor::btmodClick()
{
    if (!SupplierChosen(cliente))
        return;
    if (lineCount() == 0 || lista->currentRow() < 0) {
        Ui::error(QStringLiteral("Por favor seleccione um produto da lista!"));
        return;
    }
    const int row = lista->currentRow();
    if (modifyLine(row))
        refreshGrid(row);
}

void TSupplierNoteEditor::btdelClick()
{
    // Unlike add and modify, removing needs no supplier and does nothing without a selected line.
    if (lineCount() == 0 || lista->currentRow() < 0)
        return;
    if (!Ui::confirmOk(QStringLiteral("Deseja remover este produto da lista?")))
        return;
    const int row = lista->currentRow();
    removeLine(row);
    // The same index stays selected, or the new last row: with 3 lines, removing row 2 leaves 2
    // and selects qMin(2, 1) = 1. Removing the only line gives -1, so nothing is selected.
    refreshGrid(qMin(row, lineCount() - 1));
}

bool TSupplierNoteEditor::save()
{
    // The raw texts go to checkHeader, with the ISO year for the week check.
    const SupplierNoteInput in{data->text(), cliente->text(), numforn->text(), dataguia->text(), weekText()};
    if (const std::optional<CheckFailure> f = SupplierNotes::checkHeader(m_kind, in, weekYear())) {
        Ui::error(f->message);
        // A failure names the widget by objectName ("data", "cliente" and so on, as set above),
        // which then gets focus.
        if (auto* w = findChild<QWidget*>(f->field))
            w->setFocus();
        return false;
    }
    SupplierNoteHeader h;
    h.numero = m_loadedNumber;
    h.versao = m_loadedVersion;
    // Both dates are dereferenced without a check, so this relies on checkHeader refusing any date
    // that does not parse.
    h.data = *ParseShortDate(data->text());
    h.fornecedor = supplier();
    h.nomeforn = nome->text();
    h.dataguia = *ParseShortDate(dataguia->text());
    h.numforn = numforn->text();
    h.empid = op().CurrentOperatorId;
    // The base weekText is empty, which gives week 0.
    h.semana = weekText().trimmed().toInt();
    // saveNote writes the saved version into h.versao; keeping it and the number lets a later save
    // update this same note.
    const int number = saveNote(h);
    m_loadedNumber = number;
    m_loadedVersion = h.versao;
    numero->setText(QString::number(number));
    // The list window reads CurrentCode and DocumentSaved after the dialog closes, to list again
    // and select the note.
    CurrentCode = number;
    DocumentSaved = true;
    return true;
}

void TSupplierNoteEditor::btokClick()
{
    // The dialog closes only when the save went through; on failure it stays open with focus on
    // the field at fault.
    if (save())
        accept();
}
