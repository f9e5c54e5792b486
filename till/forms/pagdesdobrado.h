#pragma once

#include "till/forms/touchkeypad.h"
#include "till/payment.h"

#include <array>
#include <functional>

class QPushButton;

// Split payment: cash, cheque, cards and credit notes at once, and a rest left owing on an invoice.
// Each part button takes the typed amount; once the parts cover the total the buttons are done.
// Answers the payment on OK: the parts, what was handed over and the change, pending with an invoiced
// part, for which a customer of the file (DocCustomerCode) is picked first.
class Tpagdesdobrado : public KeypadDialog
{
    Q_OBJECT
public:
    explicit Tpagdesdobrado(Money due, QWidget* parent = nullptr) : Tpagdesdobrado(due, NotesFor::Sale, parent) {}
    // The credit notes handed over are listed for `f`: the sale on the screen, or an invoice settlement's receipt.
    Tpagdesdobrado(Money due, NotesFor f, QWidget* parent = nullptr);

    std::optional<Payment> answer() const { return m_answer; }

    // The invoice settlement offers no invoiced part.
    void setInvoiceAllowed(bool allowed);
    // How the customer of an invoiced part is picked; true when picked. Without a picker none is.
    void setCustomerPicker(std::function<bool()> picker) { m_pickCustomer = std::move(picker); }
    // How the credit notes of at most the limit are listed (by default the partial credit-note dialog);
    // their sum, or nothing when cancelled.
    using CreditNotePicker = std::function<std::optional<Money>(Money limit)>;
    void setCreditNotePicker(CreditNotePicker picker) { m_pickCreditNotes = std::move(picker); }

    const SplitPayment& split() const { return m_split; }

protected:
    void showEvent(QShowEvent* e) override;
    void digitKey(int d) override;
    void backKey() override;
    void clearKey() override;
    void okKey() override;

private:
    void take(SplitPayment::Part part);
    void creditNotes();
    void refresh();

    Money m_due;
    NotesFor m_notesFor;
    std::optional<Payment> m_answer;
    SplitPayment m_split;
    bool m_invoiceAllowed = true;
    std::function<bool()> m_pickCustomer;
    CreditNotePicker m_pickCreditNotes;
    QLabel* m_lcdpago;
    QLabel* m_lcdtotal;
    QLabel* m_lcdfalta;
    QLabel* m_lcdentregue;
    QLabel* m_lcdtroco;
    std::array<QLabel*, SplitPayment::PartCount> m_partLabels{};
    std::array<QPushButton*, SplitPayment::PartCount> m_partButtons{};
    Touch::Refusal m_refusal;
};
