#pragma once

#include "till/forms/touchkeypad.h"

// Line discount in percent, with the price before and after it; above 100 % is refused.
// In: SaleTotal (the line's price), DialogPercent. Out on OK: DialogPercent, SaleTotal (price after it).
class Tdescontolinha : public StepKeypadDialog
{
    Q_OBJECT
public:
    explicit Tdescontolinha(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* e) override;
    void okKey() override;

private:
    void refresh() override;

    Money m_final;
    QLabel* m_lcdinicial;
    QLabel* m_lcddesconto;
    QLabel* m_lcdvalor;
};
