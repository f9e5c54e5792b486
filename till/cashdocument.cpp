/*
 * Turns a list of lines into one printed document. Each line equal to a CashDoc mark runs that
 * device action, every other line is written as text, and then the whole document prints.
 */
#include "till/cashdocument.h"

#include "app/devices/document.h"

QString CashDoc::text(const QString& Text)
{
    return OneDocumentLine(Text);
}

void PrintCashDocument(const QStringList& lines, bool keepCopy)
{
    doc().KeepTicketCopy = keepCopy;
    DocBegin();
    for (const QString& line : lines) {
        if (line == CashDoc::OpenDrawer)
            DocOpenDrawer(); // only when drawers are enabled
        else if (line == CashDoc::Cut)
            DocCut();
        else if (line == CashDoc::BoldOn)
            DocBoldOn();
        else if (line == CashDoc::BoldOff)
            DocBoldOff();
        else
            DocLine(line);
    }
    DocPrint();
}
