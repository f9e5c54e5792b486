/*
 * Shows sale lines in a read-only, single-row-selection table whose columns come from a GridColumn
 * list. setColumns() builds the headers, widths and visibility, and lets a "descricao" column
 * stretch. showLines() rebuilds every row from the records by field name, formats each value
 * through cellText(), then widens numeric columns that are too narrow. columns() reports the
 * current widths back, so changes the operator made can be read.
 */
#include "till/forms/salesgrid.h"

#include "app/money.h"
#include "app/settings.h"
#include "till/tillengine.h"

#include <QHeaderView>

TSalesGrid::TSalesGrid(QWidget* parent) : QTableWidget(parent)
{
    setObjectName(QStringLiteral("lista"));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // The grid never takes keyboard focus; rows change through selectRow() in showLines().
    setFocusPolicy(Qt::NoFocus);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(26);
    horizontalHeader()->setHighlightSections(false);
    setAlternatingRowColors(true);
    setWordWrap(false);
}

void TSalesGrid::setColumns(const QList<GridColumn>& columns)
{
    m_columns = columns;
    setColumnCount(int(columns.size()));
    for (int c = 0; c < columns.size(); ++c) {
        setHorizontalHeaderItem(c, new QTableWidgetItem(columns[c].title));
        setColumnWidth(c, columns[c].width);
        setColumnHidden(c, !columns[c].visible);
        // The description takes the room the other columns leave.
        horizontalHeader()->setSectionResizeMode(c, columns[c].field.compare(u"descricao", Qt::CaseInsensitive) == 0
                                                        ? QHeaderView::Stretch
                                                        : QHeaderView::Interactive);
    }
}

QList<GridColumn> TSalesGrid::columns() const
{
    QList<GridColumn> list = m_columns;
    for (int c = 0; c < list.size(); ++c)
        list[c].width = columnWidth(c) > 0 ? columnWidth(c) : list[c].width;
    return list;
}

QString TSalesGrid::cellText(const QString& field, const QVariant& value)
{
    // Null SQL values show as a blank cell.
    if (value.isNull())
        return QString();
    const QString f = field.toLower();
    static const QStringList amounts = {QStringLiteral("valor"), QStringLiteral("preco"), QStringLiteral("preco2"),
                                        QStringLiteral("pr1"),   QStringLiteral("pr2"),   QStringLiteral("pr3")};
    if (amounts.contains(f)) {
        const int decimals = settings().PriceDecimals != CurrencyDecimals() ? settings().PriceDecimals : 2;
        return Money::fromSql(value).format(decimals);
    }
    if (f == u"qtd" || f == u"qtd2" || f == u"desconto" || f == u"dcomercial")
        return GeneralNumber(Money::fromSql(value));
    return value.toString();
}

void TSalesGrid::showLines(const QList<QSqlRecord>& lines, int currentRow)
{
    // Every call rebuilds all cells, and setItem() deletes any item that was already in a cell.
    setRowCount(int(lines.size()));
    for (int r = 0; r < lines.size(); ++r) {
        for (int c = 0; c < m_columns.size(); ++c) {
            const QString& field = m_columns[c].field;
            auto* item = new QTableWidgetItem(cellText(field, lines[r].value(field)));
            const QString f = field.toLower();
            // Text columns keep the default left alignment; every other column is right-aligned.
            if (f != u"descricao" && f != u"comentario")
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            setItem(r, c, item);
        }
    }
    // An amount in the thousands reads whole: its column widens, the description gives up the room.
    for (int c = 0; c < m_columns.size(); ++c) {
        const QString f = m_columns[c].field.toLower();
        // Columns only grow here, never shrink; hidden columns and the two text columns are left
        // alone.
        if (f != u"descricao" && f != u"comentario" && !isColumnHidden(c) && columnWidth(c) < sizeHintForColumn(c))
            setColumnWidth(c, sizeHintForColumn(c));
    }
    // An out-of-range row, such as -1 for an empty sale, clears the selection instead.
    if (currentRow >= 0 && currentRow < rowCount()) {
        selectRow(currentRow);
        scrollToItem(item(currentRow, 0));
    } else {
        clearSelection();
    }
}
