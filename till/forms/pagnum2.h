#pragma once

#include "till/forms/pagcheque.h"

class QPushButton;

// Cash payment without change: shows the total and asks for confirmation. In: SaleTotal.
// Out on acceptance: PrintEnabled (the paper toggle) and DialogOk.
class Tpagnum2 : public PaymentConfirmDialog
{
    Q_OBJECT
public:
    explicit Tpagnum2(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* e) override;
    void ok() override;

private:
    QPushButton* m_paperon;
    QPushButton* m_paperoff;
};
