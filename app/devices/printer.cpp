/*
 * Sends raw ESC/POS bytes to the receipt printer through one of three RawSink kinds: a device node
 * written without blocking and with a time-out, a TCP connection, or a raw CUPS job. MakeRawSink
 * picks the sink from the printer name. RawPrinter drives one sink for one job in the order open,
 * any number of writes, then close, and turns the first failure into an operator notice and a
 * given-up job. EscPosTicketStream turns the document's marker lines into the writes of a
 * text-mode job. PrintDocumentFile chooses between that stream, the graphic report page, or drawer
 * kicks alone.
 */
#include "app/devices/printer.h"

#include "app/devices/document.h"
#include "app/devices/report.h"
#include "app/notice.h"
#include "app/settings.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTcpSocket>

#include <cups/cups.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

const char* const JobName = "Tavix_Doc";
// Every TCP connect, drain and disconnect waits at most this long; it is the header's default and
// does not follow the timeoutMs given to MakeRawSink.
constexpr int NetworkTimeoutMs = RawSinkTimeoutMs;

QString systemError(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

// A device node (USB printer, serial port) or a file; never created, so a missing device is an error.
// A printer out of paper stops taking bytes: every write waits at most the time-out, never forever.
class DeviceSink : public RawSink
{
public:
    DeviceSink(QString path, int timeoutMs) : m_path(std::move(path)), m_timeoutMs(timeoutMs) {}
    ~DeviceSink() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool open(QString& error) override
    {
        // Opened non-blocking so a stalled printer makes write return EAGAIN instead of hanging.
        // O_APPEND lets a plain file collect jobs one after another. Without O_CREAT a missing
        // path fails here with the system's reason.
        m_fd = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
        if (m_fd < 0)
            error = systemError(errno);
        return m_fd >= 0;
    }
    bool write(const QByteArray& bytes, QString& error) override
    {
        const char* p = bytes.constData();
        qsizetype left = bytes.size();
        // One clock covers the whole call, so the time-out bounds all of bytes, not each partial
        // write: with 5000 ms and 3200 ms already spent on partial writes, the next poll waits at
        // most 1800 ms.
        QElapsedTimer waited;
        waited.start();
        while (left > 0) {
            const ssize_t n = ::write(m_fd, p, size_t(left));
            // An interrupted write is retried at once, and the time it took still counts against
            // the budget.
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                const qint64 rest = m_timeoutMs - waited.elapsed();
                pollfd pfd{m_fd, POLLOUT, 0};
                // Once the budget is used up, poll is not called, ready stays 0 and the job fails
                // as a time-out.
                const int ready = rest > 0 ? ::poll(&pfd, 1, int(rest)) : 0;
                if (ready < 0 && errno == EINTR)
                    continue;
                // An error or hang-up reported on the descriptor fails the job even when poll
                // reported it ready.
                if (ready <= 0 || (pfd.revents & (POLLERR | POLLHUP | POLLNVAL))) {
                    error = ready < 0 ? systemError(errno)
                                      : QStringLiteral("A impressora não aceitou os dados em %1 segundos (sem papel, "
                                                       "desligada ou ocupada?).")
                                            .arg(m_timeoutMs / 1000.0, 0, 'f', m_timeoutMs % 1000 ? 1 : 0);
                    return false;
                }
                continue;
            }
            // A write that returns 0 moved nothing, so it fails rather than looping forever.
            if (n <= 0) {
                error = n < 0 ? systemError(errno) : QStringLiteral("escrita recusada");
                return false;
            }
            p += n;
            left -= n;
        }
        return true;
    }
    bool close(QString& error) override
    {
        // The descriptor is forgotten even when close fails, so neither the destructor nor abort
        // closes it a second time.
        const int rc = ::close(m_fd);
        m_fd = -1;
        if (rc != 0)
            error = systemError(errno);
        return rc == 0;
    }
    void abort() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    QString m_path;
    int m_timeoutMs;
    int m_fd = -1;
};

// A network printer's raw port.
class TcpSink : public RawSink
{
public:
    TcpSink(QString host, quint16 port) : m_host(std::move(host)), m_port(port) {}
    bool open(QString& error) override
    {
        // waitForConnected blocks this thread for up to the time-out; a refused or unreachable
        // host fails open with the socket's reason.
        m_socket.connectToHost(m_host, m_port);
        if (m_socket.waitForConnected(NetworkTimeoutMs))
            return true;
        error = m_socket.errorString();
        return false;
    }
    bool write(const QByteArray& bytes, QString& error) override
    {
        // The socket only buffers the bytes here; a short count means it could not even take them.
        if (m_socket.write(bytes) != bytes.size()) {
            error = m_socket.errorString();
            return false;
        }
        // The buffer is drained before returning, so success means every byte left the socket.
        // Each wait may use the whole time-out, so a slowly draining peer can stretch the call
        // beyond it.
        while (m_socket.bytesToWrite() > 0)
            if (!m_socket.waitForBytesWritten(NetworkTimeoutMs)) {
                error = m_socket.errorString();
                return false;
            }
        return true;
    }
    bool close(QString& error) override
    {
        m_socket.disconnectFromHost();
        // A socket that is already unconnected after disconnectFromHost has nothing to wait for;
        // otherwise a close that does not finish in time is torn down with abort.
        if (m_socket.state() != QAbstractSocket::UnconnectedState && !m_socket.waitForDisconnected(NetworkTimeoutMs)) {
            error = m_socket.errorString();
            m_socket.abort();
            return false;
        }
        return true;
    }
    void abort() override { m_socket.abort(); }

private:
    QString m_host;
    quint16 m_port;
    QTcpSocket m_socket;
};

// A raw job on a CUPS queue.
class CupsSink : public RawSink
{
public:
    explicit CupsSink(const QString& queue) : m_queue(queue.toUtf8()) {}
    ~CupsSink() override { CupsSink::abort(); }
    bool open(QString& error) override
    {
        // The job is created first and one raw document is then started on it, the final 1 marking
        // it as the job's last document. If starting fails, m_job stays set, so abort or the
        // destructor cancels the job.
        m_job = cupsCreateJob(CUPS_HTTP_DEFAULT, m_queue.constData(), JobName, 0, nullptr);
        if (m_job <= 0) {
            error = lastError();
            return false;
        }
        if (cupsStartDocument(CUPS_HTTP_DEFAULT, m_queue.constData(), m_job, JobName, CUPS_FORMAT_RAW, 1) !=
            HTTP_STATUS_CONTINUE) {
            error = lastError();
            return false;
        }
        // m_started tells abort that a document is open and must be finished before the job is
        // cancelled.
        m_started = true;
        return true;
    }
    bool write(const QByteArray& bytes, QString& error) override
    {
        // An empty buffer sends no request and always succeeds.
        if (bytes.isEmpty())
            return true;
        if (cupsWriteRequestData(CUPS_HTTP_DEFAULT, bytes.constData(), size_t(bytes.size())) == HTTP_STATUS_CONTINUE)
            return true;
        error = lastError();
        return false;
    }
    bool close(QString& error) override
    {
        // Cleared before finishing so a later abort does not finish the document again. If
        // finishing fails, m_job stays set and abort, including the destructor's call, cancels the
        // job.
        m_started = false;
        if (cupsFinishDocument(CUPS_HTTP_DEFAULT, m_queue.constData()) == IPP_STATUS_OK) {
            // A zero job id makes the destructor's abort do nothing once the job has been handed
            // over.
            m_job = 0;
            return true;
        }
        error = lastError();
        return false;
    }
    void abort() override
    {
        if (m_job <= 0)
            return;
        if (m_started)
            cupsFinishDocument(CUPS_HTTP_DEFAULT, m_queue.constData());
        cupsCancelJob2(CUPS_HTTP_DEFAULT, m_queue.constData(), m_job, 0);
        m_job = 0;
        m_started = false;
    }

private:
    static QString lastError() { return QString::fromUtf8(cupsLastErrorString()); }
    QByteArray m_queue;
    int m_job = 0;
    bool m_started = false;
};

// Runs the text-mode job through one RawPrinter. Its writes and close become no-ops after the
// first failure, so a dead printer gives one notice, not one per line.
void sendStream(const QList<QByteArray>& lines)
{
    RawPrinter printer;
    if (!printer.RawPrinterOpen())
        return;
    const Settings& s = settings();
    for (const QByteArray& bytes : EscPosTicketStream(lines, s.PrintEnabled, s.CutLineFeeds, s.PaperCutEnabled))
        printer.RawPrinterWrite(bytes);
    printer.RawPrinterClose();
}

} // namespace

// Feeds the paper before cutting. lineFeeds 3 with the cut on gives three CR LF pairs and then
// CutCommand. A count of zero or less gives only the cut, or an empty array when the cut is off.
QByteArray EscPos::Cut(int lineFeeds, bool paperCut)
{
    QByteArray out;
    for (int i = 0; i < lineFeeds; ++i)
        out += "\r\n";
    if (paperCut)
        out += CutCommand;
    return out;
}

QList<QByteArray> EscPosTicketStream(const QList<QByteArray>& lines, bool printEnabled, int cutLineFeeds,
                                     bool paperCutEnabled)
{
    QList<QByteArray> writes;
    // Barcode markers never reach the printer in text mode. Every other non-marker line becomes
    // one write with CR LF appended.
    for (const QByteArray& line : lines) {
        // The drawer test comes before the printEnabled test: with printing off, the lines {"A",
        // OpenDrawer, Cut} give just {DrawerKick}.
        if (line == DocMarker::OpenDrawer)
            writes << EscPos::DrawerKick; // the drawer opens also when nothing goes to paper
        else if (!printEnabled || line == DocMarker::SetBarcode || line == DocMarker::UnsetBarcode)
            continue;
        else if (line == DocMarker::Cut)
            writes << EscPos::Cut(cutLineFeeds, paperCutEnabled);
        else if (line == DocMarker::SetBold)
            writes << EscPos::Bold;
        else if (line == DocMarker::UnsetBold)
            writes << EscPos::Reset;
        else
            writes << line + "\r\n";
    }
    return writes;
}

std::unique_ptr<RawSink> MakeRawSink(const QString& printerName, int timeoutMs)
{
    // A leading slash is tested first, so a path is never read as host:port or as a queue name.
    if (printerName.startsWith(u'/'))
        return std::make_unique<DeviceSink>(printerName, timeoutMs);
    // Matches a bracketed IPv6 address, or a name of letters, digits, dots and dashes, followed by
    // a colon and one to five digits. Anything else, such as a queue with an instance, falls
    // through to CUPS.
    static const QRegularExpression hostPort(QStringLiteral(R"(^(\[[0-9A-Fa-f:.]+\]|[A-Za-z0-9.\-]+):(\d{1,5})$)"));
    const auto m = hostPort.match(printerName);
    if (m.hasMatch()) {
        const int port = m.captured(2).toInt();
        // Five digits can exceed the port range, so "printer:99999" and "printer:0" fail here and
        // are then used as CUPS queue names.
        if (port > 0 && port <= 65535) {
            QString host = m.captured(1);
            // "[::1]:9100" becomes host "::1" with port 9100.
            if (host.startsWith(u'['))
                host = host.mid(1, host.size() - 2);
            return std::make_unique<TcpSink>(host, quint16(port));
        }
    }
    return std::make_unique<CupsSink>(printerName);
}

// The name is read once, so a settings change reaches only printers constructed after it.
RawPrinter::RawPrinter() : m_name(settings().PosPrinterName) {}

RawPrinter::~RawPrinter()
{
    // A job that was opened but never closed is abandoned here rather than delivered.
    if (m_sink)
        m_sink->abort();
}

bool RawPrinter::RawPrinterOpen()
{
    // Clearing the flag lets the same object try a new job after a failed one.
    m_failed = false;
    // A name of only spaces counts as unset: no sink is made, and m_failed turns later writes and
    // close into no-ops.
    if (m_name.trimmed().isEmpty()) {
        m_failed = true;
        tellOperator(
            Notice::error(QStringLiteral("Não está definida a impressora POS. O documento não foi impresso.")));
        return false;
    }
    // Uses the default time-out. Any non-empty name yields some sink, so a bad name only shows up
    // when open fails.
    m_sink = MakeRawSink(m_name);
    QString error;
    if (!m_sink->open(error)) {
        fail(error);
        return false;
    }
    return true;
}

void RawPrinter::RawPrinterWriteLine(const QByteArray& line)
{
    RawPrinterWrite(line + "\r\n");
}

void RawPrinter::RawPrinterWrite(const QByteArray& bytes)
{
    // After a failure, or without an open sink, writes are dropped silently because the notice has
    // already been given.
    if (m_failed || !m_sink)
        return;
    QString error;
    if (!m_sink->write(bytes, error))
        fail(error);
}

void RawPrinter::RawPrinterClose()
{
    if (m_failed || !m_sink)
        return;
    QString error;
    const bool ok = m_sink->close(error);
    // The sink is destroyed before fail runs, so fail has nothing to abort. A CUPS sink whose
    // finish failed still cancels its job in its destructor.
    m_sink.reset();
    if (!ok)
        fail(error);
}

void RawPrinter::fail(const QString& reason)
{
    // Setting the flag first keeps every later write and close of this job a no-op, so the
    // operator sees one notice per job.
    m_failed = true;
    if (m_sink) {
        m_sink->abort();
        m_sink.reset();
    }
    tellOperator(
        Notice::error(QStringLiteral("Não foi possível imprimir na impressora \"%1\".\n%2").arg(m_name, reason)));
}

void OpenCashDrawer()
{
    RawPrinter printer;
    // A failed open has already told the operator, so there is nothing more to do.
    if (!printer.RawPrinterOpen())
        return;
    printer.RawPrinterWrite(EscPos::DrawerKick);
    printer.RawPrinterClose();
}

void PrintDocumentFile()
{
    // Type 1 streams the text document as ESC/POS, type 2 prints the graphic report page, and any
    // other value prints nothing.
    switch (settings().PosPrinterType) {
    case 1: {
        const QList<QByteArray> lines = ReadDocumentLines(DocumentTextFile);
        // An empty line list starts no job at all.
        if (!lines.isEmpty())
            sendStream(lines);
        break;
    }
    case 2: {
        if (settings().PrintEnabled) {
            PrintTicketReportPage();
        } else {
            // With printing off in graphic mode the page is skipped, but every drawer marker still
            // kicks the drawer in a job of its own, so two markers give two kicks.
            const QList<QByteArray> lines = ReadDocumentLines(DocumentTextFile);
            for (const QByteArray& line : lines)
                if (line == DocMarker::OpenDrawer)
                    OpenCashDrawer();
        }
        break;
    }
    default:
        break;
    }
}
