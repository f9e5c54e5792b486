#pragma once

#include "app/report/reportcursor.h"
#include "app/report/reportrows.h"

#include <QVariant>

#include <optional>
#include <vector>

class Report;

// A report's rows handed one at a time, from wherever the report takes them (its query through a cursor, its rows,
// its callback), with where the next one lies. A row handed stays valid until the one after the next is asked for,
// as group footers print on the row before.
class ReportRowFeed final : public ReportLazyRows
{
public:
    // `seekable`: the rows can be read again from any of them (the query's cursor can go back); otherwise a query's
    // rows are read forward, in the link's transaction.
    ReportRowFeed(Report& report, bool seekable);
    ReportRowFeed(const ReportRowFeed&) = delete;
    ReportRowFeed& operator=(const ReportRowFeed&) = delete;

    // The next row into `values` (null for a report fed by its callback); false when there is none left.
    bool next(const QVariantList*& values);
    // Rows handed so far.
    qint64 position() const { return m_position; }
    // Whether seek() can be asked: not of a report fed by its callback, nor of a query read forward.
    bool canSeek() const;
    // Whether another feed of the report hands the same rows again: not one fed by its callback.
    bool canReread() const;
    // The next row handed is `row` (from 0).
    void seek(qint64 row);

    bool shown(const QVariantList* row, int column, std::string_view text, const QString& mask,
               QString& out) const override;
    std::optional<Money> amount(const QVariantList* row, int column, std::string_view text) const override;

private:
    void readColumn(int k, int column) const override;
    std::string_view text(int k, int column) const override;

    int m_batchSize = ReportCursor::FirstBatch;

    Report& m_r;
    qint64 m_position = 0;
    std::optional<ReportCursor> m_cursor;
    ReportRows m_read;
    // The batch fetched, handed a row at a time as one of two rows in turn: the row handed before stays as it was.
    // A row's values are read as they are asked for, from its batch, which it holds until it is handed again.
    DbHeldRows m_batch;
    int m_next = 0;
    mutable QVariantList m_values[2];
    DbHeldRows m_held[2];
    std::optional<DbStreamRow> m_stream[2];
    int m_row = 0;
};
