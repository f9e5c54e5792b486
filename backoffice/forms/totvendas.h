#pragma once

#include "app/controls/listingdialog.h"
#include "backoffice/salelistings.h"

#include <QDate>

#include <utility>

class QCheckBox;
class QTableWidget;

// "Totais de Vendas" and "Detalhe de Vendas": the sales of a range shown in a grid and printed on the
// receipt printer.
class Ttotvendas : public ListingDialog
{
    Q_OBJECT
public:
    // `detail`: the documents ("Detalhe de Vendas") instead of the day totals.
    explicit Ttotvendas(bool detail, QWidget* parent = nullptr);

protected:
    void confirm() override;

private:
    void print();
    void checkDates(QDate& from, QDate& to);

    bool m_detail;
    QTableWidget* m_grid;
    QCheckBox *m_anul = nullptr, *m_cc = nullptr, *m_ce = nullptr;
    SalesTotals m_totals;
    std::pair<QDate, QDate> m_listed; // the range of the grid
    QList<SalesDetailRow> m_rows;
};
