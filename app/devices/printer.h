#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

// The receipt printer. Text mode sends the document as one raw ESC/POS job; graphic mode prints the
// receipt page (report.h) on a Qt printer. The printer is named by PosPrinterName:
//   "/dev/usb/lp0", "/dev/ttyS0", any path starting with "/"  -> written there directly (it must exist);
//   "host:port" (a network printer, usually port 9100)         -> a TCP connection;
//   anything else                                               -> a CUPS queue, as a raw job.
// Every printer error is shown in a message box and leaves the document files in place for a reprint.

namespace EscPos {
inline const QByteArray DrawerKick = QByteArrayLiteral("\x1b\x70\x00\xc8\xc8"); // pin 2, 400 ms on, 400 ms off
inline const QByteArray Bold = QByteArrayLiteral("\x1b\x21\x10");               // double height
inline const QByteArray Reset = QByteArrayLiteral("\x1b\x40");                  // ends every print mode
inline const QByteArray CutCommand = QByteArrayLiteral("\x1b\x69\x0a\x0a");     // partial cut, two feeds
// CutLineFeeds times CR LF, then the cut command when the cut is on.
QByteArray Cut(int lineFeeds, bool paperCut);
} // namespace EscPos

// The writes of a text-mode job, one per line or command, from the document's lines.
QList<QByteArray> EscPosTicketStream(const QList<QByteArray>& lines, bool printEnabled, int cutLineFeeds,
                                     bool paperCutEnabled);

// Where a raw job goes.
class RawSink
{
public:
    virtual ~RawSink() = default;
    // Each returns false with a reason in `error`.
    virtual bool open(QString& error) = 0;
    virtual bool write(const QByteArray& bytes, QString& error) = 0;
    virtual bool close(QString& error) = 0;
    // Gives up a job after an error.
    virtual void abort() {}
};
// How long a device or network printer may stall a write or a connection before the job fails.
inline constexpr int RawSinkTimeoutMs = 5000;
std::unique_ptr<RawSink> MakeRawSink(const QString& printerName, int timeoutMs = RawSinkTimeoutMs);

// One raw job on the printer PosPrinterName, job name "Tavix_Doc". The first failure is shown in a
// message box; the job is then given up and later writes do nothing.
class RawPrinter
{
public:
    RawPrinter();
    ~RawPrinter();
    bool RawPrinterOpen();
    // The line's bytes and CR LF, in one write.
    void RawPrinterWriteLine(const QByteArray& line);
    // The bytes as they are, also 00 bytes, however long.
    void RawPrinterWrite(const QByteArray& bytes);
    void RawPrinterClose();
    bool failed() const { return m_failed; }

private:
    void fail(const QString& reason);
    std::unique_ptr<RawSink> m_sink;
    QString m_name;
    bool m_failed = false;
};

// Kicks the cash drawer in a job of its own, whatever the drawer and printer-type settings say.
void OpenCashDrawer();

// The printing step of DocPrint, after both files are closed: by PosPrinterType, text mode, graphic
// mode or nothing.
void PrintDocumentFile();
