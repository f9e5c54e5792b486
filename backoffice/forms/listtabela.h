#pragma once

#include "app/controls/listingdialog.h"
#include "backoffice/productlistings.h"

class QComboBox;
class QRadioButton;

// The listings of the master tables (payment types, VAT rates, units, families, subfamilies, the
// subfamilies of one family): order by code or description, preview or print.
class Tlisttabela : public ListingDialog
{
    Q_OBJECT
public:
    Tlisttabela(ListedTable table, QWidget* parent = nullptr);
    static QString className(ListedTable table);

protected:
    void confirm() override;

private:
    ListedTable m_table;
    QRadioButton* m_byCode;
    QComboBox* m_family = nullptr;
    CodeList m_families;
};

// Product catalogues of one supplier, family, subfamily or characteristic, or all of them.
class Tprodutosgrupo : public ListingDialog
{
    Q_OBJECT
public:
    Tprodutosgrupo(ProductGroup g, QWidget* parent = nullptr);
    static QString className(ProductGroup g);

    void acceptFilter(const ListingFilter& filter) override;

protected:
    void confirm() override;

private:
    ProductGroup m_group;
    QComboBox* m_list;
    CodeList m_codes;
};

// "Listagem de produtos por taxa de iva": order and the prices shown.
class TProdutosPorTaxaDeIva : public ListingDialog
{
    Q_OBJECT
public:
    explicit TProdutosPorTaxaDeIva(QWidget* parent = nullptr);

protected:
    void confirm() override;

private:
    QList<QRadioButton*> m_order;
    QList<QRadioButton*> m_prices;
};
