#pragma once

#include "app/db.h"

#include <QList>
#include <QSqlRecord>
#include <QString>
#include <QVariantList>

#include <optional>

// A list's query read a page at a time in the list's own order. Each page starts after the last row of the
// page before (by the values of the order's columns, not by counting rows), so the first rows show at once
// whatever the table's size and a page deep in the list costs what the first one does.
class PagedQuery
{
public:
    // `sql` is the whole query, ending in its ORDER BY; `unique` is the column that tells two rows apart,
    // added to the order where the order does not end in it. An order of plain columns (each ASC or DESC,
    // optionally qualified by its table) pages; any other query is read whole on the first page.
    explicit PagedQuery(const QString& sql, const QString& unique = QStringLiteral("codigo"));

    bool pages() const { return !m_keys.isEmpty() && !m_whole; }

    // The first `limit` rows, or the `limit` rows after `after` (the last row of the previous page).
    // `params` bind the query's own '?'.
    QList<QSqlRecord> page(const Db& db, const QVariantList& params, const QSqlRecord* after, int limit) const;

private:
    struct Key
    {
        QString column;
        bool desc = false;
    };

    QString m_sql;
    QString m_base; // without its ORDER BY
    QList<Key> m_keys;
    mutable bool m_whole = false;
};

// A list's whole query: its text, ending in its ORDER BY, and the values of its '?'.
struct ListQuery
{
    QString sql;
    QVariantList params;
};

// A list's query read on page after page: remembers where the last page ended.
class PageCursor
{
public:
    PageCursor(const QString& sql, const QVariantList& params, const QString& unique = QStringLiteral("codigo"));
    // The first page, then each following one; empty after the last.
    QList<QSqlRecord> next(const Db& db, int limit);
    bool atEnd() const { return m_done; }

private:
    PagedQuery m_query;
    QVariantList m_params;
    std::optional<QSqlRecord> m_last;
    bool m_done = false;
};
