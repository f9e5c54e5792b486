#pragma once

#include "masterdata/product.h"

#include <QDialog>

class QListWidget;

// "Lista de tamanhos": ticks the sizes the product is sold in. Sizes kept keep their typed prices;
// added ones start without prices.
class Tlistatamanhos : public QDialog
{
    Q_OBJECT
public:
    Tlistatamanhos(QWidget* parent, const QList<ProductSize>& current);
    const QList<ProductSize>& sizes() const { return m_sizes; }
    void okClick();
    void toggleAll();

private:
    QList<ProductSize> m_sizes;
    QList<int> m_codes;
    QListWidget* m_lista;
    bool m_all = false;
};
