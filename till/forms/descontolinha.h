#pragma once

#include "till/forms/touchkeypad.h"
#include "till/tillhost.h"

// Line discount in percent, with the price before and after it; above 100 % is refused.
// Answers the percentage and the price after it on OK.
class Tdescontolinha : public StepKeypadDialog
{
    Q_OBJECT
public:
    Tdescontolinha(Money price, Money percent, QWidget* parent = nullptr);

    std::optional<LineDiscount> answer() const { return m_answer; }

protected:
    void showEvent(QShowEvent* e) override;
    void okKey() override;

private:
    void refresh() override;

    Money m_price;
    Money m_percent;
    std::optional<LineDiscount> m_answer;
    Money m_final;
    QLabel* m_lcdinicial;
    QLabel* m_lcddesconto;
    QLabel* m_lcdvalor;
};
