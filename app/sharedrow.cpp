/*
 * Writes a window's confirmation into a one-row table the workstations share, inside the caller's
 * transaction. Under a table lock it rereads the row and inserts the confirmed values into an
 * empty table. Otherwise it weighs each column's edit with FieldEdits::refusal and updates only
 * the changed columns.
 */
#include "app/sharedrow.h"

#include "app/db.h"
#include "app/fieldedit.h"

SharedRowSaved SaveSharedRow(const Db& db, const SharedRow& row, const QVariantList& loaded, const QVariantList& shown,
                             const QVariantList& confirmed)
{
    Q_ASSERT(loaded.size() == row.columns.size() && shown.size() == row.columns.size() &&
             confirmed.size() == row.columns.size());
    // Two workstations confirming at once: the second reads what the first wrote.
    db.exec(QStringLiteral("LOCK TABLE %1 IN SHARE ROW EXCLUSIVE MODE").arg(row.table));
    const std::optional<QVariantList> stored = row.read(db);
    if (!stored) {
        QStringList marks;
        for (qsizetype i = 0; i < row.columns.size(); ++i)
            marks << QStringLiteral("?");
        db.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                    .arg(row.table, row.columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                confirmed);
        return {QString(), confirmed};
    }

    QStringList sets;
    QVariantList values;
    QVariantList after = *stored;
    QList<FieldEdit> fields;
    for (qsizetype i = 0; i < row.columns.size(); ++i) {
        // A missing caption falls back to the column name; `after` takes only the changed values,
        // so it matches the row once the UPDATE runs.
        fields << FieldEdit{row.captions.value(i, row.columns[i]), loaded[i], shown[i], confirmed[i], stored->at(i)};
        if (!fields.last().changed())
            continue;
        sets << row.columns[i] + QStringLiteral(" = ?");
        values << confirmed[i];
        after[i] = confirmed[i];
    }
    if (const QString refusal = FieldEdits::refusal(fields); !refusal.isEmpty())
        return {refusal, *stored};
    if (!sets.isEmpty())
        db.exec(QStringLiteral("UPDATE %1 SET %2").arg(row.table, sets.join(QStringLiteral(", "))), values);
    return {QString(), after};
}
