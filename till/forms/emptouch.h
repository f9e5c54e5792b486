#pragma once

#include "till/forms/operatorpanels.h"

class QPushButton;

// "Controlo de Operador": the operator picks their panel and types their PIN on the keypad.
// After it closes, op().CurrentOperatorId is the operator signed in, or 0.
class Temptouch : public TOperatorPanels
{
    Q_OBJECT
public:
    explicit Temptouch(QWidget* parent = nullptr);

    // The re-login of the sales screen hides "Sair" (Esc still closes).
    QPushButton* cancelar() const { return m_cancelar; }

    // Highlights panel n (1..8) and fills the panels from the employees.
    void SelectOperatorPanel(int n);
    // Code of the highlighted employee, -1 when none.
    int highlightedCode() const { return m_code; }

    void confirmarClick();

protected:
    void showEvent(QShowEvent* e) override;
    void panelTouched(int n) override;

private:
    bool handleKey(int key);

    QPushButton* m_confirmar;
    QPushButton* m_cancelar;
    int m_code = -1;
    int m_filled = 0;
};
