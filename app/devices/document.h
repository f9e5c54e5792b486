#pragma once

#include "app/notice.h"

#include <QByteArray>
#include <QString>

// The document text file: every paper document for the receipt printer is first written line by line
// into "rpt.txt" (Windows-1252, CR LF), with marker lines standing for printer actions, then handed to
// the receipt printer by DocPrint. While KeepTicketCopy is set every line also goes to "TICKET.BAK",
// from which DocReprintLast prints the last document again.
//
// Only one document is under construction at a time: the files and flags are program-wide.

inline const QString DocumentTextFile = QStringLiteral("rpt.txt");
inline const QString TicketCopyFile = QStringLiteral("TICKET.BAK");

// Marker lines, compared exactly.
namespace DocMarker {
inline const QByteArray SetBold = QByteArrayLiteral("#SETBOLD");
inline const QByteArray UnsetBold = QByteArrayLiteral("#UNSETBOLD");
inline const QByteArray OpenDrawer = QByteArrayLiteral("#OPENDRAWER");
inline const QByteArray Cut = QByteArrayLiteral("#CUT");
inline const QByteArray SetBarcode = QByteArrayLiteral("#SETBARCODE");
inline const QByteArray UnsetBarcode = QByteArrayLiteral("#UNSETBARCODE");
bool isMarker(const QByteArray& line);
} // namespace DocMarker

// State the writers share with the document routines.
struct DocumentState
{
    bool KeepTicketCopy = false; // set by a writer before DocBegin; DocReprintLast clears it
    QString DocBarcodeText;      // data of the barcode group, read when the file is printed
};
DocumentState& doc();

// A file of the document could not be created, written or read. It ends the writer's handler; the
// handler's edge shows message() as it stands. The next DocBegin starts afresh.
class DocFileError : public PlainError
{
public:
    using PlainError::PlainError;
};

void DocBegin();
// Writes Text as one line (OneDocumentLine): whatever it reads, it prints as text.
void DocLine(const QString& Text);
// A text of several lines (header, footers), one DocLine per line; an empty text writes one empty line.
void DocText(const QString& Text);
void DocBoldOn();
void DocBoldOff();
void DocSeparator();
void DocBarcode();
void DocOpenDrawer();
void DocCut();
// Closes the document and hands it to the receipt printer (see printer.h).
void DocPrint();
// The last document kept in the copy, again. A copy is paper, not a payment: its drawer lines kick the drawer
// only when `openDrawer` (the operator may open it).
void DocReprintLast(bool openDrawer);

// A pause that keeps the windows alive: events are processed until at least Milliseconds have passed,
// and at least once, also for 0.
void WaitMs(quint32 Milliseconds);

// The document's own folding of Windows-1252 bytes: accented vowels, Ç, ç, the ordinals and the euro
// sign become plain letters; Ñ, ñ and every other byte stay.
QByteArray FoldDocumentLine(QByteArray line);

// Text a device shows as it reads: line breaks become blanks and control characters (ESC and the like,
// which would be device commands) are dropped.
QString DeviceText(const QString& Text);

// Text as DocLine writes it, before the code-page conversion: DeviceText that never reads as a marker line.
QString OneDocumentLine(const QString& Text);

// The lines of a document file without their line ends. Throws DocFileError when it cannot be read.
QList<QByteArray> ReadDocumentLines(const QString& path);
