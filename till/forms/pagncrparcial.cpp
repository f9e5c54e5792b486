/*
 * Turns the shared credit-note dialog into the credit-note part of a split payment: partial mode
 * with no excess widgets, bounded by the limit, answering the notes' sum.
 */
#include "till/forms/pagncrparcial.h"

#include "app/ui.h"

#include <QShowEvent>

Tpagncrparcial::Tpagncrparcial(Money limit, NotesFor f, QWidget* parent) : CreditNoteDialog(limit, parent, true, f)
{
    setObjectName(QStringLiteral("pagncrparcial"));
    setWindowTitle(QStringLiteral("Pagamento parcial por notas de crédito"));
}

void Tpagncrparcial::showEvent(QShowEvent* e)
{
    if (!e->spontaneous())
        m_answer.reset();
    CreditNoteDialog::showEvent(e);
}

void Tpagncrparcial::okKey()
{
    // Any excess over the limit is refused, while a sum below it is accepted as it is.
    if (m_selection.excess() > Money()) {
        Ui::error(QStringLiteral("O valor das notas de crédito não pode ser superior ao pagamento"));
        return;
    }
    m_answer = m_selection.sum();
    accept();
}
