/*
 * Asks for a credit note's amount on a keypad and for a VAT rate from a list, then returns both as
 * one answer. The constructor builds the value display and the rate list with touch arrows, and
 * places them beside the keypad. Each show that is not spontaneous clears the answer, restarts the
 * keypad entry at the starting value and reloads the rates from table iva. Keypad keys change
 * m_entry and refresh the display. OK pairs the entry's value with the factor of the selected
 * rate, taken from m_factors, whose indexes run parallel to the list's rows, and accepts.
 */
#include "till/forms/valornc.h"

#include "app/dbrow.h"
#include "app/dm.h"
#include "app/ui.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QShowEvent>
#include <QVBoxLayout>

CreditNoteIssueDialog::CreditNoteIssueDialog(QWidget* parent, const QString& caption, const QString& prompt,
                                             KeypadCount entry, const QString& unit, qint64 start)
    : KeypadDialog(parent), m_entry(entry),
      m_lcdpreco(Touch::led(this, QStringLiteral("lcdpreco"), unit.isEmpty() ? 9 : 2)), m_start(start),
      m_listaiva(new QListWidget(this))
{
    setWindowTitle(caption);
    m_listaiva->setObjectName(QStringLiteral("listaiva"));
    m_listaiva->setFocusPolicy(Qt::NoFocus);
    m_listaiva->setMinimumHeight(150);
    m_listaiva->setMinimumWidth(420); // a rate's description of forty letters reads whole
    auto* up = Touch::key(this, QStringLiteral("sfup"), QStringLiteral("▲"), 56, 56);
    auto* down = Touch::key(this, QStringLiteral("sfdown"), QStringLiteral("▼"), 56, 56);
    connect(up, &QPushButton::clicked, this, [this] { move(-1); });
    connect(down, &QPushButton::clicked, this, [this] { move(1); });

    auto* left = new QVBoxLayout;
    auto* heading = Touch::heading(this, caption);
    heading->setWordWrap(true);
    left->addWidget(heading);
    left->addWidget(Touch::note(this, prompt));
    auto* value = new QHBoxLayout;
    value->addWidget(m_lcdpreco);
    if (!unit.isEmpty()) {
        auto* u = Touch::heading(this, unit);
        value->addWidget(u);
    }
    value->addStretch();
    left->addLayout(value);
    left->addWidget(Touch::note(this, QStringLiteral("Taxa de IVA a aplicar")));
    auto* list = new QHBoxLayout;
    list->addWidget(m_listaiva, 1);
    auto* arrows = new QVBoxLayout;
    arrows->addWidget(up);
    arrows->addStretch();
    arrows->addWidget(down);
    list->addLayout(arrows);
    left->addLayout(list, 1);

    placeBesideKeypad(left);
    Touch::setLeastSize(this, 820, 440);
}

void CreditNoteIssueDialog::showEvent(QShowEvent* e)
{
    // Only a show made by the application reloads. A spontaneous one comes from the window system
    // and keeps what was typed and selected.
    if (!e->spontaneous()) {
        m_answer.reset();
        m_entry.start(m_start);
        m_listaiva->clear();
        // m_factors is cleared together with the list so that index i in both keeps naming the
        // same rate.
        m_factors.clear();
        try {
            for (const QSqlRecord& r :
                 Db(Tdm::MainConnection).rows(QStringLiteral("SELECT descricao, factor FROM iva ORDER BY codigo"))) {
                const DbRow row(r);
                m_listaiva->addItem(row.toString(QStringLiteral("descricao")));
                m_factors << row.toInt(QStringLiteral("factor"));
            }
        } catch (const DbError& e) {
            Ui::error(e.message());
        }
        if (m_listaiva->count() > 0)
            m_listaiva->setCurrentRow(0);
        refresh();
    }
    KeypadDialog::showEvent(e);
}

void CreditNoteIssueDialog::refresh()
{
    m_lcdpreco->setText(m_entry.shown());
}

void CreditNoteIssueDialog::digitKey(int d)
{
    m_entry.digit(d);
    refresh();
}

void CreditNoteIssueDialog::backKey()
{
    m_entry.back();
    refresh();
}

void CreditNoteIssueDialog::clearKey()
{
    m_entry.clear();
    refresh();
}

void CreditNoteIssueDialog::move(int step)
{
    // Steps stop at the ends. From row 0, ▲ gives -1 and nothing changes. With no rows, currentRow
    // is -1, so ▼ gives 0, which fails row < count.
    const int row = m_listaiva->currentRow() + step;
    if (row >= 0 && row < m_listaiva->count())
        m_listaiva->setCurrentRow(row);
}

void CreditNoteIssueDialog::okKey()
{
    const int row = m_listaiva->currentRow();
    // The bounds check covers an empty table, where currentRow is -1; the typed amount is then
    // answered with factor 0.
    m_answer = CreditNoteAmount{m_entry.value(), row >= 0 && row < m_factors.size() ? m_factors[row] : 0};
    accept();
}

// The proposed value starts the keypad in cents, so further digits are appended to it.
TvalorNC::TvalorNC(Money proposed, QWidget* parent)
    : CreditNoteIssueDialog(parent, QStringLiteral("Valor da Nota de Crédito"),
                            QStringLiteral("Introduza o valor da nota de crédito"), KeypadCount(2, 9), QString(),
                            roundHalfEven(proposed.raw(), 100))
{
    setObjectName(QStringLiteral("valorNC"));
}
