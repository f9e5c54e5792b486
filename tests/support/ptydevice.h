#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

// A pseudo-terminal standing in for a serial device: the program opens its serial side under the port's
// variable (TAVIX_COM7 for COM7), the test reads what was sent from the other side.
class PtyDevice
{
public:
    PtyDevice() = default;
    PtyDevice(const PtyDevice&) = delete;
    PtyDevice& operator=(const PtyDevice&) = delete;
    ~PtyDevice() { close(); }

    // False when no pseudo-terminal could be had.
    [[nodiscard]] bool open(const char* portVariable)
    {
        char name[256] = {};
        if (openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0)
            return false;
        fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
        m_variable = portVariable;
        qputenv(portVariable, name);
        return true;
    }
    void close()
    {
        if (!m_variable)
            return;
        ::close(m_slave);
        ::close(m_master);
        m_slave = m_master = -1;
        qunsetenv(m_variable);
        m_variable = nullptr;
    }

    // What was sent since the last call.
    QByteArray received()
    {
        QByteArray out;
        char buf[4096];
        ssize_t n;
        while ((n = ::read(m_master, buf, sizeof buf)) > 0)
            out.append(buf, n);
        return out;
    }

private:
    int m_master = -1;
    int m_slave = -1;
    const char* m_variable = nullptr;
};
