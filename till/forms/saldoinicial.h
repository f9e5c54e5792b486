#pragma once

#include "till/forms/touchkeypad.h"

#include <optional>

// Opening float of a cash session, typed in cents on the money keypad.
// Answers the float on OK (0.00 is a valid float).
class Tsaldoinicial : public StepKeypadDialog
{
    Q_OBJECT
public:
    explicit Tsaldoinicial(QWidget* parent = nullptr);

    std::optional<Money> answer() const { return m_answer; }
    // Shows the dialog modally; the float given.
    static std::optional<Money> ask(QWidget* parent);

protected:
    void showEvent(QShowEvent* e) override;
    void okKey() override;

private:
    void refresh() override;

    QLabel* m_lcdpreco;
    std::optional<Money> m_answer;
};
