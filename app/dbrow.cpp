/*
 * Reads a query row's values either by column name or by moving forward one position at a time.
 * Both ways throw DbError, naming the missing column or giving the column count, instead of
 * returning an empty value.
 */
#include "app/dbrow.h"

#include "app/db.h"

int DbRow::indexOf(const QSqlRecord& columns, const QString& column)
{
    const int i = columns.indexOf(column);
    if (i < 0)
        throw DbError(QStringLiteral("A consulta não tem a coluna \"%1\".").arg(column));
    return i;
}

QVariant DbRow::value(const QString& column) const
{
    return m_record.value(indexOf(m_record, column));
}

QVariant DbRow::next()
{
    if (m_next >= m_record.count())
        throw DbError(QStringLiteral("A consulta só tem %1 colunas.").arg(m_record.count()));
    return m_record.value(m_next++);
}
