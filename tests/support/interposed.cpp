/*
 * Replaces C library file calls with versions that call the kernel through syscall, adding two
 * test hooks on top. RefusedSync arms globals so that fsync on a path with a chosen ending fails
 * with a chosen errno after a number of such syncs pass. WriteMoments installs a callback told of
 * each step on files ending in .tavix-partial: creation, owner, mode, extended attributes, first
 * write, sync, rename or link. Going through syscall keeps each wrapper from reaching itself
 * again. The hooks keep their state in process globals, so only one of each acts at a time.
 */
#include "tests/support/interposed.h"

#include <QFile>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>

namespace {

// The path the system names an open file by; empty when it names none.
QByteArray pathOf(int fd)
{
    // readlink writes at most PATH_MAX bytes and no terminator, so the result is built from the
    // returned size.
    char self[64], path[PATH_MAX + 1];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    const ssize_t size = ::readlink(self, path, PATH_MAX);
    return size < 0 ? QByteArray() : QByteArray(path, size);
}

// One refusal at a time; the path's ending is kept in a fixed buffer, read without locks by whichever thread syncs.
char g_ending[PATH_MAX];
// While false, fsync is untouched; the constructor sets it last.
std::atomic<bool> g_armed{false};
std::atomic<int> g_error{0};
std::atomic<int> g_letThrough{0};
std::atomic<int> g_refused{0};

bool refusedSync(int fd)
{
    if (!g_armed.load())
        return false;
    const QByteArray path = pathOf(fd);
    // fetch_sub returns the old count, and only matching paths spend it. With letThrough 2, the
    // first two matching syncs see 2 and 1 and pass, the third sees 0 and is refused, and every
    // later one is refused too.
    return path.endsWith(g_ending) && g_letThrough.fetch_sub(1) <= 0;
}

std::atomic<WriteMoments::Look*> g_look{nullptr};
// Set only around the callback on this thread, so file calls the callback makes are not reported.
thread_local bool t_looking = false; // what `look` does is no moment
// The partial file made last, until its first bytes are written.
std::atomic<dev_t> g_unwrittenDev{0};
std::atomic<ino_t> g_unwrittenIno{0};

bool watching()
{
    return g_look.load() && !t_looking;
}

bool isPartial(const QByteArray& path)
{
    return path.endsWith(".tavix-partial");
}

void tell(const char* moment, const QByteArray& path)
{
    // Restoring errno keeps the callback from changing what the caller sees of the wrapped call.
    const int saved = errno;
    t_looking = true;
    (*g_look.load())(moment, QFile::decodeName(path));
    t_looking = false;
    errno = saved;
}

// The result of a call that changed the open file, told as `moment` when it is a partial file's.
long toldOf(long result, const char* moment, int fd)
{
    // Only successful calls are told, with the path the descriptor names at that moment.
    if (result >= 0 && watching())
        if (const QByteArray path = pathOf(fd); isPartial(path))
            tell(moment, path);
    return result;
}

// The result of a call that gave a partial file its name, told with that name.
long named(long result, const char* from, const char* to)
{
    // Only a source that is a partial file counts; the moment is told with the destination.
    if (result == 0 && watching() && isPartial(from))
        tell("named", to);
    return result;
}

} // namespace

extern "C" int open(const char* path, int flags, ...)
{
    mode_t mode = 0;
    // The mode argument exists only with O_CREAT or O_TMPFILE. O_TMPFILE is compared whole because
    // its value includes O_DIRECTORY's bit.
    if (flags & O_CREAT || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list args;
        va_start(args, flags);
        mode = mode_t(va_arg(args, int));
        va_end(args);
    }
    const int fd = int(::syscall(SYS_openat, AT_FDCWD, path, flags, mode));
    // Only opens with O_CREAT report "made".
    if (fd >= 0 && flags & O_CREAT && watching()) {
        if (const QByteArray made = pathOf(fd); isPartial(made)) {
            struct stat st = {};
            if (::fstat(fd, &st) == 0) {
                g_unwrittenDev = st.st_dev;
                g_unwrittenIno = st.st_ino;
            }
            tell("made", made);
        }
    }
    return fd;
}

extern "C" int fchown(int fd, uid_t owner, gid_t group) noexcept
{
    return int(toldOf(::syscall(SYS_fchown, fd, owner, group), "owner", fd));
}

extern "C" int fchmod(int fd, mode_t mode) noexcept
{
    return int(toldOf(::syscall(SYS_fchmod, fd, mode), "mode", fd));
}

extern "C" int fsetxattr(int fd, const char* name, const void* value, size_t size, int flags) noexcept
{
    return int(toldOf(::syscall(SYS_fsetxattr, fd, name, value, size, flags), "list", fd));
}

extern "C" int fremovexattr(int fd, const char* name) noexcept
{
    return int(toldOf(::syscall(SYS_fremovexattr, fd, name), "list", fd));
}

extern "C" ssize_t write(int fd, const void* bytes, size_t size)
{
    const ssize_t written = ::syscall(SYS_write, fd, bytes, size);
    // The inode check comes first, so most writes skip the fstat.
    if (written > 0 && watching() && g_unwrittenIno.load() != 0) {
        struct stat st = {};
        if (::fstat(fd, &st) == 0 && st.st_ino == g_unwrittenIno.load() && st.st_dev == g_unwrittenDev.load()) {
            // Cleared before telling, so only the first write of that file is told.
            g_unwrittenIno = 0;
            toldOf(written, "written", fd);
        }
    }
    return written;
}

extern "C" int fsync(int fd)
{
    // A refused sync never reaches the kernel.
    if (refusedSync(fd)) {
        g_refused.fetch_add(1);
        errno = g_error.load();
        return -1;
    }
    return int(toldOf(::syscall(SYS_fsync, fd), "synced", fd));
}

extern "C" int rename(const char* from, const char* to) noexcept
{
    return int(named(::syscall(SYS_renameat, AT_FDCWD, from, AT_FDCWD, to), from, to));
}

extern "C" int link(const char* from, const char* to) noexcept
{
    return int(named(::syscall(SYS_linkat, AT_FDCWD, from, AT_FDCWD, to, 0), from, to));
}

RefusedSync::RefusedSync(const QString& ending, int error, int letThrough)
{
    const QByteArray bytes = QFile::encodeName(ending);
    // The last byte is never written and stays zero, so the ending stays terminated; a longer
    // ending is cut short.
    std::strncpy(g_ending, bytes.constData(), sizeof g_ending - 1);
    g_error = error;
    g_letThrough = letThrough;
    g_refused = 0;
    // Armed last, so a concurrent fsync sees the new ending and count together.
    g_armed = true;
}

RefusedSync::~RefusedSync()
{
    // The ending stays in place; disarming alone stops the refusals.
    g_armed = false;
}

int RefusedSync::refused() const
{
    return g_refused.load();
}

WriteMoments::WriteMoments(Look look)
{
    g_unwrittenIno = 0;
    // Kept on the heap behind an atomic pointer, which the destructor swaps to null before
    // deleting it.
    g_look = new Look(std::move(look));
}

WriteMoments::~WriteMoments()
{
    delete g_look.exchange(nullptr);
}
