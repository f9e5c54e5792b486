#pragma once

#include "app/controls/mastereditor.h"
#include "app/controls/masterlist.h"
#include "masterdata/customers.h"

class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class TEuroEdit;

// "Clientes": the customer file with its debt; "Conta Corrente" opens the account payment.
class Tclientes : public TMasterList
{
    Q_OBJECT
public:
    explicit Tclientes(QWidget* parent = nullptr);

protected:
    TMasterEditor* createEditor() override;
    void taskClick(int id) override;
};

// "Propriedades de Cliente": three pages; the code is typed (2 and above).
class Teditclientes : public TMasterRowEditor<CustomerRow>
{
    Q_OBJECT
public:
    explicit Teditclientes(QWidget* parent = nullptr);

    QTabWidget* pcontrol;
    QLineEdit* codpostal;
    QLineEdit* codpostal1;
    QLineEdit* localidade;
    QLineEdit* morada;
    QLineEdit* contribuinte;
    QLineEdit* telefone;
    QLineEdit* fax;
    QLineEdit* telemovel;
    QLineEdit* email;
    QLineEdit* web;
    QLineEdit* datacriacao;
    TEuroEdit* valormov;
    TEuroEdit* valordivida;
    QPlainTextEdit* observacoes;

    // Add mode, offered `nextCode` (the till's "Novo" and the list's "Adicionar").
    void startAddWith(int nextCode);
    CustomerRow row() const override;

protected:
    void showRow(const CustomerRow& row) override;
    bool checkFields() override;
    void clearFields() override;
    void prepareAdd() override;

private:
    bool checkDate();
    int m_nextCode = 0;
};
