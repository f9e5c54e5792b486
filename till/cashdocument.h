#pragma once

#include <QString>
#include <QStringList>

// The cash slips and tickets are built as lines first, so they can be checked without a printer, and then
// written through the document text file. A line that is one of the marks below stands for that action; a
// text from a user or the data goes in through CashDoc::text, so it never reads as a mark.
namespace CashDoc {
inline const QString BoldOn = QStringLiteral("#SETBOLD");
inline const QString BoldOff = QStringLiteral("#UNSETBOLD");
inline const QString OpenDrawer = QStringLiteral("#OPENDRAWER");
inline const QString Cut = QStringLiteral("#CUT");
inline const QString Separator = QString(40, u'-');
// The text as one line of the document, whatever it reads.
QString text(const QString& Text);
} // namespace CashDoc

// Writes the lines as one document (a copy kept for reprinting unless `keepCopy` is off) and prints it.
void PrintCashDocument(const QStringList& lines, bool keepCopy = true);
