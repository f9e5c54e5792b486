#pragma once

#include "till/forms/touchkeypad.h"
#include "till/payment.h"

#include <array>
#include <functional>

class QPushButton;

// Split payment: cash, cheque, cards and credit notes at once, and a rest left owing on an invoice.
// Each part button takes the typed amount; once the parts cover the total the buttons are done.
// In: SaleTotal, DocCustomerCode. Out on acceptance: AmountTendered, ChangeDue, the split parts and
// DialogOk; with an invoiced part also DocPending 1 and CurrentDocType "FA" with a customer picked.
class Tpagdesdobrado : public KeypadDialog
{
    Q_OBJECT
public:
    explicit Tpagdesdobrado(QWidget* parent = nullptr);

    // The invoice settlement offers no invoiced part.
    void setInvoiceAllowed(bool allowed);
    // How the customer of an invoiced part is picked (by default the touch customer list); true when picked.
    void setCustomerPicker(std::function<bool()> picker) { m_pickCustomer = std::move(picker); }
    // How the credit notes are listed (by default the partial credit-note dialog); true when accepted.
    void setCreditNotePicker(std::function<bool()> picker) { m_pickCreditNotes = std::move(picker); }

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

    SplitPayment m_split;
    bool m_invoiceAllowed = true;
    std::function<bool()> m_pickCustomer;
    std::function<bool()> m_pickCreditNotes;
    QLabel* m_lcdpago;
    QLabel* m_lcdtotal;
    QLabel* m_lcdfalta;
    QLabel* m_lcdentregue;
    QLabel* m_lcdtroco;
    std::array<QLabel*, SplitPayment::PartCount> m_partLabels{};
    std::array<QPushButton*, SplitPayment::PartCount> m_partButtons{};
    Touch::Refusal m_refusal;
};
