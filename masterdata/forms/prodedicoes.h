#pragma once

#include "app/controls/masterlist.h"

class QComboBox;
class QLineEdit;

// "Produtos com Edições": the editions of one product sold by editions, newest first.
class Tprodedicoes : public TMasterList
{
    Q_OBJECT
public:
    explicit Tprodedicoes(QWidget* parent = nullptr);

    void ItemClick(int id) override;
    void btaddClick() override;
    void btmodClick() override;
    void btdelClick() override;
    void produtoChange();
    // "Procurar": opens the edition typed in "Edição".
    void procurarClick();
    void searchClick();
    // Chooses the product in the box (added to it when it got editions since the box was filled).
    void chooseProduct(int code);
    int product() const;

    // The product search's dialog; replaced by tests. Answers the chosen code, 0 for none.
    std::function<int()> RunSearch;

protected:
    TMasterEditor* createEditor() override { return nullptr; }
    QVariantList queryParams() const override { return {product()}; }

private:
    void edit(int edition);

    QComboBox* m_produto;
    QList<int> m_codes;
    QLineEdit* m_codigo;
};
