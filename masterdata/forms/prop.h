#pragma once

#include "app/controls/masterlist.h"

// "Carateristicas de Produtos": the characteristics the shop gives its products.
class Tprop : public TMasterList
{
    Q_OBJECT
public:
    explicit Tprop(QWidget* parent = nullptr);
    void btaddClick() override;
    void btmodClick() override;
    void btdelClick() override;

protected:
    TMasterEditor* createEditor() override { return nullptr; }

private:
    void edit(int code);
};
