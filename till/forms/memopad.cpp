#include "till/forms/memopad.h"

Tmemopad::Tmemopad(QWidget* parent) : TouchPad(parent, true) {}
