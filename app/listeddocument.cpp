/*
 * Locks one documentos row with FOR UPDATE and classifies it against the amount a window showed.
 * The result is Gone when there is no row, Closed when the open condition is false, Changed when
 * the amount differs, and AsListed otherwise. The caller must have a transaction open, since the
 * lock lasts until it ends.
 */
#include "app/listeddocument.h"

#include "app/db.h"

ListedRow LockListed(const Db& db, const ListedAs& as, int numero, Money shown)
{
    // Under a concurrent write the lock waits, and the row read is the one that write left.
    const QString columns = as.columns.isEmpty() ? QString() : as.columns + QStringLiteral(", ");
    // The open condition's values go first, because its "?" come before those of the WHERE, which
    // take the kind's code and numero.
    const QList<QSqlRecord> rows =
        db.rows(QStringLiteral("SELECT %1(%2) AS listed_open, %3 AS listed_amount FROM documentos WHERE doc = ? AND "
                               "numero = ? FOR UPDATE")
                    .arg(columns, as.open, as.amount),
                as.openValues + QVariantList{as.doc.code(), numero});
    ListedRow out;
    if (rows.isEmpty())
        return out;
    out.row.emplace(rows.first());
    if (!out.row->toBool(QStringLiteral("listed_open")))
        out.state = ListedState::Closed;
    else if (out.row->toMoney(QStringLiteral("listed_amount")) != shown)
        out.state = ListedState::Changed;
    else
        out.state = ListedState::AsListed;
    return out;
}
