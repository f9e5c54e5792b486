#pragma once

#include "till/forms/pagcheque.h"

// "Fecho de Conta - CARTÃO DE CRÉDITO".
class Tpagcredito : public PaymentConfirmDialog
{
    Q_OBJECT
public:
    explicit Tpagcredito(Money due, QWidget* parent = nullptr);
};
