#include "app/report/reportrows.h"

#include "app/db.h"

ReportRecordReader::ReportRecordReader(const DbStreamRow& first)
{
    for (int i = 0; i < first.count(); ++i) {
        const QString base = first.name(i);
        QString name = base;
        for (int n = 1; m_columns.contains(name, Qt::CaseInsensitive); ++n)
            name = base + u'_' + QString::number(n);
        m_columns << name;
        m_kinds.push_back(first.isNumber(i) ? Kind::Number : first.isMoment(i) ? Kind::Moment : Kind::Plain);
    }
}

void ReportRecordReader::read(const DbStreamRow& row, QVariantList& values) const
{
    const int n = int(m_kinds.size());
    values.resize(n);
    QVariant* out = values.data();
    for (int i = 0; i < n; ++i) {
        switch (m_kinds[size_t(i)]) {
        case Kind::Number:
            // Kept exact: NUMERIC columns come as text under the high-precision policy.
            row.read(i, DbStreamRow::As::Money, out[i]);
            break;
        case Kind::Moment:
            row.read(i, DbStreamRow::As::Moment, out[i]);
            break;
        case Kind::Plain:
            row.read(i, DbStreamRow::As::Plain, out[i]);
            break;
        }
    }
}

ReportRows ReportRows::fromQuery(const Db& db, const QString& sql, const QVariantList& params)
{
    std::optional<ReportRecordReader> reader;
    ReportRows rows;
    db.forEachRow(sql, params, [&](const DbStreamRow& row) {
        if (!reader) {
            reader.emplace(row);
            rows.m_columns = reader->columns();
        }
        reader->read(row, rows.m_rows.emplace_back());
    });
    return rows;
}

ReportRows ReportRows::fromQuery(const ReportQuery& q)
{
    return fromQuery(Db(q.connection), q.sql, q.params);
}

void ReportRows::addRow(const QVariantList& values)
{
    m_rows.push_back(values);
}

int ReportRows::columnIndex(const QString& name) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant ReportRows::value(int row, const QString& column) const
{
    const int c = columnIndex(column);
    if (c < 0 || row < 0 || row >= rowCount())
        return {};
    const QVariantList& r = m_rows[size_t(row)];
    return c < r.size() ? r[c] : QVariant();
}

bool hasRows(const ReportQuery& q)
{
    // The server drops the query's order and stops at its first row.
    return Db(q.connection).scalar(QStringLiteral("SELECT EXISTS (") + q.sql + u')', q.params).toBool();
}
