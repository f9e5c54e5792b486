#pragma once

#include "app/controls/listingdialog.h"
#include "backoffice/employeelistings.h"

class QChartView;
class QComboBox;
class QLineEdit;
class QTableWidget;

// "Gráfico de Vendas entre Meses": the sales of each month of a range of one year, in a grid and a chart.
class Tgrafmes : public ListingDialog
{
    Q_OBJECT
public:
    explicit Tgrafmes(QWidget* parent = nullptr);
    const QList<MonthTotal>& months() const { return m_months; }

protected:
    void confirm() override;

private:
    QLineEdit* m_year;
    QTableWidget* m_grid;
    QList<MonthTotal> m_months;
};

// The chart window: bars, pie, lines or lines with depth, one at a time.
class Tgrafico : public QDialog
{
    Q_OBJECT
public:
    Tgrafico(const QList<MonthTotal>& months, QWidget* parent = nullptr);
    // The chart shown ("Barras", "Queijo", "Linhas", "Linhas 3D").
    void showKind(int index);
    QChartView* visibleChart() const;

private:
    QList<QChartView*> m_charts;
};
