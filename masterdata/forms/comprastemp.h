#pragma once

#include "app/controls/ezform.h"
#include "app/db.h"
#include "masterdata/purchase.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;
class TEuroEdit;

// "Desdobramento de compra": the size and colour rows of one product of the purchase, kept with the
// purchase the editor holds.
class Tcomprastemp : public TcsEZForm
{
    Q_OBJECT
public:
    Tcomprastemp(const Db& db, Purchase& purchase, int produto, QWidget* parent = nullptr);

    QLineEdit* qtd;
    QComboBox* tamdesc;
    QComboBox* cordesc;
    TEuroEdit* preco;
    TEuroEdit* pvp1;
    TEuroEdit* pvp2;
    TEuroEdit* pvp3;
    QPushButton* btadd;
    QPushButton* btmod;
    QPushButton* btdel;
    QPushButton* btok;
    QPushButton* btclean;
    QTableWidget* lista;

    void btaddClick();
    void btmodClick();
    void btdelClick();
    void listaDblClick();
    void btcleanClick();

private:
    // The row typed, after the checks; nothing when one stopped it.
    std::optional<PurchaseSplitRow> typedRow();
    void reload(int selectKey);
    int currentKey() const;

    Purchase& m_p;
    int m_produto;
    QList<int> m_tamanho; // codes beside the drop-down lists, in the same positions
    QList<int> m_cor;
};
