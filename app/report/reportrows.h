#pragma once

#include "app/money.h"
#include "app/report/reporttextblocks.h"

#include <QString>
#include <QStringDecoder>
#include <QStringList>
#include <QVariant>

#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class Db;
class DbStreamRow;

// Whether a row's text is the one kept from an earlier row. Most are a few bytes: compared here, eight at a time,
// rather than through a call to memcmp, which costs more than the comparison for texts that short.
inline bool sameBytes(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    size_t i = 0;
    for (; i + 8 <= a.size(); i += 8) {
        quint64 x, y;
        std::memcpy(&x, a.data() + i, 8);
        std::memcpy(&y, b.data() + i, 8);
        if (x != y)
            return false;
    }
    for (; i < a.size(); ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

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
    // One column's value into `into`, as read() puts it.
    void read(const DbStreamRow& row, int column, QVariant& into) const;
    // What the column's value shows through `mask` (as ReportFormat::masked gives it), made from `text`, the row's
    // own text of the column, without reading the value; false for a value that must be read to be shown.
    bool shown(const DbStreamRow& row, int column, std::string_view text, const QString& mask, QString& out) const;
    // The amount of a NUMERIC column read as an amount, from its text; none for any other.
    std::optional<Money> amount(int column, std::string_view text) const;

private:
    enum class Kind : unsigned char { Plain, Number, Moment };
    QStringList m_columns;
    std::vector<Kind> m_kinds;
    // How each column's text is shown straight: Other for none.
    std::vector<unsigned char> m_texts;
    // The amount last read from a column's text.
    mutable int m_amountColumn = -1;
    mutable std::string m_amountText;
    mutable std::optional<Money> m_amount;
    // Where the texts shown straight are written.
    mutable ReportTextBlocks m_shown;
    // As QString::fromUtf8 reads, an initial byte order mark left out.
    mutable QStringDecoder m_utf8{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless};
};

// Rows whose values are read as they are asked for: a listing prints most columns straight from the server's text,
// and reads as values only those it sums, groups by or hands to code. Two rows at a time, as a feed hands them; a row
// of others is left as it is.
class ReportLazyRows
{
public:
    // Reads the row's column when it was not read yet.
    void need(const QVariantList* row, int column) const
    {
        const int k = slotOf(row);
        if (k >= 0 && isUnread(k, column))
            readColumn(k, column);
    }
    // The text of a column not read yet, not NULL: what it shows is then made from it (shown()). Without data for
    // none.
    std::string_view unreadText(const QVariantList* row, int column) const
    {
        const int k = slotOf(row);
        return k >= 0 && isUnread(k, column) ? text(k, column) : std::string_view();
    }
    // What that column shows through `mask`, made from `text`; false when its value must be read to be shown.
    virtual bool shown(const QVariantList* row, int column, std::string_view text, const QString& mask,
                       QString& out) const = 0;
    // The amount that column holds, read from `text` as its value would be; none when the value must be read.
    virtual std::optional<Money> amount(const QVariantList* row, int column, std::string_view text) const = 0;

protected:
    ~ReportLazyRows() = default;
    int slotOf(const QVariantList* row) const { return row == m_rows[0] ? 0 : row == m_rows[1] ? 1 : -1; }
    bool isUnread(int k, int column) const { return column >= 0 && column < 64 && (m_unread[k] >> column & 1); }
    // Reads the column into its place and marks it read.
    virtual void readColumn(int k, int column) const = 0;
    virtual std::string_view text(int k, int column) const = 0;

    const QVariantList* m_rows[2] = {};
    mutable quint64 m_unread[2] = {};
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
