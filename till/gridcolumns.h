#pragma once

#include <QList>
#include <QString>

// The seven columns of the till's sales grid, kept in section "COLUNAS" of "Tavix.ini".
struct GridColumn
{
    QString field;
    QString title;
    int width = 0;
    bool visible = true;
};

namespace GridColumns {

inline constexpr int Count = 7;

// The layout as the file holds it, with the defaults for missing keys. A width that is not a whole number
// falls back to the column's default width.
QList<GridColumn> load(const QString& iniPath);
// Writes the 21 keys of the layout.
bool save(const QString& iniPath, const QList<GridColumn>& columns);

// Visibility of a column by the field it shows (section CAMPOS); other fields stay visible.
bool visibleByField(const QString& field);

} // namespace GridColumns
