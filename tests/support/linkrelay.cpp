#include "tests/support/linkrelay.h"

#include "tests/support/testdb.h"

#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <list>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>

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

quint32 bigEndian(const QByteArray& bytes, qsizetype at)
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData()) + at;
    return (quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | quint32(b[3]);
}

// A simple query as the program would send it.
QByteArray simpleQuery(const QByteArray& sql)
{
    QByteArray m("Q");
    const quint32 length = quint32(sql.size()) + 5;
    m += char(length >> 24);
    m += char(length >> 16);
    m += char(length >> 8);
    m += char(length);
    m += sql;
    m += '\0';
    return m;
}

// What the server says of a statement it refuses for a full disk, or for a lock another session holds too long.
const char* const DiskFullRefusal = "DO $$BEGIN RAISE EXCEPTION USING ERRCODE = '53100', MESSAGE = 'could not extend "
                                    "file \"base/16384/2619\": No space "
                                    "left on device', HINT = 'Check free disk space.'; END$$";
const char* const LockRefusal =
    "DO $$BEGIN RAISE EXCEPTION USING ERRCODE = '55P03', MESSAGE = 'canceling statement due to lock timeout'; END$$";

bool startsWithWord(const QByteArray& text, const char* word)
{
    return text.trimmed().toUpper().startsWith(word);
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
        QByteArray fromClient; // the program's bytes not yet a whole message
        QByteArray pending;    // an extended query's messages until its Sync
        bool started = false;  // the start-up message went by
        char state = 'I';      // the server's transaction state at its last ReadyForQuery
        bool doomed = false;
        bool cutAtReady = false; // the answer to the statement on its way is kept, and the link cut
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
    std::atomic<int> losses{0};
    std::atomic<int> statements{0};
    std::thread thread;
    std::list<Link> links;

    std::mutex armed; // guards what follows
    Fault fault = Fault::None;
    int at = 0;
    int seen = 0;
    Counting counting = Counting::Every;
    bool met = false;
    bool held = false;
    std::function<void()> work; // another workstation's, at the statement `workAt`
    int workAt = 0;
    int workSeen = 0;
    bool workRan = false;

    void run();
    bool readServer(Link& l);
    bool readClient(Link& l);
    bool statement(Link& l, const QByteArray& messages, const QByteArray& text);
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

int LinkRelay::losses() const
{
    return d->losses.load();
}

void LinkRelay::arm(Fault fault, int at, Counting counting)
{
    const std::lock_guard lock(d->armed);
    d->fault = fault;
    d->at = at;
    d->counting = counting;
    d->seen = 0;
    d->met = false;
}

bool LinkRelay::disarm()
{
    const std::lock_guard lock(d->armed);
    d->fault = Fault::None;
    return d->met;
}

bool LinkRelay::met() const
{
    const std::lock_guard lock(d->armed);
    return d->met;
}

void LinkRelay::meanwhile(int at, std::function<void()> work)
{
    const std::lock_guard lock(d->armed);
    d->work = std::move(work);
    d->workAt = at;
    d->workSeen = 0;
    d->workRan = false;
}

bool LinkRelay::ranMeanwhile()
{
    const std::lock_guard lock(d->armed);
    d->work = nullptr;
    return d->workRan;
}

bool LinkRelay::hold(bool held)
{
    const std::lock_guard lock(d->armed);
    return std::exchange(d->held, held);
}

int LinkRelay::statements() const
{
    return d->statements.load();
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
        if (type == 'Z' && message.size() > 5) {
            l.state = message.at(5);
            if ((l.doomed && l.state == 'I') || l.cutAtReady) {
                // Counted before the program can hear of it.
                if (l.state == 'I')
                    ++cuts;
                ++losses;
                l.close();
                return false;
            }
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

// The program's messages, whole, each statement counted as it goes to the server, the armed one met with its fault.
// False once the program has closed its end or the link is cut.
bool LinkRelay::Impl::readClient(Link& l)
{
    const bool open = pump(l.client, l.fromClient);
    for (;;) {
        if (!l.started) {
            // The start-up message, untyped; a request for encryption or a cancel comes before it.
            if (l.fromClient.size() < 8)
                break;
            const quint32 length = bigEndian(l.fromClient, 0);
            if (qsizetype(length) > l.fromClient.size())
                break;
            l.started = bigEndian(l.fromClient, 4) == 0x00030000u;
            l.toServer += l.fromClient.left(qsizetype(length));
            l.fromClient.remove(0, qsizetype(length));
            continue;
        }
        if (l.fromClient.size() < 5)
            break;
        const quint32 length = bigEndian(l.fromClient, 1);
        if (qsizetype(length) + 1 > l.fromClient.size())
            break;
        const char type = l.fromClient.at(0);
        const QByteArray message = l.fromClient.left(qsizetype(length) + 1);
        l.fromClient.remove(0, qsizetype(length) + 1);
        switch (type) {
        case 'Q':
            if (!statement(l, message, message.mid(5)))
                return false;
            break;
        case 'P':
        case 'B':
        case 'D':
        case 'E':
        case 'C':
            l.pending += message;
            break;
        case 'S':
            l.pending += message;
            if (!statement(l, l.pending, QByteArray()))
                return false;
            l.pending.clear();
            break;
        default: // a flush, a password, copied data, the program's goodbye
            l.toServer += l.pending + message;
            l.pending.clear();
            break;
        }
    }
    return open;
}

bool LinkRelay::Impl::statement(Link& l, const QByteArray& messages, const QByteArray& text)
{
    ++statements;
    Fault f = Fault::None;
    const bool commit = startsWithWord(text, "COMMIT") || startsWithWord(text, "END");
    std::function<void()> now;
    {
        const std::lock_guard lock(armed);
        if (work && !held && ++workSeen >= workAt) {
            now = std::exchange(work, nullptr);
            workRan = true;
        }
        const bool refusal = fault == Fault::DiskFull || fault == Fault::LockTimeout;
        const bool counts = counting == Counting::Every || commit || (counting == Counting::Ending && l.state == 'I');
        if (fault != Fault::None && !held && counts && ++seen >= at && !(refusal && startsWithWord(text, "ROLLBACK"))) {
            f = fault;
            fault = Fault::None;
            met = true;
        }
    }
    if (now)
        now();
    switch (f) {
    case Fault::None:
        l.toServer += messages;
        break;
    case Fault::LostBefore:
        // Sent by the program, never received: a COMMIT, or a statement outside any transaction, may have been made.
        if ((l.state == 'I' && !startsWithWord(text, "BEGIN")) || commit)
            ++cuts;
        ++losses;
        l.close();
        return false;
    case Fault::LostAfter:
        l.toServer += messages;
        l.cutAtReady = true;
        break;
    case Fault::DiskFull:
        l.toServer += simpleQuery(DiskFullRefusal);
        break;
    case Fault::LockTimeout:
        l.toServer += simpleQuery(LockRefusal);
        break;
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
                alive = readClient(l);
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
