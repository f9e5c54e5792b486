#pragma once

#include "till/forms/pagcheque.h"

// "Fecho de Conta - CONSUMO INTERNO": the amount at purchase price, with the notice that prices and
// discounts give way to the products' base prices.
class TpagCI : public PaymentConfirmDialog
{
    Q_OBJECT
public:
    explicit TpagCI(Money due, QWidget* parent = nullptr);
};
