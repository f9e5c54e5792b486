#include "app/db.h"

#include "app/dbcolumns.h"
#include "app/dblink.h"
#include "app/dbrun.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <optional>
#include <vector>

using namespace DbLink;

// --- The hot paths (exec, scalar, rows, forEach) run through libpq on the connection's own link: the values go
// as text parameters of a statement prepared once, instead of a statement text with every value quoted in by
// the driver, and a row is read by its columns' types decided once per result, instead of a QSqlQuery and a
// QSqlRecord built anew per row. The values handed out are those the driver hands out.

int Db::exec(const QString& sql, const QVariantList& params) const
{
    QSqlDatabase db = database();
    if (!onLibpq(db))
        return query(sql, params).numRowsAffected();
    const Result r = runOnLink(m_name, db, sql, params, nullptr);
    return QByteArray(PQcmdTuples(r.get())).toInt();
}

QVariant Db::scalar(const QString& sql, const QVariantList& params) const
{
    QSqlDatabase db = database();
    if (!onLibpq(db)) {
        QSqlQuery q = query(sql, params);
        if (!q.next())
            return {};
        return q.value(0);
    }
    const Result r = runOnLink(m_name, db, sql, params, nullptr);
    if (PQntuples(r.get()) == 0 || PQnfields(r.get()) == 0)
        return {};
    const Column kind = columnOf(PQftype(r.get(), 0));
    return readValue(r.get(), 0, 0, kind, metaTypeOf(kind));
}

QList<QSqlRecord> Db::rows(const QString& sql, const QVariantList& params) const
{
    QList<QSqlRecord> out;
    QSqlDatabase db = database();
    if (!onLibpq(db)) {
        t_forwardOnly = true;
        QSqlQuery q = query(sql, params);
        while (q.next())
            out.append(q.record());
        return out;
    }
    const Result r = runOnLink(m_name, db, sql, params, nullptr);
    const int n = PQntuples(r.get());
    if (n == 0)
        return out;
    const Columns columns(r.get());
    out.reserve(n);
    for (int i = 0; i < n; ++i) {
        QSqlRecord rec = columns.record;
        columns.read(r.get(), i, rec);
        out.append(std::move(rec));
    }
    return out;
}

QList<QVariantList> Db::rowValues(const QString& sql, const QVariantList& params) const
{
    QList<QVariantList> out;
    QSqlDatabase db = database();
    if (!onLibpq(db)) {
        t_forwardOnly = true;
        QSqlQuery q = query(sql, params);
        const int n = q.record().count();
        while (q.next()) {
            QVariantList values;
            values.reserve(n);
            for (int c = 0; c < n; ++c)
                values << q.value(c);
            out << values;
        }
        return out;
    }
    const Result r = runOnLink(m_name, db, sql, params, nullptr);
    const int n = PQntuples(r.get());
    const int width = PQnfields(r.get());
    std::vector<Column> kinds;
    std::vector<QMetaType> types;
    for (int c = 0; c < width; ++c) {
        kinds.push_back(columnOf(PQftype(r.get(), c)));
        types.push_back(metaTypeOf(kinds.back()));
    }
    out.reserve(n);
    for (int i = 0; i < n; ++i) {
        QVariantList values;
        values.reserve(width);
        for (int c = 0; c < width; ++c)
            values << readValue(r.get(), i, c, kinds[c], types[c]);
        out << values;
    }
    return out;
}

void Db::forEach(const QString& sql, const QVariantList& params,
                 const std::function<void(const QSqlRecord&)>& row) const
{
    QSqlDatabase db = database();
    if (!onLibpq(db)) {
        t_forwardOnly = true;
        QSqlQuery q = query(sql, params);
        while (q.next())
            row(q.record());
        return;
    }
    // One record for the whole read: its fields are described once, then only their values change.
    std::optional<Columns> columns;
    QSqlRecord rec;
    const RowSink each = [&](const PGresult* r) {
        if (!columns) {
            columns.emplace(r);
            rec = columns->record;
        }
        columns->read(r, 0, rec);
        row(rec);
    };
    runOnLink(m_name, db, sql, params, &each);
}
