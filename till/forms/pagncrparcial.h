#pragma once

#include "till/forms/pagncr.h"

// "Pagamento parcial por notas de crédito": the credit-note part of a split payment, at most `limit`.
// Answers the sum of the notes listed on OK.
class Tpagncrparcial : public CreditNoteDialog
{
    Q_OBJECT
public:
    explicit Tpagncrparcial(Money limit, QWidget* parent = nullptr) : Tpagncrparcial(limit, NotesFor::Sale, parent) {}
    // The notes listed for `f`: the sale on the screen, or an invoice settlement's receipt.
    Tpagncrparcial(Money limit, NotesFor f, QWidget* parent = nullptr);

    std::optional<Money> answer() const { return m_answer; }

protected:
    void showEvent(QShowEvent* e) override;
    void okKey() override;

private:
    std::optional<Money> m_answer;
};
