#pragma once

#include "till/forms/pagcheque.h"
#include "till/payment.h"

class QPushButton;

// Cash payment without change: shows the total and asks for confirmation. Answers the total as handed
// over exactly, with the paper toggle, on OK.
class Tpagnum2 : public PaymentConfirmDialog
{
    Q_OBJECT
public:
    explicit Tpagnum2(Money due, QWidget* parent = nullptr);

    std::optional<CashPayment> answer() const;

protected:
    void ok() override;

private:
    bool m_print = true;
    QPushButton* m_paperon;
    QPushButton* m_paperoff;
};
