#pragma once

#include "app/controls/ezform.h"
#include "app/db.h"
#include "app/money.h"
#include "masterdata/employees.h"

class QLineEdit;
class QListWidget;

// "Conta de Empregados (Consumos Pendentes)": an employee's unpaid internal consumption; the ticked tickets
// are paid and a receipt printed.
class Tpagemp : public TcsEZForm
{
    Q_OBJECT
public:
    Tpagemp(const Db& db, int employee, const QString& name, QWidget* parent = nullptr);

    QLineEdit* nome;
    QListWidget* lista;
    QLineEdit* fdivida;
    QLineEdit* fpago;
    QLineEdit* fsaldo;
    QPushButton* btok;
    QPushButton* btcancelar;

    Money PendingTotal;
    Money SelectedTotal;

    void processcc();
    void selectAll(bool on);
    void btokClick();

private:
    QList<ConsumptionLine> chosen() const;

    Db m_db;
    int m_employee;
    QList<ConsumptionLine> m_lines;
};
