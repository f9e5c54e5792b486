/*
 * Configures PaymentConfirmDialog for an internal-consumption closing: its window title, the
 * "Total" caption, the notice that prices go back to base prices, and two flags set false.
 */
#include "till/forms/pagci.h"

TpagCI::TpagCI(Money due, QWidget* parent)
    : PaymentConfirmDialog(due, parent,
                           {QStringLiteral("Fecho de Conta - CONSUMO INTERNO"), QStringLiteral("Total"),
                            QStringLiteral("Atenção: o consumo interno irá remover todos os descontos e "
                                           "alteração de preços, atribuindo o preço base dos produtos."),
                            false, false})
{
    setObjectName(QStringLiteral("pagci"));
}
