#pragma once

#include "till/forms/touchkeypad.h"
#include "till/payment.h"

class QPushButton;

// Cash payment with change: the amount handed over is typed in cents on the money keypad; an amount
// that does not cover the total is refused. Answers the amount handed over, the change and the paper
// toggle on OK.
class Tpagnum : public KeypadDialog
{
    Q_OBJECT
public:
    explicit Tpagnum(Money due, QWidget* parent = nullptr);

    std::optional<CashPayment> answer() const { return m_answer; }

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

    Money m_due;
    std::optional<CashPayment> m_answer;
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
