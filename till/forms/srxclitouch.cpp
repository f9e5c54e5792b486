/*
 * Customer search dialog. Each showing brings up the touch keyboard over the list. The typed text
 * runs a search that stores rows under the session id, and fill() lists those rows, keeping each
 * customer's code in the code cell's UserRole. OK or a double click reads the chosen customer and
 * answers it; Manual answers customer code 1. Novo is enabled only when an editor is installed,
 * and it answers the customer the editor saved. Every close passes through done(), which clears
 * the session's search rows.
 */
#include "till/forms/srxclitouch.h"

#include "app/dm.h"
#include "app/globals.h"
#include "app/ui.h"
#include "till/customerpickers.h"
#include "till/forms/alphapad.h"
#include "till/forms/touchkeypad.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QShowEvent>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

Tsrxclitouch::CustomerEditor& editor()
{
    // Shared by every dialog. It is read when a dialog is built, so installing an editor later
    // does not enable Novo on dialogs already built.
    static Tsrxclitouch::CustomerEditor e;
    return e;
}

Db pickerDb()
{
    // Each call makes its own Db on the main connection.
    return Db(Tdm::MainConnection);
}

} // namespace

void Tsrxclitouch::setCustomerEditor(CustomerEditor e)
{
    editor() = std::move(e);
}

Tsrxclitouch::Tsrxclitouch(QWidget* parent) : QDialog(parent), m_lista(new QTableWidget(0, 3, this))
{
    setObjectName(QStringLiteral("srxclitouch"));
    setModal(true);
    Touch::styleDialog(this);
    setWindowTitle(QStringLiteral("Lista de Clientes"));
    // The default keyboard: a cancelled pad gives false and an empty text, and srxClick then does
    // nothing.
    m_keyboard = [this](QString& text) {
        const std::optional<QString> typed =
            Talphapad(QString(), this).ask(QStringLiteral("Introduza os dados do cliente"));
        text = typed.value_or(QString());
        return typed.has_value();
    };

    m_lista->setObjectName(QStringLiteral("lista"));
    m_lista->setHorizontalHeaderLabels(
        {QStringLiteral("Código"), QStringLiteral("Cliente"), QStringLiteral("Contribuinte")});
    m_lista->verticalHeader()->hide();
    m_lista->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_lista->setColumnWidth(0, 90);
    m_lista->setColumnWidth(2, 150);
    m_lista->verticalHeader()->setDefaultSectionSize(40);
    m_lista->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_lista->setSelectionMode(QAbstractItemView::SingleSelection);
    m_lista->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_lista->setFocusPolicy(Qt::NoFocus);
    // okClick ignores the signal's row and column and reads the current row, which the double
    // click has just selected.
    connect(m_lista, &QTableWidget::cellDoubleClicked, this, &Tsrxclitouch::okClick);

    auto* srx = Touch::key(this, QStringLiteral("srx"), QStringLiteral("&Procurar"), 150, 60);
    auto* man = Touch::key(this, QStringLiteral("btman"), QStringLiteral("(Manual)"), 150, 60);
    auto* add = Touch::key(this, QStringLiteral("btnew"), QStringLiteral("Novo"), 150, 60);
    auto* up = Touch::key(this, QStringLiteral("btup"), QStringLiteral("▲"), 64, 64);
    auto* down = Touch::key(this, QStringLiteral("btdown"), QStringLiteral("▼"), 64, 64);
    auto* ok = Touch::key(this, QStringLiteral("okbt"), QStringLiteral("&OK"), 150, 60);
    auto* cancel = Touch::key(this, QStringLiteral("cancbt"), QStringLiteral("&Cancel"), 150, 60);
    ok->setStyleSheet(QStringLiteral("background: #3a9a3a; color: white;"));
    cancel->setStyleSheet(QStringLiteral("background: #c03434; color: white;"));
    add->setEnabled(bool(editor()));
    connect(srx, &QPushButton::clicked, this, &Tsrxclitouch::srxClick);
    connect(man, &QPushButton::clicked, this, &Tsrxclitouch::manualClick);
    connect(add, &QPushButton::clicked, this, &Tsrxclitouch::newClick);
    connect(up, &QPushButton::clicked, this, [this] { move(-1); });
    connect(down, &QPushButton::clicked, this, [this] { move(1); });
    connect(ok, &QPushButton::clicked, this, &Tsrxclitouch::okClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* arrows = new QVBoxLayout;
    arrows->addWidget(up);
    arrows->addStretch();
    arrows->addWidget(down);
    auto* list = new QHBoxLayout;
    list->addWidget(m_lista, 1);
    list->addLayout(arrows);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(srx);
    buttons->addWidget(man);
    buttons->addWidget(add);
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(ok);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(16, 16, 16, 16);
    main->addWidget(Touch::heading(this, QStringLiteral("Procura de Clientes")));
    main->addLayout(list, 1);
    main->addLayout(buttons);
    Touch::setLeastSize(this, 900, 520); // a name of fifty letters reads whole
}

Tsrxclitouch::~Tsrxclitouch() = default;

void Tsrxclitouch::showEvent(QShowEvent* e)
{
    // The base show runs first. The search is then queued so the keyboard comes up after the
    // dialog is on screen, and the isVisible check skips it if the dialog closed in the meantime.
    QDialog::showEvent(e);
    if (!e->spontaneous()) {
        m_answer.reset();
        // The keyboard comes up over the list once it is on the screen.
        QTimer::singleShot(0, this, [this] {
            if (isVisible())
                srxClick();
        });
    }
}

void Tsrxclitouch::done(int result)
{
    try {
        // Runs for accept and reject alike, since both end in done().
        CustomerPickers::ClearSearch(pickerDb(), run().SessionId);
    } catch (const DbError&) {
        // The rows are the session's own and go with the next search; closing must not fail on them.
    }
    QDialog::done(result);
}

void Tsrxclitouch::srxClick()
{
    QString text;
    // A cancelled keyboard keeps the list from the previous search.
    if (!m_keyboard(text))
        return;
    try {
        CustomerPickers::Search(pickerDb(), run().SessionId, text);
        // Listing happens only after the search succeeds; a failure in either reports the message
        // and leaves the table as it was.
        fill();
    } catch (const DbError& e) {
        Ui::error(e.message());
    }
}

void Tsrxclitouch::fill()
{
    const auto rows = CustomerPickers::ListedCustomers(pickerDb(), run().SessionId);
    // The row count follows the result, so a search with no matches empties the list.
    m_lista->setRowCount(int(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        auto* code = new QTableWidgetItem(QString::number(rows[i].codigo));
        // The code is kept as an int so that okClick does not have to parse the cell text.
        code->setData(Qt::UserRole, rows[i].codigo);
        m_lista->setItem(i, 0, code);
        m_lista->setItem(i, 1, new QTableWidgetItem(rows[i].nome));
        m_lista->setItem(i, 2, new QTableWidgetItem(rows[i].contribuinte));
    }
    if (!rows.isEmpty())
        m_lista->selectRow(0);
}

void Tsrxclitouch::move(int step)
{
    // A step past either end is ignored. With no current row (-1), down selects row 0 and up does
    // nothing.
    const int row = m_lista->currentRow() + step;
    if (row >= 0 && row < m_lista->rowCount())
        m_lista->selectRow(row);
}

void Tsrxclitouch::handBack(int code)
{
    try {
        const auto c = CustomerPickers::Read(pickerDb(), code);
        // A code that no longer reads leaves the dialog open without a message.
        if (!c)
            return;
        m_answer = c->forDocument();
        accept();
    } catch (const DbError& e) {
        Ui::error(e.message());
    }
}

void Tsrxclitouch::okClick()
{
    const int row = m_lista->currentRow();
    if (row < 0)
        return;
    handBack(m_lista->item(row, 0)->data(Qt::UserRole).toInt());
}

void Tsrxclitouch::manualClick()
{
    // Code 1 is the occasional customer; no record is read for it.
    m_answer = DocumentCustomer{1};
    accept();
}

void Tsrxclitouch::newClick()
{
    if (!editor())
        return;
    int next = 0;
    try {
        next = CustomerPickers::NextCustomerCode(pickerDb());
    } catch (const DbError& e) {
        Ui::error(e.message());
        return;
    }
    // The editor answers 0 when nothing was saved. Only a positive code is handed back, which
    // reads that customer and closes the dialog.
    const int saved = editor()(this, next);
    if (saved > 0)
        handBack(saved);
}
