#pragma once

#include "till/forms/touchkeypad.h"
#include "till/payment.h"

class QPushButton;
class QRadioButton;
class QTableWidget;

// The credit notes a customer hands over, typed by number and listed for the session; shared by the
// payment with credit notes and the credit-note part of a split payment.
class CreditNoteDialog : public KeypadDialog
{
    Q_OBJECT
public:
    const CreditNoteSelection& selection() const { return m_selection; }

protected:
    // `amount`: what the notes pay; `partial`: the part of a split payment (no excess to issue); `f`: the document
    // they are listed for.
    CreditNoteDialog(Money amount, QWidget* parent, bool partial, NotesFor f = NotesFor::Sale);

    void showEvent(QShowEvent* e) override;
    void digitKey(int d) override;
    void backKey() override;
    void clearKey() override;

    void refresh();

    Money m_amount;
    CreditNoteSelection m_selection;
    KeypadCount m_number{0, 9};
    QLabel* m_lcdtotal;
    QLabel* m_lcdncr;
    QLabel* m_lcdpago;
    QLabel* m_lcdtroco = nullptr;
    QPushButton* m_btadd;
    QTableWidget* m_grid;
    QRadioButton* m_excessOn = nullptr;
    QRadioButton* m_excessOff = nullptr;

private:
    void add();
    void remove();
    void move(int step);
};

// "Pagamento por notas de crédito": the whole sale paid with credit notes; an excess may become a new note.
// Answers the notes' sum, the excess and whether it is issued on OK.
class Tpagncr : public CreditNoteDialog
{
    Q_OBJECT
public:
    explicit Tpagncr(Money due, QWidget* parent = nullptr);

    std::optional<CreditNotesPayment> answer() const { return m_answer; }

protected:
    void showEvent(QShowEvent* e) override;
    void okKey() override;

private:
    std::optional<CreditNotesPayment> m_answer;
};
