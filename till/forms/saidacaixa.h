#pragma once

#include "till/forms/touchkeypad.h"

// Amount and direction of cash put into or taken out of the drawer. Starts every time as money out.
// Out on OK: CashAmount (never 0), CashMovementIn and DialogOk.
class Tsaidacaixa : public StepKeypadDialog
{
    Q_OBJECT
public:
    explicit Tsaidacaixa(QWidget* parent = nullptr);

    // Shows the dialog modally; true when a movement was given.
    static bool ask(QWidget* parent);

protected:
    void showEvent(QShowEvent* e) override;
    void okKey() override;
    void extraKey() override;

private:
    void refresh() override;
    void setDirection(bool in);

    QLabel* m_lcdpreco;
    QLabel* m_imgent;
    QLabel* m_imgsai;
};
