/*
 * Builds the parts every list window shares: a frame with the side bar at the left and a margined
 * column headed by a bold title, a bottom row holding "Sair", a read-only grid with its column
 * setup, paging driven by scrolling or by moving the current row, and the start of filling the
 * bar. BuildListFrame must run first, because AddCloseButton appends to the column it returns. The
 * caller adds its own content to the column between the two. BeginListBar opens an update on the
 * bar that the caller has to end.
 */
#include "app/controls/listframe.h"

#include "app/controls/exbar.h"
#include "app/ui.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

ListFrame BuildListFrame(QWidget* window, const QString& heading)
{
    auto* outer = new QHBoxLayout(window);
    // The outer layout has zero margins and spacing, so the bar touches the window edges; the
    // margins of the content live on the column instead.
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    ListFrame f;
    f.bar = new TExBar(window);
    f.bar->setObjectName(QStringLiteral("bar"));
    outer->addWidget(f.bar);
    f.column = new QVBoxLayout;
    f.column->setContentsMargins(10, 10, 10, 10);
    // Stretch factor 1 hands all extra width to the column, so the bar stays at its own size.
    outer->addLayout(f.column, 1);
    f.heading = new QLabel(heading, window);
    QFont font = f.heading->font();
    font.setBold(true);
    // The heading is scaled from the inherited size, for example 9 pt becomes 12.6 pt.
    font.setPointSizeF(font.pointSizeF() * 1.4);
    f.heading->setFont(font);
    f.column->addWidget(f.heading);
    return f;
}

QPushButton* AddCloseButton(const ListFrame& frame, QWidget* window)
{
    auto* row = new QHBoxLayout;
    // The stretch in front of the button pushes it to the right end of the row.
    row->addStretch();
    auto* b = new QPushButton(QStringLiteral("Sair"), window);
    b->setObjectName(QStringLiteral("btsair"));
    b->setAutoDefault(false);
    row->addWidget(b);
    frame.column->addLayout(row);
    return b;
}

QTableWidget* NewListGrid(const QString& name, int columns, QWidget* parent)
{
    auto* grid = new QTableWidget(0, columns, parent);
    grid->setObjectName(name);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->hide();
    return grid;
}

void SetListColumn(QTableWidget* grid, int column, const QString& caption, int width)
{
    grid->setHorizontalHeaderItem(column, new QTableWidgetItem(caption));
    // Any width of 0 or less stretches the column over the remaining space instead of fixing it.
    if (width > 0)
        grid->setColumnWidth(column, width);
    else
        grid->horizontalHeader()->setSectionResizeMode(column, QHeaderView::Stretch);
}

void FetchOnScroll(QTableWidget* grid, std::function<bool()> more, std::function<void()> fetch)
{
    QScrollBar* bar = grid->verticalScrollBar();
    // A fetch starts once the bar is within 2 steps of its maximum; for example, with a maximum of
    // 120 it starts at 118. more() is checked first, so fetch never runs when no page is left.
    QObject::connect(bar, &QScrollBar::valueChanged, grid, [bar, more, fetch](int value) {
        if (more() && value >= bar->maximum() - 2)
            Ui::guarded(fetch);
    });
    // Moving onto the last row fetches; for example, with 50 rows it fires at row 49. With an
    // empty grid, row -1 equals rowCount() - 1, so clearing the current cell also fetches while
    // more() holds.
    QObject::connect(grid, &QTableWidget::currentCellChanged, grid, [grid, more, fetch](int row) {
        if (more() && row >= grid->rowCount() - 1)
            Ui::guarded(fetch);
    });
}

void BeginListBar(TExBar* bar)
{
    bar->BeginUpdate();
    bar->SetColorBitmap(ExBarBlueSkin());
    bar->SetGroupIcons(ExBarIcons32());
    bar->SetItemIcons(ExBarIcons16());
}
