/*
 * Declares the suppliers list and its row editor. Tfornecedores is a master list whose
 * createEditor supplies the editor, and Teditfornecedores moves a SupplierRow to and from its
 * public input widgets through showRow and row, while overriding the base editor's checkFields,
 * clearFields and prepareAdd.
 */
#pragma once

#include "app/controls/mastereditor.h"
#include "app/controls/masterlist.h"
#include "masterdata/suppliers.h"

class QComboBox;
class TDateField;

// "Fornecedores": the suppliers, mirrored to the invoicing database while the link is on.
class Tfornecedores : public TMasterList
{
    Q_OBJECT
public:
    explicit Tfornecedores(QWidget* parent = nullptr);

protected:
    TMasterEditor* createEditor() override;
};

class Teditfornecedores : public TMasterRowEditor<SupplierRow>
{
    Q_OBJECT
public:
    explicit Teditfornecedores(QWidget* parent = nullptr);

    QComboBox* modoiva;
    QLineEdit* contribuinte;
    QLineEdit* morada;
    QLineEdit* codpostal;
    QLineEdit* codpostal1;
    QLineEdit* localidade;
    QLineEdit* telefone;
    QLineEdit* fax;
    QLineEdit* telemovel;
    QLineEdit* email;
    QLineEdit* web;
    TDateField* datacriacao;

    // Builds the row from the widgets; it is the counterpart of showRow.
    SupplierRow row() const override;

protected:
    void showRow(const SupplierRow& row) override;
    bool checkFields() override;
    void clearFields() override;
    void prepareAdd() override;

private:
    QList<QLineEdit*> m_texts; // cleared for the next supplier
};
