#pragma once

#include "app/devices/display.h"
#include "tests/support/ptydevice.h"

#include <QByteArray>
#include <QString>

// The customer display on a pseudo-terminal as COM7, opened as the till opens it: what it shows is read back from
// the bytes the till sent it.
class CustomerDisplayPty
{
public:
    CustomerDisplayPty() = default;
    CustomerDisplayPty(const CustomerDisplayPty&) = delete;
    CustomerDisplayPty& operator=(const CustomerDisplayPty&) = delete;
    ~CustomerDisplayPty() { close(); }

    [[nodiscard]] bool open()
    {
        if (!m_port.open("TAVIX_COM7") || DisplayOpen(7) != 7)
            return false;
        m_open = true;
        m_port.received();
        return true;
    }
    void close()
    {
        if (m_open)
            DisplayClose();
        m_open = false;
        m_port.close();
    }

    // The upper and lower lines as the display shows them now: each the text sent after that line was last selected
    // (a line is cleared when selected).
    QString upper()
    {
        take();
        return QString::fromLatin1(m_upper);
    }
    QString lower()
    {
        take();
        return QString::fromLatin1(m_lower);
    }

private:
    void take()
    {
        const QByteArray bytes = m_port.received();
        qsizetype at = 0;
        while (at < bytes.size()) {
            const qsizetype up = bytes.indexOf(DisplayBytes::UpperLine, at);
            const qsizetype low = bytes.indexOf(DisplayBytes::LowerLine, at);
            const qsizetype next = up < 0 ? low : low < 0 ? up : qMin(up, low);
            if (next < 0) {
                if (m_line)
                    *m_line += bytes.mid(at);
                break;
            }
            if (m_line)
                *m_line += bytes.mid(at, next - at);
            m_line = next == up ? &m_upper : &m_lower;
            m_line->clear();
            at = next + DisplayBytes::UpperLine.size();
        }
    }

    PtyDevice m_port;
    bool m_open = false;
    QByteArray m_upper;
    QByteArray m_lower;
    QByteArray* m_line = nullptr;
};
