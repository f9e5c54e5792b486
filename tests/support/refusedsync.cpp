/*
 * Replaces fsync for the whole test program. A RefusedSync sets the shared globals, and each fsync
 * call then asks chosen() whether its descriptor's path ends with the armed ending. A matching
 * call is refused with the stored errno once the pass count is spent.
 */
#include "tests/support/refusedsync.h"

#include <QFile>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// One refusal at a time; the path's ending is kept in a fixed buffer, read without locks by whichever thread syncs.
char g_ending[PATH_MAX];
std::atomic<bool> g_armed{false};
std::atomic<int> g_error{0};
std::atomic<int> g_letThrough{0};
std::atomic<int> g_refused{0};

bool chosen(int fd)
{
    if (!g_armed.load())
        return false;
    char self[64], path[PATH_MAX + 1];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    const ssize_t size = ::readlink(self, path, PATH_MAX);
    if (size < 0)
        return false;
    path[size] = '\0';
    const size_t ending = std::strlen(g_ending);
    // fetch_sub runs only for matching paths. With letThrough 2 it returns 2 and then 1, and those
    // syncs pass; it then returns 0, and that sync and every later match are refused.
    return size_t(size) >= ending && std::strcmp(path + size - ending, g_ending) == 0 && g_letThrough.fetch_sub(1) <= 0;
}

} // namespace

extern "C" int fsync(int fd)
{
    if (chosen(fd)) {
        g_refused.fetch_add(1);
        errno = g_error.load();
        return -1;
    }
    // Calls the system directly, since fsync in this program names this very function.
    return int(::syscall(SYS_fsync, fd));
}

RefusedSync::RefusedSync(const QString& ending, int error, int letThrough)
{
    const QByteArray bytes = QFile::encodeName(ending);
    std::strncpy(g_ending, bytes.constData(), sizeof g_ending - 1);
    g_error = error;
    g_letThrough = letThrough;
    g_refused = 0;
    g_armed = true;
}

RefusedSync::~RefusedSync()
{
    g_armed = false;
}

int RefusedSync::refused() const
{
    return g_refused.load();
}
