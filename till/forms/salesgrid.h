#pragma once

#include "till/gridcolumns.h"

#include <QSqlRecord>
#include <QTableWidget>

// The sales grid `lista`: the session's lines in id order, whole rows selected, seven columns whose
// field, title and width come from section "COLUNAS" of "Tavix.ini".
class TSalesGrid : public QTableWidget
{
    Q_OBJECT
public:
    explicit TSalesGrid(QWidget* parent = nullptr);

    void setColumns(const QList<GridColumn>& columns);
    // The layout as it stands, with the widths the operator may have changed.
    QList<GridColumn> columns() const;

    void showLines(const QList<QSqlRecord>& lines, int currentRow);

    // A cell's text: amounts in the Portuguese format, prices and values with their decimals.
    static QString cellText(const QString& field, const QVariant& value);

private:
    QList<GridColumn> m_columns;
};
