#pragma once

#include <QString>

#include <functional>

class QLabel;
class QPushButton;
class QTableWidget;
class QVBoxLayout;
class QWidget;
class TExBar;

// The frame every list window shares: the side bar on the left; on its right a column with margins that
// starts with the bold heading and ends, once the window has filled it, with "Sair" at the bottom right.
struct ListFrame
{
    TExBar* bar;
    QLabel* heading;
    QVBoxLayout* column;
};

ListFrame BuildListFrame(QWidget* window, const QString& heading);
// "Sair" in a row of its own at the end of the column; it closes nothing itself.
QPushButton* AddCloseButton(const ListFrame& frame, QWidget* window);

// A read-only grid chosen by whole rows, one at a time, without row numbers.
QTableWidget* NewListGrid(const QString& name, int columns, QWidget* parent);
// Column `column` titled `caption`, `width` pixels wide, or taking the rest when width is 0.
void SetListColumn(QTableWidget* grid, int column, const QString& caption, int width);
// A grid that holds the rows read so far reads the next page (`fetch`, while `more` says there is one) as the
// user nears their end, by scrolling or by the keys.
void FetchOnScroll(QTableWidget* grid, std::function<bool()> more, std::function<void()> fetch);

// Begins filling the bar with the skin and icons of the lists; the caller adds groups and ends the update.
void BeginListBar(TExBar* bar);
