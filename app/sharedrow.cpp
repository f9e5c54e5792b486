#include "app/sharedrow.h"

#include "app/db.h"

namespace {

// "a", "a" e "b", "a", "b" e "c".
QString quotedList(const QStringList& names)
{
    QStringList quoted;
    for (const QString& n : names)
        quoted << u'"' + n + u'"';
    const QString last = quoted.takeLast();
    return quoted.isEmpty() ? last : quoted.join(QStringLiteral(", ")) + QStringLiteral(" e ") + last;
}

} // namespace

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

    QStringList sets, conflicts;
    QVariantList values;
    QVariantList after = *stored;
    for (qsizetype i = 0; i < row.columns.size(); ++i) {
        if (confirmed[i] == shown[i])
            continue;
        if (stored->at(i) != loaded[i] && stored->at(i) != confirmed[i])
            conflicts << row.captions.value(i, row.columns[i]);
        sets << row.columns[i] + QStringLiteral(" = ?");
        values << confirmed[i];
        after[i] = confirmed[i];
    }
    if (!conflicts.isEmpty())
        return {QStringLiteral("Outro posto de trabalho alterou %1 depois de esta janela abrir.\n"
                               "Nada foi gravado: saia e abra a janela de novo para ver o que está gravado.")
                    .arg(quotedList(conflicts)),
                *stored};
    if (!sets.isEmpty())
        db.exec(QStringLiteral("UPDATE %1 SET %2").arg(row.table, sets.join(QStringLiteral(", "))), values);
    return {QString(), after};
}
