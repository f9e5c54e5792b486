#pragma once

#include <QStringList>

// Where the receipt printer can be: the CUPS queues of this computer, then the printer device nodes
// present ("/dev/usb/lp0"). A network printer's "host:port" is typed, never listed.
QStringList ReceiptPrinterChoices();
