#pragma once

#include "till/forms/operatorpanels.h"
#include "till/timeclock.h"

class QPushButton;

// "Registo de Ponto": an employee touches their panel, types their PIN and clocks in ("Entrada") or out
// ("Saida"). Stays open for further clockings; each one leaves no panel highlighted.
class Tcontroleponto : public TOperatorPanels
{
    Q_OBJECT
public:
    explicit Tcontroleponto(QWidget* parent = nullptr);

    // Highlights panel n (1..8, 0 none) and fills the panels from the employees.
    void SelectClockPanel(int n);
    int highlighted() const { return m_highlighted; }
    void RecordClockEntry(TimeClock::Direction direction);
    void typeDigit(QChar d);

protected:
    void showEvent(QShowEvent* e) override;
    void panelTouched(int n) override;

private:
    bool handleKey(int key);

    QList<OperatorSignIn::Employee> m_employees;
    QPushButton* m_entrada;
    QPushButton* m_saida;
    int m_highlighted = 0;
};
