#pragma once

#include "app/ui.h"

// Shows the program's messages in real message boxes.
void installMessageBoxes();
Ui::Answer showMessageBox(const Ui::Message& m);
