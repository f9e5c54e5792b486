#pragma once

#include "till/forms/touchkeypad.h"

// Price of a sale line or product, typed in steps of its last price decimal.
// In: SaleTotal, DialogPrompt. Out on OK: SaleTotal.
class TmodificarPVP : public StepKeypadDialog
{
    Q_OBJECT
public:
    explicit TmodificarPVP(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void okKey() override;
    void extraKey() override;

private:
    void refresh() override;

    QLabel* m_lcdpreco;
    QLabel* m_prodname;
};
