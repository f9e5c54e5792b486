#pragma once

#include "till/forms/pagcheque.h"

// "Fecho de Conta - CARTÃO DE DÉBITO".
class Tpagdebito : public PaymentConfirmDialog
{
    Q_OBJECT
public:
    explicit Tpagdebito(Money due, QWidget* parent = nullptr);
};
