#pragma once

#include "app/controls/ezform.h"

class QLineEdit;
class QPushButton;
class TEuroEdit;

// "Dados da Empresa": the shop's own company data, the one row of empresa. It opens with the stored data.
class Tempresa : public TcsEZForm
{
    Q_OBJECT
public:
    // Reads empresa; throws DbError when it cannot.
    explicit Tempresa(QWidget* parent = nullptr);

    QLineEdit* designacao;
    QLineEdit* morada;
    QLineEdit* codpostal;
    QLineEdit* localidade;
    QLineEdit* actividade;
    TEuroEdit* capsocial;
    QLineEdit* telefone;
    QLineEdit* fax;
    QLineEdit* contribuinte;
    QLineEdit* email;
    QLineEdit* web;
    QPushButton* confirmar;
    QPushButton* cancelar;

private:
    void confirmarClick();
};
