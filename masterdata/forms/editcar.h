#pragma once

#include "app/controls/ezform.h"
#include "app/db.h"
#include "masterdata/forms/edithooks.h"
#include "masterdata/product.h"

#include <memory>

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QWidget;

// "Características do produto": the value of one characteristic of the product open in the editor.
// Works on the editor's values in memory; they are written with the product.
class Teditcar : public TcsEZForm
{
    Q_OBJECT
public:
    // `editing.prop` 0 adds a value; otherwise that characteristic's value is modified.
    Teditcar(QWidget* parent, const QList<ProductCharacteristic>& values, const ProductCharacteristic& editing);

    const QList<ProductCharacteristic>& values() const { return m_values; }
    // The characteristic written.
    int chosen() const { return m_chosen; }
    void okClick();

private:
    void apply();
    void valueExit();

    Db m_db;
    QList<ProductCharacteristic> m_values;
    int m_editing;
    int m_chosen = 0;
    int m_format = 0;
    int m_colourIndex = 0;
    QComboBox* m_carac;
    std::unique_ptr<PickList> m_pcarac;
    QLabel* m_etiqueta;
    QLineEdit* m_valstr;
    QWidget* m_cor;
};
