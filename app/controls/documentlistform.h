#pragma once

#include "app/controls/ezform.h"

#include <QSqlRecord>

#include <memory>

class PageCursor;
struct ListQuery;
class QTableWidget;
class QTableWidgetItem;

// A column of a document list's grid.
struct DocumentColumn
{
    QString caption;
    int width = 0; // 0: takes the rest
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
};

// The form every list of documents is built on: a read-only grid of what the list's query finds, in the query's
// order, read a page at a time as the user scrolls or keys down; one row is current, and after an action the
// list is read again and finds its document again. A list supplies its query and filters, its cells, its buttons
// and its actions; each row's key is its document's "numero".
class TDocumentListForm : public TcsEZForm
{
    Q_OBJECT
public:
    TDocumentListForm(const QList<DocumentColumn>& columns, QWidget* parent = nullptr);
    ~TDocumentListForm() override;

    // The number of the document on the current row; 0 when none.
    int currentNumber() const;
    QSqlRecord currentRecord() const;

protected:
    // Makes the grid, named `name`; a list calls it where the grid comes among its controls, so that Tab and Enter
    // reach it in its place.
    void buildGrid(const QString& name);
    // Reads the list anew from `query` and makes current the row of document `number`, reading on until it is
    // there; when it is not (or `number` is 0), the row `fallback`, or the last row when that is -1.
    void load(const ListQuery& query, int number, int fallback);
    // Reads the next page onto the grid; false when there was none.
    bool fetchMore();
    bool isEmpty() const { return m_rows.isEmpty(); }
    const QList<QSqlRecord>& records() const { return m_rows; }

    // The grid's item for `column` of `row`.
    virtual QTableWidgetItem* cell(const QSqlRecord& row, int column) const = 0;
    // The current row changed, or the list was read again.
    virtual void rowChanged() {}
    // A row was double-clicked.
    virtual void rowActivated() {}
    // An item showing `text` aligned as `column` says.
    QTableWidgetItem* textCell(const QString& text, int column) const;

    QTableWidget* m_grid = nullptr;

private:
    void showRows(qsizetype from);
    int rowOf(int number, qsizetype from) const;

    QList<DocumentColumn> m_columns;
    QList<QSqlRecord> m_rows; // the rows read so far
    std::unique_ptr<PageCursor> m_cursor;
};
