#pragma once

#include "app/controls/masterlist.h"

#include <functional>

class QComboBox;
class QLineEdit;

// Above a product list's grid: the box that chooses what is listed and the code typed beside "Procurar".
struct ProductListFilter
{
    QString boxName;           // "familia"
    QString boxCaption;        // "Família"
    int boxWidth = 0;          // its least width
    bool boxStretches = false; // the box takes the row's free room; else the room stands before the code
    QString codeCaption;       // "Código Directo"
    int codeLength = 0;
    int codeWidth = 0;
};

// A list of products: F1 or the side bar's "Procurar [F1]" runs the product search; "Procurar" looks the
// typed code up in the list.
class TProductMasterList : public TMasterList
{
    Q_OBJECT
public:
    virtual void procurarClick() = 0;
    virtual void searchClick() = 0;

    // The product search's dialog; replaced by tests. Answers the chosen code, 0 for none.
    std::function<int()> RunSearch;

protected:
    TProductMasterList(const MasterTable& table, MasterListDesc desc, const ProductListFilter& filter, QWidget* parent);
    TMasterEditor* createEditor() override { return nullptr; }
    void taskClick(int tag) override;

    QComboBox* m_box;
    QLineEdit* m_codigo;
};
