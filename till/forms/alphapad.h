#pragma once

#include "till/forms/touchpad.h"

// One line of text typed on the touch keyboard. With AlphapadUpperCase set (after creating the pad,
// before showing it) small letters typed on a physical keyboard become capitals.
class Talphapad : public TouchPad
{
    Q_OBJECT
public:
    explicit Talphapad(QWidget* parent = nullptr);

protected:
    QChar typed(QChar c) const override;
};
