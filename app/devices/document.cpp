/*
 * Builds the document text file that the receipt printer receives, plus an optional copy for
 * reprints. DocBegin truncates the files, the Doc* writers append folded Windows-1252 lines or
 * marker lines through docLineBytes, and DocPrint flushes, closes and prints. The two QFile
 * objects are function-local statics shared by every caller, so writes outside a DocBegin…DocPrint
 * span throw DocFileError. DocReprintLast reads the copy back and replays it through the same
 * path.
 */
#include "app/devices/document.h"

#include "app/devices/printer.h"
#include "app/inifile.h"
#include "app/settings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>

namespace {

// A single QFile lives for the whole program; each document reopens it by name rather than
// creating a new object.
QFile& textFile()
{
    static QFile f;
    return f;
}

QFile& copyFile()
{
    static QFile f;
    return f;
}

QString fileErrorText(const QString& action, const QFile& f)
{
    return QStringLiteral("Não foi possível %1 o ficheiro \"%2\".\n%3").arg(action, f.fileName(), f.errorString());
}

void create(QFile& f, const QString& name)
{
    f.setFileName(name);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw DocFileError(fileErrorText(QStringLiteral("criar"), f));
}

void writeLine(QFile& f, const QByteArray& line)
{
    if (!f.isOpen())
        throw DocFileError(QStringLiteral("O ficheiro \"%1\" não está aberto.").arg(f.fileName()));
    // Every line, markers and empty lines included, ends in CR LF.
    const QByteArray bytes = line + "\r\n";
    if (f.write(bytes) != bytes.size())
        throw DocFileError(fileErrorText(QStringLiteral("escrever"), f));
}

void finish(QFile& f)
{
    if (!f.isOpen())
        return;
    // The error text is taken before close so that the message describes the failed flush. The
    // file is closed even on failure, so a later DocBegin can start afresh.
    const bool ok = f.flush();
    const QString error = ok ? QString() : fileErrorText(QStringLiteral("escrever"), f);
    f.close();
    if (!ok)
        throw DocFileError(error);
}

// Both files receive the folded line: the copy first, then the document.
void docLineBytes(const QByteArray& raw)
{
    const QByteArray line = FoldDocumentLine(raw);
    // When KeepTicketCopy is set, a failure writing the copy throws before the document line is
    // written.
    if (doc().KeepTicketCopy)
        writeLine(copyFile(), line);
    writeLine(textFile(), line);
}

} // namespace

bool DocMarker::isMarker(const QByteArray& line)
{
    return line == SetBold || line == UnsetBold || line == OpenDrawer || line == Cut || line == SetBarcode ||
           line == UnsetBarcode;
}

DocumentState& doc()
{
    static DocumentState s;
    return s;
}

QByteArray FoldDocumentLine(QByteArray line)
{
    // The line is taken by value and changed byte by byte in place, so its length never changes
    // and bytes outside the listed ranges pass through unchanged.
    for (char& ch : line) {
        const auto b = static_cast<unsigned char>(ch);
        if (b == 0x80)
            ch = 'E';
        else if (b == 0xAA)
            ch = 'a';
        else if (b == 0xBA)
            ch = 'o';
        else if (b >= 0xC0 && b <= 0xC4)
            ch = 'A';
        else if (b == 0xC7)
            ch = 'C';
        else if (b >= 0xC8 && b <= 0xCB)
            ch = 'E';
        else if (b >= 0xCC && b <= 0xCF)
            ch = 'I';
        else if (b >= 0xD2 && b <= 0xD6)
            ch = 'O';
        else if (b >= 0xD9 && b <= 0xDC)
            ch = 'U';
        else if (b >= 0xE0 && b <= 0xE4)
            ch = 'a';
        else if (b == 0xE7)
            ch = 'c';
        else if (b >= 0xE8 && b <= 0xEB)
            ch = 'e';
        else if (b >= 0xEC && b <= 0xEF)
            ch = 'i';
        else if (b >= 0xF2 && b <= 0xF6)
            ch = 'o';
        else if (b >= 0xF9 && b <= 0xFC)
            ch = 'u';
    }
    return line;
}

QList<QByteArray> ReadDocumentLines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw DocFileError(fileErrorText(QStringLiteral("ler"), f));
    const QByteArray all = f.readAll();
    if (f.error() != QFileDevice::NoError)
        throw DocFileError(fileErrorText(QStringLiteral("ler"), f));
    // For "A\r\nB\r\n" the split gives "A\r", "B\r" and "", the empty end is dropped, and the CRs
    // are chopped, leaving "A" and "B". An empty file gives no lines.
    QList<QByteArray> lines = all.split('\n');
    if (lines.last().isEmpty())
        lines.removeLast(); // the last line's own end
    for (QByteArray& line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    return lines;
}

void DocBegin()
{
    // A document that ended half-way (an error in its handler) is closed here, whatever it holds.
    copyFile().close();
    // The copy is closed even when KeepTicketCopy is now false, so a copy left open by an earlier
    // document is never written to again.
    textFile().close();
    if (doc().KeepTicketCopy)
        create(copyFile(), TicketCopyFile);
    create(textFile(), DocumentTextFile);
}

QString DeviceText(const QString& Text)
{
    QString out;
    out.reserve(Text.size());
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const QChar c = Text[i];
        if (c == u'\r' || c == u'\n' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator) {
            // A CR LF pair becomes one blank rather than two: "A\r\nB" gives "A B". Other Cc
            // characters, such as tab and ESC, are dropped.
            if (c == u'\r' && i + 1 < Text.size() && Text[i + 1] == u'\n')
                ++i;
            out += u' ';
        } else if (c.category() != QChar::Other_Control) {
            out += c;
        }
    }
    return out;
}

QString OneDocumentLine(const QString& Text)
{
    // Only the program writes marker lines: a text that would read as one once written (folded, its controls
    // dropped) ends in a blank, which prints the same and is never a marker, also in a reprint of the copy.
    QString out = DeviceText(Text);
    // The test uses the bytes exactly as docLineBytes will write them. "#CUT", or "#\x1bCUT" once
    // ESC is dropped, becomes "#CUT ", while "#cut" stays as it is because folding keeps letter
    // case.
    if (DocMarker::isMarker(FoldDocumentLine(IniFile::encodeWindows1252(out))))
        out += u' ';
    return out;
}

void DocLine(const QString& Text)
{
    docLineBytes(IniFile::encodeWindows1252(OneDocumentLine(Text)));
}

void DocText(const QString& Text)
{
    // Each piece goes through DocLine, so a piece that reads as a marker still gets its trailing
    // blank.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    for (const QString& line : Text.split(lineBreak))
        DocLine(line);
}

void DocBoldOn()
{
    docLineBytes(DocMarker::SetBold);
}
void DocBoldOff()
{
    docLineBytes(DocMarker::UnsetBold);
}
void DocSeparator()
{
    docLineBytes(QByteArray(40, '-'));
}

void DocBarcode()
{
    docLineBytes(DocMarker::SetBarcode);
    // The empty line between the two markers is the barcode group's body, sitting between the
    // SetBarcode and UnsetBarcode marker lines.
    docLineBytes(QByteArray());
    docLineBytes(DocMarker::UnsetBarcode);
}

void DocOpenDrawer()
{
    // When the drawer is disabled or no receipt printer type is set, nothing is written and the
    // document carries no drawer line.
    if (settings().DrawerEnabled && settings().PosPrinterType > 0)
        docLineBytes(DocMarker::OpenDrawer);
}

void DocCut()
{
    // Without a receipt printer type, no cut line is written.
    if (settings().PosPrinterType > 0)
        docLineBytes(DocMarker::Cut);
}

void DocPrint()
{
    // If either finish throws, PrintDocumentFile is not reached and nothing is printed.
    if (doc().KeepTicketCopy)
        finish(copyFile());
    finish(textFile());
    PrintDocumentFile();
}

void DocReprintLast(bool openDrawer)
{
    if (!QFile::exists(TicketCopyFile))
        return;
    // The copy is read in full before DocBegin. Its lines are already folded, so folding them
    // again changes nothing, and its marker lines pass through as markers. KeepTicketCopy stays
    // cleared after the reprint.
    const QList<QByteArray> lines = ReadDocumentLines(TicketCopyFile);
    // The copy being read must not be overwritten by its own reprint.
    doc().KeepTicketCopy = false;
    DocBegin();
    for (const QByteArray& line : lines)
        if (openDrawer || line != DocMarker::OpenDrawer)
            docLineBytes(line);
    DocPrint();
}

void WaitMs(quint32 Milliseconds)
{
    QElapsedTimer elapsed;
    elapsed.start();
    if (!QCoreApplication::instance()) {
        QThread::msleep(Milliseconds);
        return;
    }
    // This call makes even a 0 ms wait process pending events once, since the loop below never
    // runs when Milliseconds is 0.
    QCoreApplication::processEvents();
    while (quint64(elapsed.elapsed()) < Milliseconds) {
        QEventLoop loop;
        const quint64 left = Milliseconds - quint64(elapsed.elapsed());
        // The timer is clamped to INT_MAX because a quint32 can exceed it; with 4000000000 ms the
        // first pass waits INT_MAX ms and the while loop continues with the rest.
        QTimer::singleShot(int(qMin<quint64>(left, INT_MAX)), Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
    }
}
