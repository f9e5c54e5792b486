#include "app/report/reportrows.h"

#include "app/db.h"

#include <QSqlField>
#include <QSqlRecord>

ReportRows ReportRows::fromQuery(QSqlQuery& query)
{
    const QSqlRecord rec = query.record();
    QStringList names;
    std::vector<bool> numeric;
    for (int i = 0; i < rec.count(); ++i) {
        const QString base = rec.fieldName(i);
        QString name = base;
        for (int n = 1; names.contains(name, Qt::CaseInsensitive); ++n)
            name = base + u'_' + QString::number(n);
        names << name;
        // NUMERIC columns come as text under the high-precision policy; keep them exact.
        const int type = rec.field(i).metaType().id();
        numeric.push_back(type == QMetaType::Double || type == QMetaType::Float);
    }
    ReportRows rows(names);
    while (query.next()) {
        QVariantList values;
        values.reserve(rec.count());
        for (int i = 0; i < rec.count(); ++i) {
            QVariant v = query.value(i);
            if (numeric[size_t(i)] && !v.isNull())
                v = QVariant::fromValue(Money::fromSql(v));
            values << v;
        }
        rows.m_rows.push_back(std::move(values));
    }
    return rows;
}

ReportRows ReportRows::fromQuery(const Db& db, const QString& sql, const QVariantList& params)
{
    QSqlQuery q = db.query(sql, params);
    return fromQuery(q);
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
