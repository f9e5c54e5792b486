/*
 * Shows a query's documents in a read-only grid, reading pages of 200 rows through a PageCursor
 * keyed on "numero". load replaces the cursor and the rows, then reads further pages until the
 * wanted document or fallback row exists and makes it current, with the grid's signals blocked so
 * that rowChanged runs only once. fetchMore appends later pages, both from scrolling
 * (FetchOnScroll) and from load's search. m_rows and the grid rows stay index-aligned, which
 * currentRecord relies on.
 */
#include "app/controls/documentlistform.h"

#include "app/controls/listframe.h"
#include "app/dm.h"
#include "app/pagedquery.h"
#include "app/ui.h"

#include <QTableWidget>

namespace {

// Rows read per page, both on the first read and on each later fetch.
constexpr int DocumentPageRows = 200;

Db documentListDb()
{
    return Db(Tdm::MainConnection);
}

} // namespace

TDocumentListForm::TDocumentListForm(const QList<DocumentColumn>& columns, QWidget* parent)
    : TcsEZForm(parent), m_columns(columns)
{
}

void TDocumentListForm::buildGrid(const QString& name)
{
    m_grid = NewListGrid(name, int(m_columns.size()), this);
    for (int c = 0; c < m_columns.size(); ++c)
        SetListColumn(m_grid, c, m_columns[c].caption, m_columns[c].width);
    // FetchOnScroll is given a check (a cursor exists and is not at its end) and the action that
    // reads the next page.
    FetchOnScroll(
        m_grid, [this] { return m_cursor && !m_cursor->atEnd(); }, [this] { fetchMore(); });
    // Both handlers run inside Ui::guarded, so a failure in a subclass's handler goes through the
    // program's error path.
    connect(m_grid, &QTableWidget::currentCellChanged, this, [this] { Ui::guarded([this] { rowChanged(); }); });
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this] { Ui::guarded([this] { rowActivated(); }); });
}

TDocumentListForm::~TDocumentListForm() = default;

int TDocumentListForm::currentNumber() const
{
    return currentRecord().value(QStringLiteral("numero")).toInt();
}

QSqlRecord TDocumentListForm::currentRecord() const
{
    // A row outside m_rows, including -1 when no row is current, gives an empty record; its
    // "numero" reads as 0 through toInt.
    const int r = m_grid->currentRow();
    return r >= 0 && r < m_rows.size() ? m_rows[r] : QSqlRecord();
}

int TDocumentListForm::rowOf(int number, qsizetype from) const
{
    // Searches only from `from` onwards, so after each page only the newly read rows are scanned.
    for (qsizetype r = from; r < m_rows.size(); ++r)
        if (m_rows[r].value(QStringLiteral("numero")).toInt() == number)
            return int(r);
    return -1;
}

void TDocumentListForm::load(const ListQuery& query, int number, int fallback)
{
    // The new cursor is built and its first page read before m_cursor is replaced, so a query that
    // throws leaves the old list and cursor in place.
    auto cursor = std::make_unique<PageCursor>(query.sql, query.params, QStringLiteral("numero"));
    m_rows = cursor->next(documentListDb(), DocumentPageRows);
    m_cursor = std::move(cursor);
    {
        // The current row is told once, when the list stands.
        const QSignalBlocker block(m_grid);
        // Clearing the row count first drops every old item before showRows(0) fills the grid from
        // the new rows.
        m_grid->setRowCount(0);
        showRows(0);
        // A number of 0 or below skips the search and goes straight to the fallback.
        int row = number > 0 ? rowOf(number, 0) : -1;
        // A document further down the list: read on until its row is there.
        while (number > 0 && row < 0 && !m_cursor->atEnd()) {
            const qsizetype from = m_rows.size();
            if (!fetchMore())
                break;
            row = rowOf(number, from);
        }
        // The row to fall back on may be further down too.
        while (row < 0 && (fallback < 0 || fallback >= m_rows.size()) && !m_cursor->atEnd())
            if (!fetchMore())
                break;
        // By here the fallback loop has read pages until the fallback index exists or the cursor
        // ended; -1 reads every page. For example, with 320 rows, a fallback of -1 picks row 319
        // and a fallback of 500 also picks row 319.
        if (row < 0 && !m_rows.isEmpty())
            row = fallback < 0 ? int(m_rows.size()) - 1 : qMin(fallback, int(m_rows.size()) - 1);
        if (row >= 0)
            m_grid->setCurrentCell(row, 0);
    }
    // Called after the blocker is gone, so subclasses hear about the new list exactly once, even
    // when no row is current.
    rowChanged();
}

bool TDocumentListForm::fetchMore()
{
    if (!m_cursor || m_cursor->atEnd())
        return false;
    const QList<QSqlRecord> next = m_cursor->next(documentListDb(), DocumentPageRows);
    // An empty page counts as nothing read, which also ends load's search loops.
    if (next.isEmpty())
        return false;
    const qsizetype from = m_rows.size();
    m_rows += next;
    // Signals are blocked while rows are added, so growing the grid during a scroll does not
    // report a current-row change.
    const QSignalBlocker block(m_grid);
    showRows(from);
    return true;
}

void TDocumentListForm::showRows(qsizetype from)
{
    // The row count is set to the full total, but only rows from `from` onward get new items;
    // earlier items stay as they were.
    m_grid->setRowCount(int(m_rows.size()));
    for (qsizetype r = from; r < m_rows.size(); ++r)
        for (int c = 0; c < m_columns.size(); ++c)
            m_grid->setItem(int(r), c, cell(m_rows[r], c));
}

QTableWidgetItem* TDocumentListForm::textCell(const QString& text, int column) const
{
    auto* i = new QTableWidgetItem(text);
    // QList::value gives a default DocumentColumn (left, vertically centred) for a column index
    // outside the list.
    i->setTextAlignment(m_columns.value(column).align);
    return i;
}
