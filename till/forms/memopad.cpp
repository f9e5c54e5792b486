/*
 * A touch pad for text of several lines, with the text given as its start.
 */
#include "till/forms/memopad.h"

Tmemopad::Tmemopad(const QString& text, QWidget* parent) : TouchPad(text, parent, true) {}
