#pragma once

#include "till/forms/touchkeypad.h"
#include "till/touchentry.h"

// Opening float of a cash session, typed in cents on the money keypad.
// Out on OK: CashAmount (0.00 is a valid float) and DialogOk.
class Tsaldoinicial : public KeypadDialog
{
    Q_OBJECT
public:
    explicit Tsaldoinicial(QWidget* parent = nullptr);

    // Shows the dialog modally; true when a float was given.
    static bool ask(QWidget* parent);

protected:
    void showEvent(QShowEvent* e) override;
    void digitKey(int d) override;
    void backKey() override;
    void clearKey() override;
    void okKey() override;

private:
    void refresh();

    StepEntry m_entry;
    QLabel* m_lcdpreco;
};
