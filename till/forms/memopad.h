#pragma once

#include "till/forms/touchpad.h"

// Text of several lines typed on the touch keyboard; "ENTER" starts a new line, Enter accepts.
class Tmemopad : public TouchPad
{
    Q_OBJECT
public:
    explicit Tmemopad(const QString& text = QString(), QWidget* parent = nullptr);
};
