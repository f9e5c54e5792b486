#include "till/forms/percentagemnc.h"

#include "till/sale.h"

#include <algorithm>

TpercentagemNC::TpercentagemNC(QWidget* parent)
    : CreditNoteIssueDialog(parent, QStringLiteral("Valor de Desconto da Nota de Crédito"),
                            QStringLiteral("Percentagem de desconto a emitir"), KeypadCount(0, 2), QStringLiteral("%"))
{
    setObjectName(QStringLiteral("percentagemNC"));
}

qint64 TpercentagemNC::startCount() const
{
    return qint64(std::clamp<std::int64_t>(sale().NewCreditNotePercent.units(), 0, 99));
}

void TpercentagemNC::handBack()
{
    sale().NewCreditNotePercent = m_entry.value();
}
