#pragma once

#include "till/forms/touchkeypad.h"

// Opening float of a cash session, typed in cents on the money keypad.
// Out on OK: CashAmount (0.00 is a valid float) and DialogOk.
class Tsaldoinicial : public StepKeypadDialog
{
    Q_OBJECT
public:
    explicit Tsaldoinicial(QWidget* parent = nullptr);

    // Shows the dialog modally; true when a float was given.
    static bool ask(QWidget* parent);

protected:
    void showEvent(QShowEvent* e) override;
    void okKey() override;

private:
    void refresh() override;

    QLabel* m_lcdpreco;
};
