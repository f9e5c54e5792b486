/*
 * Configures PaymentConfirmDialog for a debit-card closing, with title, "MULTIBANCO" caption and
 * empty notice.
 */
#include "till/forms/pagdebito.h"

Tpagdebito::Tpagdebito(Money due, QWidget* parent)
    : PaymentConfirmDialog(
          due, parent, {QStringLiteral("Fecho de Conta - CARTÃO DE DÉBITO"), QStringLiteral("MULTIBANCO"), QString()})
{
    setObjectName(QStringLiteral("pagdebito"));
}
