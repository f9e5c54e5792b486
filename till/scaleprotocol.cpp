#include "till/scaleprotocol.h"

#include "app/text.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLocale>
#include <QThread>

#include <cmath>

ScaleProtocol::ScaleProtocol(QObject* parent) : QObject(parent)
{
    m_ttbal.setInterval(500);
    connect(&m_ttbal, &QTimer::timeout, this, &ScaleProtocol::ttbalTimer);
}

ScaleProtocol::~ScaleProtocol()
{
    m_ttbal.stop();
    if (m_port.isOpen())
        m_port.close();
}

bool ScaleProtocol::open(const QString& portPath)
{
    if (m_port.isOpen())
        m_port.close();
    m_port.setPortName(portPath);
    if (!m_port.open(QIODevice::ReadWrite))
        return false;
    m_port.setBaudRate(QSerialPort::Baud9600);
    m_port.setDataBits(QSerialPort::Data8);
    m_port.setParity(QSerialPort::NoParity);
    m_port.setStopBits(QSerialPort::OneStop);
    m_port.setFlowControl(QSerialPort::NoFlowControl);
    m_port.setDataTerminalReady(false);
    m_port.setRequestToSend(false);
    m_frames = Frames();
    m_ttbal.start();
    return true;
}

static void waitProcessingEvents(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() <= ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

void ScaleProtocol::close()
{
    if (!m_port.isOpen())
        return;
    m_ttbal.stop();
    waitProcessingEvents(500);
    m_port.close();
}

ScaleProtocol::Reading ScaleProtocol::Frames::take(const QByteArray& bytes)
{
    Reading r;
    if (bytes.isEmpty())
        return r; // no reply yet: a frame under way stays under way
    const bool ends = bytes.contains('\r');
    QList<QByteArray> frames = bytes.split('\r');
    // What follows the last carriage return is a frame still arriving (blanks such as a line feed are not).
    const bool rest = !frames.takeLast().trimmed().isEmpty();
    if (m_inFrame && ends)
        frames.removeFirst(); // the tail of a frame whose start was read before
    m_inFrame = rest || (m_inFrame && !ends);
    QString text;
    for (auto f = frames.crbegin(); f != frames.crend() && text.isEmpty(); ++f)
        text = QString::fromLatin1(f->trimmed());
    if (text.isEmpty())
        return r;
    // The reading is a decimal number with "."; it is written back the same way, without trailing zeros.
    bool ok = false;
    const double v = QLocale::c().toDouble(DotToDecimal(text).replace(DecimalSeparator(), u'.'), &ok);
    if (!ok || !std::isfinite(v))
        return r;
    r.weight = v;
    r.text = QString::number(v, 'g', 15);
    return r;
}

void ScaleProtocol::ttbalTimer()
{
    m_ttbal.stop();
    m_port.write("$", 1);
    m_port.flush();
    ScaleWeightText.clear();
    waitProcessingEvents(replyWaitMs);
    if (!m_port.isOpen())
        return;
    m_port.waitForReadyRead(0);
    const Reading r = m_frames.take(m_port.readAll());
    ScaleWeight = r.weight;
    ScaleWeightText = PadLeft(r.text, 9);
    Q_EMIT weighed(ScaleWeight, ScaleWeightText);
    m_ttbal.start();
}
