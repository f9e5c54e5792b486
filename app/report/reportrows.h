#pragma once

#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

class Db;

// The rows a report prints: read from a query or added in code.
// Column names are found whatever their case. Numeric columns arrive as Money values.
class ReportRows
{
public:
    ReportRows() = default;
    explicit ReportRows(const QStringList& columns) : m_columns(columns) {}

    // All rows of an executed query. A column name met again gets "_1", "_2" ... appended
    // (vendas.total, documentos.total -> total, total_1).
    static ReportRows fromQuery(QSqlQuery& query);
    // Runs a parameterised statement through the Db layer (throws DbError).
    static ReportRows fromQuery(const Db& db, const QString& sql, const QVariantList& params = {});

    void addRow(const QVariantList& values);
    void clear() { m_rows.clear(); }

    const QStringList& columns() const { return m_columns; }
    int columnIndex(const QString& name) const;
    int rowCount() const { return int(m_rows.size()); }
    bool isEmpty() const { return m_rows.empty(); }
    const QVariantList& row(int index) const { return m_rows[size_t(index)]; }
    QVariant value(int row, const QString& column) const;

private:
    QStringList m_columns;
    std::vector<QVariantList> m_rows;
};
