#pragma once

#include <csignal>
#include <sys/resource.h>
#include <sys/types.h>

// A disk that takes no more than `bytes` into any one file this process writes, while the object lives: a write
// past it fails as on a full disk, and the process goes on (the signal such a write sends is ignored). Whatever the
// process writes counts, a library's own files included.
class FullDisk
{
public:
    explicit FullDisk(off_t bytes)
    {
        m_ok = ::getrlimit(RLIMIT_FSIZE, &m_old) == 0;
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{rlim_t(bytes), m_old.rlim_max};
        m_ok = m_ok && (m_old.rlim_max == RLIM_INFINITY || rlim_t(bytes) <= m_old.rlim_max) &&
               ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FullDisk()
    {
        if (m_ok)
            ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_signal);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    // Whether the limit holds.
    bool holds() const { return m_ok; }

private:
    rlimit m_old{};
    void (*m_signal)(int) = SIG_DFL;
    bool m_ok = false;
};
