#pragma once

#include "till/forms/touchkeypad.h"

#include <optional>

// A document number typed on the keypad; starts at 0. Answers the number on OK (0 allowed).
// The caller may change the window title and the text of label1() before showing it.
class TinsertTK : public StepKeypadDialog
{
    Q_OBJECT
public:
    explicit TinsertTK(QWidget* parent = nullptr);
    QLabel* label1() const { return m_label1; }
    std::optional<int> answer() const { return m_answer; }

protected:
    void showEvent(QShowEvent* e) override;
    void okKey() override;

private:
    void refresh() override;

    std::optional<int> m_answer;
    QLabel* m_lcdqtd;
    QLabel* m_label1;
};
