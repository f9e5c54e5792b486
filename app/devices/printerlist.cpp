/*
 * Lists candidate receipt printers: each CUPS destination as name or name/instance, then the lp*
 * device nodes under /dev/usb and /dev, each folder sorted by name. QDir::System is needed because
 * device nodes are not regular files, and a missing folder adds nothing.
 */
#include "app/devices/printerlist.h"

#include <QDir>

#include <cups/cups.h>

QStringList ReceiptPrinterChoices()
{
    QStringList out;
    cups_dest_t* dests = nullptr;
    const int n = cupsGetDests(&dests);
    for (int i = 0; i < n; ++i) {
        QString name = QString::fromUtf8(dests[i].name);
        if (dests[i].instance)
            name += u'/' + QString::fromUtf8(dests[i].instance);
        out << name;
    }
    cupsFreeDests(n, dests);
    for (const QString& folder : {QStringLiteral("/dev/usb"), QStringLiteral("/dev")}) {
        const QDir dir(folder);
        for (const QString& node : dir.entryList({QStringLiteral("lp*")}, QDir::System | QDir::Files, QDir::Name))
            out << dir.filePath(node);
    }
    return out;
}
