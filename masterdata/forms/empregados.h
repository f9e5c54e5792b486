#pragma once

#include "app/controls/mastereditor.h"
#include "app/controls/masterlist.h"
#include "masterdata/employees.h"

class QCheckBox;
class QPlainTextEdit;
class TDateField;
class TPictureField;

// "Empregados": the till operators, their PIN, rights and internal-consumption account.
class Tempregados : public TMasterList
{
    Q_OBJECT
public:
    explicit Tempregados(QWidget* parent = nullptr);
    // "Consumo Interno": the selected employee's account.
    void btccClick();

protected:
    TMasterEditor* createEditor() override;
    void taskClick(int id) override;
};

class Teditempregados : public TMasterRowEditor<EmployeeRow>
{
    Q_OBJECT
public:
    explicit Teditempregados(QWidget* parent = nullptr);

    QLineEdit* password;
    QLineEdit* confirmacao;
    TDateField* datacriacao;
    QCheckBox* bloqueado;
    QPlainTextEdit* observacoes;
    QCheckBox* fgaveta;
    QCheckBox* fmudarpreco;
    QCheckBox* ffazerdesconto;
    QCheckBox* fgestaocaixa;
    QCheckBox* fapagarprod;
    TPictureField* imagem;

    EmployeeRow row() const override;

protected:
    void showRow(const EmployeeRow& row) override;
    bool checkFields() override;
    void prepareAdd() override;

private:
    bool m_hasPin = false; // the row being modified has a PIN
};
