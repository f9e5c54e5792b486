#pragma once

#include "till/payment.h"

class QWidget;

// The payment buttons' dialogs as windows over the sales screen.
class PaymentWindows : public PaymentHost
{
public:
    explicit PaymentWindows(QWidget* parent) : m_parent(parent) {}
    bool runDialog(Dialog dialog) override;

private:
    QWidget* m_parent;
};
