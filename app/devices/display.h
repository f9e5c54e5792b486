#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QObject>
#include <QSerialPort>
#include <QString>

// The customer display: a two-line, 20-column pole display on a serial port (9600 baud, 8N1, no flow
// control). Texts are shown as text (DeviceText), folded to plain letters and cut to 20 characters; each
// line is cleared before it is written.
//
// The configured port (settings().DisplayPort) is never changed here: the run's own state is
// Tcomm::ActiveDisplayPort, 0 while the display is closed or after it failed. A display that fails
// while the till runs is switched off with one warning; the caller's handler goes on.

namespace DisplayBytes {
inline const QByteArray Reset = QByteArrayLiteral("\x1b\x40");
inline const QByteArray CursorOff = QByteArrayLiteral("\x1b\x5f\x00");
inline const QByteArray UpperLine = QByteArrayLiteral("\x1b\x6c\x01\x01\x18"); // column 1 row 1, clear
inline const QByteArray LowerLine = QByteArrayLiteral("\x1b\x6c\x01\x02\x18"); // column 1 row 2, clear
} // namespace DisplayBytes

// The device of serial port COMn: the path in the environment variable TAVIX_COMn when set
// (e.g. TAVIX_COM1=/dev/ttyUSB0), otherwise /dev/ttyS(n-1).
QString SerialPortPath(int n);

// The device data module: the display's serial port.
class Tcomm : public QObject
{
    Q_OBJECT
public:
    explicit Tcomm(QObject* parent = nullptr);

    QSerialPort cp;
    int ActiveDisplayPort = 0;
    // Longest wait for a line to leave the port.
    int DrainTimeoutMs = 1000;

    int open(int port);
    void writeLine(const QByteArray& select, const QString& text);
    void close();

private:
    bool send(const QByteArray& bytes, const QDeadlineTimer& deadline);
    bool drained(const QDeadlineTimer& deadline);
    void fault();
};

// Created at start-up; the display routines create it when it is missing.
extern Tcomm* comm;

// Opens the display on COMn; returns Port, or 0 when Port < 1 or the port cannot be opened or written.
int DisplayOpen(int Port);
void DisplayLine1(const QString& Text);
void DisplayLine2(const QString& Text);
// Lets the last line reach the display, then closes the port.
void DisplayClose();
// Right-aligned in the display's 20 columns, or its first 20 characters.
QString PadLeft20(const QString& Text);
