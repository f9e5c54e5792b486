#pragma once

#include "app/controls/ezform.h"
#include "till/operatorsignin.h"
#include "till/timeclock.h"

#include <QList>

class QFrame;
class QLabel;
class QPushButton;

// "Registo de Ponto": an employee touches their panel, types their PIN and clocks in ("Entrada") or out
// ("Saida"). Stays open for further clockings; each one leaves no panel highlighted.
class Tcontroleponto : public TcsEZForm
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
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    bool handleKey(int key);

    OperatorSignIn m_pin;
    QList<OperatorSignIn::Employee> m_employees;
    QList<QFrame*> m_panels;
    QList<QLabel*> m_pictures;
    QList<QLabel*> m_names;
    QLabel* m_preview;
    QPushButton* m_entrada;
    QPushButton* m_saida;
    int m_highlighted = 0;
};
