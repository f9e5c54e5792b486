#pragma once

#include "app/company.h"
#include "app/controls/ezform.h"

#include <optional>

class QLineEdit;
class QPushButton;
class TEuroEdit;

// "Dados da Empresa": the shop's own company data, the one row of empresa. It opens with the stored data, and
// "Confirmar" writes what was changed in it.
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
    // The fields as typed; nothing when the capital is not an amount.
    std::optional<CompanyData> gather() const;

    CompanyData m_loaded; // the row as read when the window opened
    CompanyData m_shown;  // what the window showed then
};
