#include "till/forms/pagcredito.h"

Tpagcredito::Tpagcredito(QWidget* parent)
    : PaymentConfirmDialog(
          parent, {QStringLiteral("Fecho de Conta - CARTÃO DE CRÉDITO"), QStringLiteral("CARTÃO CRÉDITO"), QString()})
{
    setObjectName(QStringLiteral("pagcredito"));
}
