#include "app/dbrow.h"

#include "app/db.h"

QVariant DbRow::value(const QString& column) const
{
    const int i = m_record.indexOf(column);
    if (i < 0)
        throw DbError(QStringLiteral("A consulta não tem a coluna \"%1\".").arg(column));
    return m_record.value(i);
}

QVariant DbRow::next()
{
    if (m_next >= m_record.count())
        throw DbError(QStringLiteral("A consulta só tem %1 colunas.").arg(m_record.count()));
    return m_record.value(m_next++);
}
