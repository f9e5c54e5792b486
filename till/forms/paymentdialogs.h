/*
 * Declares the PaymentHost implementation that answers each payment question with a modal dialog
 * parented to the widget given at construction.
 */
#pragma once

#include "till/payment.h"

class QWidget;

// The payment buttons' dialogs as windows over the sales screen.
class PaymentWindows : public PaymentHost
{
public:
    // The parent is only stored and handed to each dialog as its parent; this object does not
    // delete it.
    explicit PaymentWindows(QWidget* parent) : m_parent(parent) {}

    std::optional<CashPayment> askCash(Money due, bool countChange) override;
    bool confirmPayment(Confirmation kind, Money due) override;
    std::optional<CreditNotesPayment> askCreditNotes(Money due) override;
    std::optional<Payment> askSplit(Money due) override;
    std::optional<CreditNoteAmount> askCreditNoteValue(Money proposed) override;
    std::optional<CreditNoteAmount> askCreditNotePercent(Money proposed) override;
    bool confirm(const QString& question) override;
    std::optional<DocumentCustomer> pickCustomer() override;
    std::optional<DocumentCustomer> askCustomerData() override;
    std::optional<QString> askVehicle(int customer) override;

private:
    QWidget* m_parent;
};
