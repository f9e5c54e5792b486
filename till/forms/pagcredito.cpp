/*
 * Configures PaymentConfirmDialog for a credit-card closing, with its title, caption and an empty
 * notice text.
 */
#include "till/forms/pagcredito.h"

Tpagcredito::Tpagcredito(Money due, QWidget* parent)
    : PaymentConfirmDialog(
          due, parent,
          {QStringLiteral("Fecho de Conta - CARTÃO DE CRÉDITO"), QStringLiteral("CARTÃO CRÉDITO"), QString()})
{
    setObjectName(QStringLiteral("pagcredito"));
}
