#pragma once

#include "till/forms/touchkeypad.h"
#include "till/payment.h"

class QPushButton;

// Cash payment with change: the amount handed over is typed in cents on the money keypad; an amount
// that does not cover the total is refused. In: SaleTotal. Out on acceptance: AmountTendered, ChangeDue,
// PrintEnabled (the paper toggle) and DialogOk.
class Tpagnum : public KeypadDialog
{
    Q_OBJECT
public:
    explicit Tpagnum(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* e) override;
    void digitKey(int d) override;
    void backKey() override;
    void clearKey() override;
    void okKey() override;

private:
    void refresh();
    void exactAmount();
    void finish(Money tendered, Money change);

    CashTender m_tender;
    QLabel* m_lcdtotal;
    QLabel* m_lcdpago;
    QLabel* m_lcdtroco;
    QPushButton* m_paperon;
    QPushButton* m_paperoff;
    Touch::Refusal m_refusal;
};

// The paper toggle of the cash dialogs: two buttons at one place, "on" shown first.
namespace PaperToggle {
QWidget* make(QWidget* parent, QPushButton*& on, QPushButton*& off);
} // namespace PaperToggle

// An LED label of another colour (the amount typed in yellow, the change in red), keeping its font.
void TintLed(QLabel* led, const QString& colour);
