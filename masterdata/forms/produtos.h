#pragma once

#include "masterdata/forms/productmasterlist.h"

// "Produtos": the product list, filtered by family, with "Código Directo", the word search and the
// family promotions.
class Tprodutos : public TProductMasterList
{
    Q_OBJECT
public:
    explicit Tprodutos(QWidget* parent = nullptr);

    void btaddClick() override;
    void btmodClick() override;
    void btdelClick() override;
    void familiaChange();
    // "Procurar": opens the product typed in "Código Directo".
    void procurarClick() override;
    void searchClick() override;
    void promotionsClick();

protected:
    QVariantList queryParams() const override;
    void taskClick(int tag) override;

private:
    void openEditor(int code);
    bool selectCode(int code);

    QList<int> m_listacod;
};
