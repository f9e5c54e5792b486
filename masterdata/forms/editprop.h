#pragma once

#include "app/controls/ezform.h"
#include "app/db.h"
#include "masterdata/characteristics.h"

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;

// "Caracteristica ou Propriedades": a characteristic's name, label, format and maximum length.
class Teditprop : public TcsEZForm
{
    Q_OBJECT
public:
    // code 0 adds.
    Teditprop(QWidget* parent, int code);
    bool recordSaved() const { return m_recordSaved; }
    int currentCode() const { return m_currentCode; }
    void confirmClick();

private:
    void formatChange();
    // The definition as the fields hold it.
    Characteristic fields() const;

    Db m_db;
    bool m_adding;
    bool m_recordSaved = false;
    int m_currentCode = 0;
    std::optional<Characteristics::ShownCharacteristic> m_shown; // modifying: the definition as read and as shown
    QLineEdit *m_descricao, *m_etiqueta, *m_digitos;
    QComboBox* m_tipo;
    QLabel* m_digitosLabel;
};
