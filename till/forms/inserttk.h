#pragma once

#include "till/forms/touchkeypad.h"
#include "till/touchentry.h"

// A document number typed on the keypad; starts at 0. Out on OK: DialogNumber (0 allowed).
// The caller may change the window title and the text of label1() before showing it.
class TinsertTK : public KeypadDialog
{
    Q_OBJECT
public:
    explicit TinsertTK(QWidget* parent = nullptr);
    QLabel* label1() const { return m_label1; }

protected:
    void showEvent(QShowEvent* e) override;
    void digitKey(int d) override;
    void backKey() override;
    void clearKey() override;
    void okKey() override;

private:
    void refresh();

    StepEntry m_entry{0, 9};
    QLabel* m_lcdqtd;
    QLabel* m_label1;
};
