#pragma once

#include "app/controls/masterlist.h"

class QComboBox;
class QLineEdit;

// "Produtos": the product list, filtered by family, with "Código Directo", the word search and the
// family promotions.
class Tprodutos : public TMasterList
{
    Q_OBJECT
public:
    explicit Tprodutos(QWidget* parent = nullptr);

    void ItemClick(int id) override;
    void btaddClick() override;
    void btmodClick() override;
    void btdelClick() override;
    void familiaChange();
    // "Procurar": opens the product typed in "Código Directo".
    void procurarClick();
    void searchClick();
    void promotionsClick();

    // The word search's dialog; replaced by tests. Answers the chosen code, 0 for none.
    std::function<int()> RunSearch;

protected:
    TMasterEditor* createEditor() override { return nullptr; }
    QVariantList queryParams() const override;

private:
    void openEditor(int code);
    bool selectCode(int code);

    QComboBox* m_familia;
    QList<int> m_listacod;
    QLineEdit* m_codigo;
};
