#pragma once

#include "masterdata/forms/productmasterlist.h"

// "Produtos com Edições": the editions of one product sold by editions, newest first.
class Tprodedicoes : public TProductMasterList
{
    Q_OBJECT
public:
    explicit Tprodedicoes(QWidget* parent = nullptr);

    void btaddClick() override;
    void btmodClick() override;
    void btdelClick() override;
    void produtoChange();
    // "Procurar": opens the edition typed in "Edição".
    void procurarClick() override;
    void searchClick() override;
    // Chooses the product in the box (added to it when it got editions since the box was filled).
    void chooseProduct(int code);
    int product() const;

protected:
    QVariantList queryParams() const override { return {product()}; }

private:
    void edit(int edition);

    QList<int> m_codes;
};
