#include "app/devices/display.h"

#include "app/devices/document.h"
#include "app/inifile.h"
#include "app/notice.h"
#include "app/text.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <sys/ioctl.h>
#include <termios.h>

Tcomm* comm = nullptr;

namespace {

constexpr int DisplayWidth = 20;

Tcomm& port()
{
    if (!comm)
        comm = new Tcomm(QCoreApplication::instance());
    return *comm;
}

} // namespace

QString SerialPortPath(int n)
{
    const QString configured = qEnvironmentVariable(qPrintable(QStringLiteral("TAVIX_COM%1").arg(n)));
    if (!configured.isEmpty())
        return configured;
    return QStringLiteral("/dev/ttyS%1").arg(n - 1);
}

Tcomm::Tcomm(QObject* parent) : QObject(parent)
{
    cp.setPortName(SerialPortPath(1));
    cp.setBaudRate(QSerialPort::Baud9600);
    cp.setDataBits(QSerialPort::Data8);
    cp.setParity(QSerialPort::NoParity);
    cp.setStopBits(QSerialPort::OneStop);
    cp.setFlowControl(QSerialPort::NoFlowControl);
}

int Tcomm::open(int p)
{
    if (cp.isOpen())
        cp.close();
    ActiveDisplayPort = 0;
    if (p < 1)
        return 0;
    cp.setPortName(SerialPortPath(p));
    if (!cp.open(QIODevice::WriteOnly)) // the display never answers
        return 0;
    // Not every port has modem lines (a pseudo-terminal has none): a refusal here is harmless.
    cp.setDataTerminalReady(false);
    cp.setRequestToSend(false);
    cp.clearError();
    bool ok = send(DisplayBytes::Reset, QDeadlineTimer(DrainTimeoutMs));
    if (ok) {
        WaitMs(200);
        ok = cp.isOpen() && send(DisplayBytes::CursorOff, QDeadlineTimer(DrainTimeoutMs));
    }
    if (!ok) {
        cp.close();
        return 0;
    }
    ActiveDisplayPort = p;
    return p;
}

void Tcomm::writeLine(const QByteArray& select, const QString& text)
{
    if (ActiveDisplayPort <= 0)
        return;
    // Names and prices from the data: a control byte among them would be a display command.
    const QByteArray bytes = IniFile::encodeWindows1252(FoldAccents(DeviceText(text)).left(DisplayWidth));
    const QDeadlineTimer deadline(DrainTimeoutMs);
    if (!cp.isOpen() || !send(select, deadline) || !send(bytes, deadline) || !drained(deadline))
        fault();
}

void Tcomm::close()
{
    if (ActiveDisplayPort > 0 && cp.isOpen()) {
        WaitMs(200);
        cp.close();
    }
    ActiveDisplayPort = 0;
}

bool Tcomm::send(const QByteArray& bytes, const QDeadlineTimer& deadline)
{
    if (bytes.isEmpty())
        return true;
    if (cp.write(bytes) != bytes.size())
        return false;
    while (cp.bytesToWrite() > 0) {
        if (deadline.hasExpired() || !cp.waitForBytesWritten(int(deadline.remainingTime())))
            return false;
    }
    return true;
}

// Waits until the port's output queue is empty, without processing events, so the text is complete
// before the caller goes on; a port that never drains is given up at the deadline.
bool Tcomm::drained(const QDeadlineTimer& deadline)
{
    for (;;) {
        int queued = 0;
        if (::ioctl(cp.handle(), TIOCOUTQ, &queued) != 0)
            return false;
        if (queued == 0)
            return true;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(1);
    }
}

void Tcomm::fault()
{
    cp.close();
    ActiveDisplayPort = 0;
    tellOperator(Notice::warning(QStringLiteral("Erro na comunicação com o Visor. Esta opção será desactivada!")));
}

int DisplayOpen(int Port)
{
    return port().open(Port);
}
void DisplayLine1(const QString& Text)
{
    port().writeLine(DisplayBytes::UpperLine, Text);
}
void DisplayLine2(const QString& Text)
{
    port().writeLine(DisplayBytes::LowerLine, Text);
}
void DisplayClose()
{
    port().close();
}
QString PadLeft20(const QString& Text)
{
    return PadLeft(Text, DisplayWidth);
}
