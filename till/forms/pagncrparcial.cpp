#include "till/forms/pagncrparcial.h"

#include "app/ui.h"
#include "till/sale.h"

#include <QShowEvent>

Tpagncrparcial::Tpagncrparcial(QWidget* parent) : CreditNoteDialog(parent, true)
{
    setObjectName(QStringLiteral("pagncrparcial"));
    setWindowTitle(QStringLiteral("Pagamento parcial por notas de crédito"));
}

Money Tpagncrparcial::amount() const
{
    return sale().CreditNotesLimit;
}

void Tpagncrparcial::okKey()
{
    if (m_selection.excess() > Money()) {
        Ui::error(QStringLiteral("O valor das notas de crédito não pode ser superior ao pagamento"));
        return;
    }
    sale().CreditNotesUsed = m_selection.sum();
    sale().CreditNotesOk = true;
    accept();
}
