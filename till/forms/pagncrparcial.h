#pragma once

#include "till/forms/pagncr.h"

// "Pagamento parcial por notas de crédito": the credit-note part of a split payment, at most
// CreditNotesLimit. Out on acceptance: CreditNotesUsed and CreditNotesOk.
class Tpagncrparcial : public CreditNoteDialog
{
    Q_OBJECT
public:
    explicit Tpagncrparcial(QWidget* parent = nullptr);

protected:
    Money amount() const override;
    void okKey() override;
};
