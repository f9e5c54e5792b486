#include "till/forms/pagdebito.h"

Tpagdebito::Tpagdebito(QWidget* parent)
    : PaymentConfirmDialog(
          parent, {QStringLiteral("Fecho de Conta - CARTÃO DE DÉBITO"), QStringLiteral("MULTIBANCO"), QString()})
{
    setObjectName(QStringLiteral("pagdebito"));
}
