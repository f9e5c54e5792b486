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
