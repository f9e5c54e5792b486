#include "masterdata/documentversion.h"

#include "app/db.h"

QVariant lockDocumentVersion(const Db& db, const QString& table, const QString& keyColumn, int key)
{
    const QString sql = QStringLiteral("SELECT xmin::text FROM %1 WHERE %2 = ? FOR UPDATE").arg(table, keyColumn);
    const QVariant v = db.scalar(sql, {key});
    // The row waited on was deleted by a save that inserted it again: this statement's snapshot predates that
    // row, the next statement's does not.
    return v.isValid() ? v : db.scalar(sql, {key});
}
