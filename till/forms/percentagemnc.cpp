/*
 * Configures the shared credit-note entry dialog for a whole percentage with a "%" sign, named
 * "percentagemNC".
 */
#include "till/forms/percentagemnc.h"

#include <algorithm>

// The proposal's units are clamped to 0..99 for the two-digit entry: for example, 150 becomes 99
// and -5 becomes 0.
TpercentagemNC::TpercentagemNC(Money proposed, QWidget* parent)
    : CreditNoteIssueDialog(parent, QStringLiteral("Valor de Desconto da Nota de Crédito"),
                            QStringLiteral("Percentagem de desconto a emitir"), KeypadCount(0, 2), QStringLiteral("%"),
                            qint64(std::clamp<std::int64_t>(proposed.units(), 0, 99)))
{
    setObjectName(QStringLiteral("percentagemNC"));
}
