#include "app/report/reportrows.h"

#include "app/db.h"

#include <QSqlField>
#include <QSqlRecord>

ReportRecordReader::ReportRecordReader(const QSqlRecord& first)
{
    for (int i = 0; i < first.count(); ++i) {
        const QString base = first.fieldName(i);
        QString name = base;
        for (int n = 1; m_columns.contains(name, Qt::CaseInsensitive); ++n)
            name = base + u'_' + QString::number(n);
        m_columns << name;
        // NUMERIC columns come as text under the high-precision policy; keep them exact.
        const int type = first.field(i).metaType().id();
        m_numeric.push_back(type == QMetaType::Double || type == QMetaType::Float);
    }
}

void ReportRecordReader::read(const QSqlRecord& rec, QVariantList& values) const
{
    const int n = int(m_numeric.size());
    values.resize(n);
    for (int i = 0; i < n; ++i) {
        QVariant v = rec.value(i);
        if (m_numeric[size_t(i)] && !v.isNull())
            v = QVariant::fromValue(Money::fromSql(v));
        values[i] = std::move(v);
    }
}

ReportRows ReportRows::fromQuery(QSqlQuery& query)
{
    const ReportRecordReader reader(query.record());
    ReportRows rows(reader.columns());
    while (query.next()) {
        QVariantList values;
        reader.read(query.record(), values);
        rows.m_rows.push_back(std::move(values));
    }
    return rows;
}

ReportRows ReportRows::fromQuery(const Db& db, const QString& sql, const QVariantList& params)
{
    QSqlQuery q = db.query(sql, params);
    return fromQuery(q);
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
