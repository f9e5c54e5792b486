#pragma once

#include <QByteArray>
#include <QObject>
#include <QSerialPort>
#include <QString>
#include <QTimer>

// The weighing scale on its own serial port (9600 baud, 8N1, no flow control, DTR and RTS off): every
// 500 ms the till sends "$" and reads the reply 200 ms later, a decimal number with "." ended by a carriage
// return. The last reading stays in ScaleWeight / ScaleWeightText.
class ScaleProtocol : public QObject
{
    Q_OBJECT
public:
    explicit ScaleProtocol(QObject* parent = nullptr);
    ~ScaleProtocol() override;

    // Opens the port (a device path) and starts the polls; false when it cannot be opened.
    bool open(const QString& portPath);
    // Stops the polls, lets a last reply arrive and closes the port.
    void close();
    bool isOpen() const { return m_port.isOpen(); }

    // One poll: "$", a 200 ms wait that keeps the program responsive, then the reply.
    void ttbalTimer();

    QTimer& ttbal() { return m_ttbal; }
    int replyWaitMs = 200;

    double ScaleWeight = 0;  // kilograms; 0 when there is no reading
    QString ScaleWeightText; // the reading with ".", right-aligned in 9 characters

    struct Reading
    {
        double weight = 0;
        QString text;
    };
    // The replies as the till reads them, poll after poll. Each frame ends with a carriage return; the weight is
    // the last whole frame read (its start and its end), a number with "." or nothing. A frame that arrives in
    // pieces over several reads, or late, is never joined to the next one: a late tail would make a number of
    // two frames.
    class Frames
    {
    public:
        Reading take(const QByteArray& bytes);

    private:
        bool m_inFrame = false; // the bytes read last ended inside a frame
    };

Q_SIGNALS:
    // After every poll: the weight panel shows the text when the weight is above 0.
    void weighed(double weight, const QString& text);

private:
    QSerialPort m_port;
    QTimer m_ttbal;
    Frames m_frames;
};
