#include "tests/support/linkrelay.h"

#include "tests/support/testdb.h"

#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <list>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

sockaddr_un addressOf(const QByteArray& path)
{
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    if (size_t(path.size()) >= sizeof(a.sun_path))
        throw std::runtime_error("socket path too long");
    std::memcpy(a.sun_path, path.constData(), size_t(path.size()));
    return a;
}

void nonBlocking(int fd)
{
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

} // namespace

struct LinkRelay::Impl
{
    // One link: the program's end, the server's end, and what is on its way between them.
    struct Link
    {
        int client = -1;
        int server = -1;
        QByteArray toClient;
        QByteArray toServer;
        QByteArray fromServer; // bytes not yet a whole message
        QByteArray batch;      // whole messages held until the server is ready for the next statement
        bool doomed = false;
        bool serverGone = false;

        void close()
        {
            if (client >= 0)
                ::close(client);
            if (server >= 0)
                ::close(server);
            client = server = -1;
        }
    };

    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/tavix-relay-XXXXXX")};
    int port = 0;
    QByteArray serverSocket;
    int listener = -1;
    int wake[2] = {-1, -1};
    std::atomic<int> cuts{0};
    std::thread thread;
    std::list<Link> links;

    void run();
    bool readServer(Link& l);
    static bool pump(int from, QByteArray& into);
    static bool drain(int to, QByteArray& from);
};

LinkRelay::LinkRelay() : d(std::make_unique<Impl>())
{
    const std::optional<ConnectionParams> server = TestDb::server();
    if (!server || !d->dir.isValid())
        throw std::runtime_error("no throwaway server to relay to");
    d->port = server->port;
    d->serverSocket = QStringLiteral("%1/.s.PGSQL.%2").arg(server->host).arg(d->port).toLocal8Bit();
    const QByteArray path = QStringLiteral("%1/.s.PGSQL.%2").arg(d->dir.path()).arg(d->port).toLocal8Bit();
    const sockaddr_un a = addressOf(path);
    d->listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (d->listener < 0 || ::bind(d->listener, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(d->listener, 16) != 0 || ::pipe(d->wake) != 0)
        throw std::runtime_error(std::string("relay: ") + std::strerror(errno));
    nonBlocking(d->listener);
    d->thread = std::thread([this] { d->run(); });
}

LinkRelay::~LinkRelay()
{
    const char stop = 's';
    (void)!::write(d->wake[1], &stop, 1);
    d->thread.join();
    for (Impl::Link& l : d->links)
        l.close();
    ::close(d->listener);
    ::close(d->wake[0]);
    ::close(d->wake[1]);
}

ConnectionParams LinkRelay::params(const QString& database) const
{
    ConnectionParams p = *TestDb::server();
    p.host = d->dir.path();
    p.port = d->port;
    p.database = database;
    return p;
}

int LinkRelay::cuts() const
{
    return d->cuts.load();
}

// Reads what is there; false once the other end has closed.
bool LinkRelay::Impl::pump(int from, QByteArray& into)
{
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(from, buf, sizeof buf);
        if (n > 0) {
            into.append(buf, n);
            continue;
        }
        if (n == 0)
            return false;
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    }
}

// Writes what it can; false when the other end is gone.
bool LinkRelay::Impl::drain(int to, QByteArray& from)
{
    while (!from.isEmpty()) {
        const ssize_t n = ::send(to, from.constData(), size_t(from.size()), MSG_NOSIGNAL);
        if (n > 0) {
            from.remove(0, n);
            continue;
        }
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
    }
    return true;
}

// The server's messages, whole: each answer is held until the server is ready for the next statement, so that the
// answer ending a doomed link's transaction can be kept from the program. False once the link is cut.
bool LinkRelay::Impl::readServer(Link& l)
{
    if (!pump(l.server, l.fromServer))
        l.serverGone = true;
    while (l.fromServer.size() >= 5) {
        const auto* b = reinterpret_cast<const unsigned char*>(l.fromServer.constData());
        const quint32 length = (quint32(b[1]) << 24) | (quint32(b[2]) << 16) | (quint32(b[3]) << 8) | quint32(b[4]);
        if (qsizetype(length) + 1 > l.fromServer.size())
            break;
        const char type = l.fromServer.at(0);
        const QByteArray message = l.fromServer.left(qsizetype(length) + 1);
        l.fromServer.remove(0, qsizetype(length) + 1);
        if (type == 'N' && message.contains(CutNotice)) {
            l.doomed = true;
            continue;
        }
        l.batch += message;
        if (type == 'Z' && l.doomed && message.size() > 5 && message.at(5) == 'I') {
            l.close();
            ++cuts;
            return false;
        }
        // Authentication asks, copying waits for the program, and a transaction's answers in between go on.
        if (type == 'Z' || type == 'R' || type == 'G' || type == 'H' || type == 'W' || type == 'd' || type == 'c') {
            l.toClient += l.batch;
            l.batch.clear();
        }
    }
    if (l.serverGone) {
        // The server ended the link (its last words are the program's): the program hears it end.
        l.toClient += l.batch;
        l.batch.clear();
    }
    return true;
}

void LinkRelay::Impl::run()
{
    for (;;) {
        std::vector<pollfd> fds;
        fds.push_back({wake[0], POLLIN, 0});
        fds.push_back({listener, POLLIN, 0});
        for (const Link& l : links) {
            fds.push_back({l.client, short(POLLIN | (l.toClient.isEmpty() ? 0 : POLLOUT)), 0});
            fds.push_back({l.server, short((l.serverGone ? 0 : POLLIN) | (l.toServer.isEmpty() ? 0 : POLLOUT)), 0});
        }
        if (::poll(fds.data(), nfds_t(fds.size()), -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[0].revents)
            return;
        if (fds[1].revents & POLLIN) {
            for (;;) {
                const int client = ::accept(listener, nullptr, nullptr);
                if (client < 0)
                    break;
                const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
                const sockaddr_un a = addressOf(serverSocket);
                if (server < 0 || ::connect(server, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
                    ::close(client);
                    if (server >= 0)
                        ::close(server);
                    continue;
                }
                nonBlocking(client);
                nonBlocking(server);
                Link& l = links.emplace_back();
                l.client = client;
                l.server = server;
            }
        }
        size_t i = 2;
        for (auto it = links.begin(); it != links.end(); i += 2) {
            Link& l = *it;
            const short c = fds.size() > i ? fds[i].revents : 0;
            const short s = fds.size() > i + 1 ? fds[i + 1].revents : 0;
            bool alive = true;
            if (c & (POLLIN | POLLHUP | POLLERR))
                alive = pump(l.client, l.toServer);
            if (alive && (s & (POLLIN | POLLHUP | POLLERR)) && !l.serverGone)
                alive = readServer(l);
            if (alive)
                alive = drain(l.server, l.toServer) || l.serverGone;
            if (alive)
                alive = drain(l.client, l.toClient);
            if (alive && l.serverGone && l.toClient.isEmpty())
                alive = false;
            if (!alive) {
                l.close();
                it = links.erase(it);
            } else {
                ++it;
            }
        }
    }
}
