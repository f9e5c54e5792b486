#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <vector>

class Db;
class DbStreamRow;

// How a report names and holds the columns of a query's rows: a column name met again gets "_1", "_2" ...
// appended (vendas.total, documentos.total -> total, total_1); numeric columns arrive as Money values.
class ReportRecordReader
{
public:
    // Takes the names and types from the first row; the same for every row of the query.
    explicit ReportRecordReader(const DbStreamRow& first);
    const QStringList& columns() const { return m_columns; }
    // Fills `values` from `row`, reusing its storage.
    void read(const DbStreamRow& row, QVariantList& values) const;

private:
    enum class Kind : unsigned char { Plain, Number, Moment };
    QStringList m_columns;
    std::vector<Kind> m_kinds;
};

// A statement whose rows a report reads as they come, through the Db layer, without keeping them.
struct ReportQuery
{
    QString connection; // the Db layer's connection name
    QString sql;
    QVariantList params;
};

// The rows a report prints: read from a query or added in code.
// Column names are found whatever their case. Numeric columns arrive as Money values.
class ReportRows
{
public:
    ReportRows() = default;
    explicit ReportRows(const QStringList& columns) : m_columns(columns) {}

    // Runs a parameterised statement through the Db layer (throws DbError).
    static ReportRows fromQuery(const Db& db, const QString& sql, const QVariantList& params = {});
    static ReportRows fromQuery(const ReportQuery& q);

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

// Where a report's rows come from: a query read as the report prints, or rows at hand.
struct ReportSource
{
    ReportSource() = default;
    ReportSource(ReportRows r) : rows(std::move(r)) {}
    ReportSource(ReportQuery q) : query(std::move(q)) {}

    ReportRows rows;
    std::optional<ReportQuery> query;
};

// Whether a query has a row at all, without reading its rows (throws DbError).
bool hasRows(const ReportQuery& q);
