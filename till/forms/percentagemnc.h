#pragma once

#include "till/forms/valornc.h"

// "Valor de Desconto da Nota de Crédito": a whole percentage of two digits at most.
// In and out: NewCreditNotePercent.
class TpercentagemNC : public CreditNoteIssueDialog
{
    Q_OBJECT
public:
    explicit TpercentagemNC(QWidget* parent = nullptr);

protected:
    qint64 startCount() const override;
    void handBack() override;
};
