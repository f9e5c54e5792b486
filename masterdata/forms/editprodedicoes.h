#pragma once

#include "app/controls/ezform.h"
#include "app/db.h"
#include "app/money.h"
#include "masterdata/editions.h"

#include <optional>

class QLineEdit;
class TEuroEdit;

// "Produtos com edições": one edition of a product, with its prices, dates and stock.
class Teditprodedicoes : public TcsEZForm
{
    Q_OBJECT
public:
    // edition 0 adds the next edition of the product; otherwise that edition is modified.
    Teditprodedicoes(QWidget* parent, int product, int edition);

    bool recordSaved() const { return m_recordSaved; }
    int currentCode() const { return m_currentCode; }
    void confirmClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    QLineEdit* dateField(const QString& name);

    Db m_db;
    int m_product;
    bool m_adding;
    bool m_recordSaved = false;
    int m_currentCode = 0;
    std::optional<Edition> m_loaded; // modifying: the edition as stored when the editor opened
    Money m_loadedStock;
    QLineEdit *m_codigo, *m_descricao, *m_edicao;
    TEuroEdit *m_preco, *m_precocompra;
    QLineEdit *m_criacao, *m_iniciodev, *m_fimdev, *m_emstock;
};
