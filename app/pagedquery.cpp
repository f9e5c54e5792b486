/*
 * Reads a list's query a page at a time, each page starting after the previous page's last row
 * rather than at a row count. The constructor splits the query at its top-level ORDER BY into a
 * base query and a list of sort keys that ends with the unique column. page() wraps the base in a
 * subquery filtered to rows after a given row in that order. PageCursor keeps each page's last row
 * and feeds it back as the next start. A query whose order cannot be parsed, or whose first page
 * fails for an unknown column, is read whole once; every later page is then empty.
 */
#include "app/pagedquery.h"

#include <QRegularExpression>

namespace {

// Where the query's own ORDER BY starts (outside brackets and quotes), or -1.
qsizetype topLevelOrderBy(const QString& sql)
{
    // The match is anchored at each candidate offset, so only an ORDER BY that begins exactly
    // there counts, and the leading \b keeps a word such as reorder from being taken.
    static const QRegularExpression orderBy(QStringLiteral("\\border\\s+by\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    qsizetype found = -1;
    int depth = 0;
    QChar quote;
    // The scan runs to the end and keeps the last match found at depth 0. A quote stays open until
    // the same character comes again, so a doubled '' inside a string closes and reopens it and
    // leaves the state right.
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            --depth;
        } else if (depth == 0 && (c == u'o' || c == u'O')) {
            const QRegularExpressionMatch m =
                orderBy.match(sql, i, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
            if (m.hasMatch())
                found = i;
        }
    }
    return found;
}

} // namespace

PagedQuery::PagedQuery(const QString& sql, const QString& unique) : m_sql(sql)
{
    const qsizetype at = topLevelOrderBy(sql);
    if (at < 0)
        return;
    static const QRegularExpression byWords(QStringLiteral("^order\\s+by\\s+"),
                                            QRegularExpression::CaseInsensitiveOption);
    QString order = sql.mid(at);
    order.remove(byWords);
    static const QRegularExpression item(QStringLiteral("^\\s*(?:[A-Za-z_][A-Za-z0-9_]*\\.)?([A-Za-z_][A-Za-z0-9_]*)"
                                                        "(?:\\s+(asc|desc))?\\s*$"),
                                         QRegularExpression::CaseInsensitiveOption);
    QList<Key> keys;
    // For example, "ORDER BY c.nome DESC, codigo" gives the parts "c.nome DESC" and " codigo" and
    // the keys (nome, desc) and (codigo, up). The table qualifier is dropped because the outer
    // query names columns through the alias p.
    for (const QString& part : order.split(u',')) {
        const QRegularExpressionMatch m = item.match(part);
        if (!m.hasMatch())
            return; // an expression, NULLS FIRST, a LIMIT ...: read whole
        // captured(2) is empty when no direction is written, and such a key goes up.
        keys.append({m.captured(1).toLower(), m.captured(2).compare(QLatin1String("desc"), Qt::CaseInsensitive) == 0});
    }
    bool hasUnique = false;
    // The unique column breaks ties so no two rows share a place in the order; without it, a page
    // boundary inside a run of equal values would skip or repeat rows.
    for (const Key& k : keys)
        hasUnique = hasUnique || k.column == unique;
    if (!hasUnique)
        keys.append({unique, false});
    // Set only when every part parsed. An early return leaves m_keys empty, so pages() is false.
    m_base = sql.left(at);
    m_keys = keys;
}

QList<QSqlRecord> PagedQuery::page(const Db& db, const QVariantList& params, const QSqlRecord* after, int limit) const
{
    // When unpaged, the first call reads the whole query and any later call returns nothing.
    if (!pages() || m_whole)
        return after ? QList<QSqlRecord>() : db.rows(m_sql, params);
    QVariantList values = params;
    QString where;
    if (after) {
        // Strictly after the last row in the order, NULLs where the server sorts them: last going up,
        // first going down.
        QString tail = QStringLiteral("FALSE");
        // The condition is built from the last key inwards. For keys (nome DESC, codigo) and a
        // last row with nome 'B' and codigo 7, tail first becomes (p.codigo > ? OR p.codigo IS
        // NULL OR (p.codigo = ? AND FALSE)), then (p.nome < ? OR (p.nome = ? AND that)). The
        // values are B, B, 7, 7.
        for (qsizetype i = m_keys.size() - 1; i >= 0; --i) {
            const Key& k = m_keys[i];
            const QVariant v = after->value(k.column);
            const QString c = QStringLiteral("p.") + k.column;
            QString cond;
            QVariantList bound;
            if (v.isNull()) {
                cond = k.desc ? QStringLiteral("(%1 IS NOT NULL OR (%1 IS NULL AND %2))").arg(c, tail)
                              : QStringLiteral("(%1 IS NULL AND %2)").arg(c, tail);
            } else {
                cond = k.desc ? QStringLiteral("(%1 < ? OR (%1 = ? AND %2))").arg(c, tail)
                              : QStringLiteral("(%1 > ? OR %1 IS NULL OR (%1 = ? AND %2))").arg(c, tail);
                bound = {v, v};
            }
            // The values of the inner conditions follow this key's own two.
            tail = cond;
            values = values.mid(0, params.size()) + bound + values.mid(params.size());
        }
        where = QStringLiteral(" WHERE ") + tail;
    }
    QString orderBy;
    for (const Key& k : m_keys) {
        if (!orderBy.isEmpty())
            orderBy += QStringLiteral(", ");
        orderBy += QStringLiteral("p.") + k.column + (k.desc ? QStringLiteral(" DESC") : QString());
    }
    values.append(limit);
    // The subquery lets every key be written as p.column whatever table the original order
    // qualified it with; LIMIT's value was appended last because its ? comes last.
    const QString sql = QStringLiteral("SELECT * FROM (") + m_base + QStringLiteral(") AS p") + where +
                        QStringLiteral(" ORDER BY ") + orderBy + QStringLiteral(" LIMIT ?");
    try {
        return db.rows(sql, values);
    } catch (const DbError& e) {
        // 42703: a list that does not show a column of its order cannot say where its next page starts; it is
        // read whole, as before.
        if (after || e.sqlState().trimmed() != QLatin1String("42703") || db.inTransaction())
            throw;
    }
    // m_whole is mutable so a const page() can record the fallback. From here on pages() is false
    // and later calls return nothing.
    m_whole = true;
    return db.rows(m_sql, params);
}

PageCursor::PageCursor(const QString& sql, const QVariantList& params, const QString& unique)
    : m_query(sql, unique), m_params(params)
{
}

QList<QSqlRecord> PageCursor::next(const Db& db, int limit)
{
    if (m_done)
        return {};
    // m_last is empty before the first page, so the first call reads from the top.
    const QList<QSqlRecord> rows = m_query.page(db, m_params, m_last ? &*m_last : nullptr, limit);
    // A short page ends the list. A full page may be followed by an empty one, which then sets
    // m_done.
    m_done = !m_query.pages() || rows.size() < limit;
    if (!rows.isEmpty())
        m_last = rows.last();
    return rows;
}
