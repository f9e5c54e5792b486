#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

// Skips the test, saying why, when `condition` does not hold; under CI fails it, where a skip would read as a pass.
#define TAVIX_REQUIRE(condition, why)                                                                                  \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            if (qEnvironmentVariableIsSet("CI"))                                                                       \
                FAIL() << why;                                                                                         \
            GTEST_SKIP() << why;                                                                                       \
        }                                                                                                              \
    } while (0)

// A user for tests run as root to act as: its id, its own group and the other groups it is in.
struct TestUser
{
    uid_t uid = 0;
    gid_t gid = 0;
    std::vector<gid_t> groups = {};

    // An ordinary user, "nobody", in its own group and no other; nothing when this machine has no such user.
    static std::optional<TestUser> ordinary()
    {
        const passwd* pw = ::getpwnam("nobody");
        if (!pw || pw->pw_uid == 0)
            return std::nullopt;
        return TestUser{pw->pw_uid, pw->pw_gid};
    }
};

// Runs `work` in a child process: what it returned, or nothing when the child did not end by itself, or had not ended
// after `seconds` (none: no limit).
inline std::optional<QByteArray> inChild(const std::function<QByteArray()>& work, unsigned seconds = 0)
{
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return std::nullopt;
    const pid_t child = ::fork();
    if (child < 0)
        return std::nullopt;
    if (child == 0) {
        ::close(out[0]);
        ::alarm(seconds);
        const QByteArray said = work();
        for (qsizetype done = 0; done < said.size();) {
            const ssize_t n = ::write(out[1], said.constData() + done, size_t(said.size() - done));
            if (n <= 0)
                ::_exit(125);
            done += n;
        }
        ::_exit(0);
    }
    ::close(out[1]);
    QByteArray said;
    char block[4096];
    for (ssize_t n; (n = ::read(out[0], block, sizeof block)) != 0;) {
        if (n > 0)
            said.append(block, n);
        else if (errno != EINTR)
            break;
    }
    ::close(out[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return said;
}

// Runs `work` in a child process that is `user` (root may become anyone): what it returned, or nothing when the child
// could not become that user or did not end by itself.
inline std::optional<QByteArray> runAs(const TestUser& user, const std::function<QByteArray()>& work)
{
    return inChild([&] {
        if (::setgroups(user.groups.size(), user.groups.data()) != 0 || ::setgid(user.gid) != 0 ||
            ::setuid(user.uid) != 0)
            ::_exit(126);
        return work();
    });
}
