#pragma once

#include "till/forms/touchpad.h"

// One line of text typed on the touch keyboard. With upper case set (after creating the pad, before
// showing it) small letters typed on a physical keyboard become capitals.
class Talphapad : public TouchPad
{
    Q_OBJECT
public:
    explicit Talphapad(const QString& text = QString(), QWidget* parent = nullptr);

    void setUpperCase(bool on) { m_upperCase = on; }
    bool upperCase() const { return m_upperCase; }

protected:
    QChar typed(QChar c) const override;

private:
    bool m_upperCase = false;
};
