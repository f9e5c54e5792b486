/*
 * Shared keypad dialog for paying with credit notes. The operator types a note number, which is
 * held in a KeypadCount of up to 9 digits, and adds it to a CreditNoteSelection bound to the main
 * connection, the session and the document the notes are listed for. The grid mirrors the
 * selection's notes, and refresh() redraws the LEDs and the add button from it. Non-partial use
 * adds an excess LED and issue/no-issue radios. Tpagncr answers the sum, the excess and whether to
 * issue it, and refuses OK while the notes do not reach the amount.
 */
#include "till/forms/pagncr.h"

#include "app/dm.h"
#include "app/globals.h"
#include "app/ui.h"
#include "till/forms/pagnum.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QRadioButton>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>

// With `partial` set, m_lcdtroco, m_excessOn and m_excessOff stay null; every use of them must
// check for that or run only in non-partial mode.
CreditNoteDialog::CreditNoteDialog(Money amount, QWidget* parent, bool partial, NotesFor f)
    : KeypadDialog(parent), m_amount(amount), m_selection(Db(Tdm::MainConnection), run().SessionId, f),
      m_lcdtotal(Touch::led(this, QStringLiteral("lcdtotal"), 9, 20)),
      m_lcdncr(Touch::led(this, QStringLiteral("lcdncr"), 9, 20)),
      m_lcdpago(Touch::led(this, QStringLiteral("lcdpago"), 9, 20)),
      m_btadd(Touch::key(this, QStringLiteral("btadd"), QStringLiteral("Adicionar"), 150, 52)),
      m_grid(new QTableWidget(0, 3, this))
{
    TintLed(m_lcdncr, QStringLiteral("#ffd42a"));
    auto* btdel = Touch::key(this, QStringLiteral("btdel"), QStringLiteral("Remover"), 150, 52);
    connect(m_btadd, &QPushButton::clicked, this, &CreditNoteDialog::add);
    connect(btdel, &QPushButton::clicked, this, &CreditNoteDialog::remove);

    m_grid->setObjectName(QStringLiteral("DBGrid1"));
    m_grid->setHorizontalHeaderLabels({QStringLiteral("Número"), QStringLiteral("Valor"), QStringLiteral("Data")});
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->verticalHeader()->setDefaultSectionSize(36);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The grid never takes keyboard focus; rows are picked by touch or by the arrow buttons.
    m_grid->setFocusPolicy(Qt::NoFocus);
    m_grid->setColumnWidth(0, 90);
    m_grid->setColumnWidth(1, 110);
    m_grid->setMinimumWidth(340);
    auto* up = Touch::key(this, QStringLiteral("btup"), QStringLiteral("▲"), 56, 56);
    auto* down = Touch::key(this, QStringLiteral("btdw"), QStringLiteral("▼"), 56, 56);
    connect(up, &QPushButton::clicked, this, [this] { move(-1); });
    connect(down, &QPushButton::clicked, this, [this] { move(1); });

    auto* fields = new QGridLayout;
    fields->setVerticalSpacing(4);
    fields->addWidget(Touch::caption(this, QStringLiteral("Total a pagar")), 0, 0);
    fields->addWidget(m_lcdtotal, 1, 0);
    fields->addWidget(Touch::caption(this, QStringLiteral("Número da nota de crédito")), 2, 0);
    fields->addWidget(m_lcdncr, 3, 0);
    fields->addWidget(Touch::caption(this, QStringLiteral("Valor das notas de crédito")), 4, 0);
    fields->addWidget(m_lcdpago, 5, 0);
    // Only a full credit-note payment can exceed its amount, so only that mode shows the excess
    // LED.
    if (!partial) {
        m_lcdtroco = Touch::led(this, QStringLiteral("lcdtroco"), 9, 20);
        TintLed(m_lcdtroco, QStringLiteral("#ff4d4d"));
        fields->addWidget(Touch::caption(this, QStringLiteral("Valor em excesso")), 6, 0);
        fields->addWidget(m_lcdtroco, 7, 0);
    }
    // One above the other, the arrows under the list: the dialog fits a 1024 pixels wide screen.
    auto* addRemove = new QVBoxLayout;
    addRemove->addWidget(m_btadd);
    addRemove->addWidget(btdel);

    auto* left = new QVBoxLayout;
    left->addLayout(fields);
    left->addLayout(addRemove);
    left->addStretch();

    auto* arrows = new QHBoxLayout;
    arrows->addWidget(up);
    arrows->addWidget(down);
    auto* gridRow = new QVBoxLayout;
    gridRow->addWidget(m_grid, 1);
    gridRow->addLayout(arrows);
    auto* middle = new QVBoxLayout;
    middle->addWidget(Touch::caption(this, QStringLiteral("Notas a liquidar")));
    middle->addLayout(gridRow, 1);
    if (!partial) {
        auto* btexc = Touch::key(this, QStringLiteral("btexc"), QStringLiteral("Emissão de Excesso >"), 220, 48);
        btexc->setStyleSheet(QStringLiteral("font-size: 13pt;"));
        m_excessOn = new QRadioButton(QStringLiteral("Emitir Excesso"), this);
        m_excessOn->setObjectName(QStringLiteral("excesso_on"));
        m_excessOff = new QRadioButton(QStringLiteral("Não Emitir Excesso"), this);
        m_excessOff->setObjectName(QStringLiteral("excesso_off"));
        m_excessOn->setFocusPolicy(Qt::NoFocus);
        m_excessOff->setFocusPolicy(Qt::NoFocus);
        m_excessOn->setStyleSheet(QStringLiteral("font-size: 12pt;"));
        m_excessOff->setStyleSheet(QStringLiteral("font-size: 12pt;"));
        auto* group = new QButtonGroup(this);
        group->addButton(m_excessOn);
        group->addButton(m_excessOff);
        // Issuing the excess is the default; the wide button swaps between the two radios.
        m_excessOn->setChecked(true);
        connect(btexc, &QPushButton::clicked, this, [this] {
            const bool on = !m_excessOn->isChecked();
            m_excessOn->setChecked(on);
            m_excessOff->setChecked(!on);
        });
        auto* radios = new QHBoxLayout;
        radios->addWidget(m_excessOn);
        radios->addWidget(m_excessOff);
        radios->addStretch();
        middle->addWidget(btexc);
        middle->addLayout(radios);
    }

    auto* main = new QHBoxLayout(this);
    main->setContentsMargins(16, 16, 16, 16);
    main->setSpacing(16);
    main->addLayout(left);
    main->addLayout(middle, 1);
    main->addWidget(buildKeypad());
}

void CreditNoteDialog::showEvent(QShowEvent* e)
{
    if (!e->spontaneous()) {
        try {
            // A database error when starting the selection is shown, but the dialog still opens
            // with the entry reset.
            m_selection.start(m_amount);
        } catch (const DbError& e) {
            Ui::error(e.message());
        }
        m_number.start();
        m_lcdtotal->setText(LedAmount(m_amount));
        refresh();
    }
    KeypadDialog::showEvent(e);
}

void CreditNoteDialog::refresh()
{
    m_lcdncr->setText(m_number.shown());
    m_lcdpago->setText(LedAmount(m_selection.sum()));
    if (m_lcdtroco)
        m_lcdtroco->setText(LedAmountOrDashes(m_selection.excess()));
    // Adding is allowed only while the selection says so.
    m_btadd->setEnabled(m_selection.canAdd());
}

void CreditNoteDialog::digitKey(int d)
{
    m_number.digit(d);
    refresh();
}

void CreditNoteDialog::backKey()
{
    m_number.back();
    refresh();
}

void CreditNoteDialog::clearKey()
{
    m_number.clear();
    refresh();
}

void CreditNoteDialog::add()
{
    // The typed digits are read as the note number.
    const int number = int(m_number.count());
    QString refusal;
    try {
        // An empty refusal means the note was accepted; a database error is turned into a refusal
        // and shown the same way.
        refusal = m_selection.add(number);
    } catch (const DbError& e) {
        refusal = e.message();
    }
    if (!refusal.isEmpty()) {
        Ui::error(refusal);
        return;
    }
    const auto& notes = m_selection.notes();
    // The whole grid is rebuilt from the selection's notes in their order. The row of the note
    // just added is selected, falling back to row 0, and the entry is cleared for the next number.
    m_grid->setRowCount(int(notes.size()));
    int select = 0;
    for (int i = 0; i < notes.size(); ++i) {
        const auto& n = notes[i];
        auto* value = new QTableWidgetItem(n.valor.toPlain(2));
        value->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_grid->setItem(i, 0, new QTableWidgetItem(QString::number(n.numero)));
        m_grid->setItem(i, 1, value);
        m_grid->setItem(i, 2, new QTableWidgetItem(n.data.toString(QStringLiteral("dd/MM/yyyy"))));
        if (n.numero == number)
            select = i;
    }
    m_grid->selectRow(select);
    m_number.clear();
    refresh();
}

void CreditNoteDialog::remove()
{
    // The grid row is used as an index into notes(), which relies on the rows mirroring notes() in
    // order.
    const int row = m_grid->currentRow();
    if (row < 0 || row >= m_selection.notes().size())
        return;
    try {
        m_selection.remove(m_selection.notes()[row].numero);
    } catch (const DbError& e) {
        Ui::error(e.message());
        return;
    }
    m_grid->removeRow(row);
    if (m_grid->rowCount() > 0)
        m_grid->selectRow(qMin(row, m_grid->rowCount() - 1));
    refresh();
}

void CreditNoteDialog::move(int step)
{
    // Out-of-range steps are ignored, just as in the invoice tables.
    const int row = m_grid->currentRow() + step;
    if (row >= 0 && row < m_grid->rowCount())
        m_grid->selectRow(row);
}

// Non-partial mode, so the excess LED and radios exist for okKey.
Tpagncr::Tpagncr(Money due, QWidget* parent) : CreditNoteDialog(due, parent, false)
{
    setObjectName(QStringLiteral("pagncr"));
    setWindowTitle(QStringLiteral("Pagamento por notas de crédito"));
}

void Tpagncr::showEvent(QShowEvent* e)
{
    if (!e->spontaneous())
        m_answer.reset();
    CreditNoteDialog::showEvent(e);
}

void Tpagncr::okKey()
{
    const Money excess = m_selection.excess();
    // A negative excess means the notes do not yet reach the amount due.
    if (excess < Money()) {
        Ui::error(QStringLiteral("Por favor seleccione as notas de crédito necessárias para fazer o pagamento"));
        return;
    }
    // The excess is issued only when it is positive and "Emitir Excesso" is checked; m_excessOn is
    // never null here because this dialog is not partial.
    m_answer = CreditNotesPayment{m_selection.sum(), excess, excess > Money() && m_excessOn->isChecked()};
    accept();
}
