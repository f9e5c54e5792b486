#pragma once

#include "app/controls/masterlist.h"

// The two sort orders of the code tables, by code (tag 5) and by description (tag 6), on `select` (the
// query without its ORDER BY).
inline QList<MasterSort> CodeDescriptionSorts(const QString& select)
{
    return {{QStringLiteral("Código"), QStringLiteral("Ordenar lista por código"), 4,
             select + QStringLiteral(" order by codigo")},
            {QStringLiteral("Descrição"), QStringLiteral("Ordenar lista por descrição"), 5,
             select + QStringLiteral(" order by descricao")}};
}

inline QList<MasterColumn> CodeDescriptionColumns()
{
    return {{QStringLiteral("codigo"), QStringLiteral("Código"), 80},
            {QStringLiteral("descricao"), QStringLiteral("Descrição")}};
}

#include <QLineEdit>
#include <QRegularExpressionValidator>

// An edit box that takes digits only, at most maxLength of them.
inline void SetDigitsOnly(QLineEdit* edit, int maxLength)
{
    edit->setMaxLength(maxLength);
    edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(maxLength)), edit));
}
