#pragma once

#include "till/cashsession.h"
#include "till/forms/touchkeypad.h"

#include <optional>

// Amount and direction of cash put into or taken out of the drawer. Starts every time as money out.
// Answers the direction and the amount (never 0) on OK.
class Tsaidacaixa : public StepKeypadDialog
{
    Q_OBJECT
public:
    explicit Tsaidacaixa(QWidget* parent = nullptr);

    std::optional<CashMovement> answer() const { return m_answer; }
    // Shows the dialog modally; the movement given, without its description.
    static std::optional<CashMovement> ask(QWidget* parent);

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
    bool m_in = false;
    std::optional<CashMovement> m_answer;
};
