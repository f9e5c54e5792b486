#pragma once

#include "app/controls/ezform.h"
#include "app/db.h"
#include "masterdata/forms/edithooks.h"

#include <memory>

class QComboBox;
class QLineEdit;
class TAlignEdit;

// "Promoções": sets or clears the promotion of every product of one family, or of all products.
class Tpromocoes : public TcsEZForm
{
    Q_OBJECT
public:
    explicit Tpromocoes(QWidget* parent);
    // A promotion was applied at least once.
    bool dialogOk() const { return m_dialogOk; }
    void confirmClick();

private:
    Db m_db;
    bool m_dialogOk = false;
    QComboBox* m_familia;
    std::unique_ptr<PickList> m_pfamilia;
    QComboBox* m_promocao;
    QLineEdit *m_inicioprom, *m_fimprom;
    TAlignEdit* m_percentprom;
};
