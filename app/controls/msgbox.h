#pragma once

#include "app/ui.h"

// Shows the program's messages, and what the logic tells along the way, in real message boxes.
void installMessageBoxes();
Ui::Answer showMessageBox(const Ui::Message& m);
