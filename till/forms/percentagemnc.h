#pragma once

#include "till/forms/valornc.h"

// "Valor de Desconto da Nota de Crédito": a whole percentage of two digits at most.
class TpercentagemNC : public CreditNoteIssueDialog
{
    Q_OBJECT
public:
    explicit TpercentagemNC(Money proposed, QWidget* parent = nullptr);
};
