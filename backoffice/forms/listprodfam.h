#pragma once

#include "app/controls/listingdialog.h"
#include "backoffice/productlistings.h"

#include <QDate>

#include <optional>
#include <utility>

class QComboBox;
class QLabel;
class QTableWidget;

// Sales by VAT rate and family ("Listagem de Vendas por IVA/Familia").
class Tlistvenivafam : public ListingDialog
{
    Q_OBJECT
public:
    explicit Tlistvenivafam(QWidget* parent = nullptr);

protected:
    void confirm() override;

private:
    CodeList m_families, m_rates;
};

// Product sales by family, and the sales export of the period.
class Tlistprodfam : public ListingDialog
{
    Q_OBJECT
public:
    explicit Tlistprodfam(QWidget* parent = nullptr);
    // Writes the sales export of the dialog's dates and family to `path`.
    void exportTo(const QString& path);

protected:
    void confirm() override;

private:
    CodeList m_families;
};

// "Venda de Produtos": quantities and values per product in a grid, printed and exported.
class Tprodqtd : public ListingDialog
{
    Q_OBJECT
public:
    explicit Tprodqtd(QWidget* parent = nullptr);
    void exportTo(const QString& path);

protected:
    void confirm() override;

private:
    void fillGrid();
    void print();

    QTableWidget* m_grid;
    QList<ProductSales> m_rows;
    std::optional<std::pair<QDate, QDate>> m_listed; // the range of the rows
};

// Sales of one product between dates.
class Tlistproddata : public ListingDialog
{
    Q_OBJECT
public:
    explicit Tlistproddata(QWidget* parent = nullptr);

protected:
    void confirm() override;

private:
    bool lookUp();
    QLabel* m_description;
};

// The save dialog of the sales export and the export itself through `write`.
void askAndExport(QWidget* parent, const std::function<void(const QString&)>& write);
