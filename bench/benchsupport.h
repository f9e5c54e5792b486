#pragma once
// What the benchmarks share: a fresh database from the template for each measured path (dropped when done,
// whatever happens), a hand-written libpq connection for the floors, and p50/p99 of timed runs.
// Needs the throwaway server: eval "$(scripts/testpg.sh start)".
#include "app/db.h"

#include <QString>

#include <libpq-fe.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace bench {

inline ConnectionParams server(const QString& database = QStringLiteral("postgres"))
{
    if (qEnvironmentVariable("TAVIX_TEST_PGHOST").isEmpty()) {
        std::fprintf(stderr, "TAVIX_TEST_PGHOST is not set: start the throwaway server first\n");
        std::exit(2);
    }
    ConnectionParams p;
    p.host = qEnvironmentVariable("TAVIX_TEST_PGHOST");
    const int port = qEnvironmentVariableIntValue("TAVIX_TEST_PGPORT");
    p.port = port > 0 ? port : 5432;
    p.user = QStringLiteral("postgres");
    p.database = database;
    return p;
}

// A statement on the server's maintenance database (creating and dropping databases).
inline void admin(const QString& sql)
{
    Db a = Db::open(server(), QStringLiteral("bench_admin"));
    a.exec(sql);
    Db::remove(QStringLiteral("bench_admin"));
}

// A bare libpq connection to the named database, for a floor; the caller finishes it.
inline PGconn* pqConnect(const QString& database)
{
    const ConnectionParams p = server(database);
    const std::string info =
        QStringLiteral("host=%1 port=%2 user=%3 dbname=%4").arg(p.host).arg(p.port).arg(p.user, database).toStdString();
    PGconn* c = PQconnectdb(info.c_str());
    if (PQstatus(c) != CONNECTION_OK) {
        const std::string error = std::string("libpq: ") + PQerrorMessage(c);
        PQfinish(c);
        throw std::runtime_error(error);
    }
    return c;
}

// A database made from tavix_template for one measured path; dropped with the object, its connections first.
class FreshDb
{
public:
    explicit FreshDb(const char* tag) : m_name(QStringLiteral("bench_%1_%2").arg(QLatin1String(tag)).arg(getpid()))
    {
        // TAVIX_BENCH_TEMPLATE names another template, e.g. one made from an older schema to compare with.
        const QString from = qEnvironmentVariable("TAVIX_BENCH_TEMPLATE", QStringLiteral("tavix_template"));
        admin(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(m_name, from));
    }
    ~FreshDb()
    {
        for (PGconn* c : m_pq)
            PQfinish(c);
        for (const QString& c : m_connections)
            Db::remove(c);
        try {
            admin(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_name));
        } catch (const DbError& e) {
            std::fprintf(stderr, "could not drop %s: %s\n", qPrintable(m_name), qPrintable(e.message()));
        }
    }
    FreshDb(const FreshDb&) = delete;
    FreshDb& operator=(const FreshDb&) = delete;

    QString name() const { return m_name; }
    // The project's connection, opened as the program opens its own.
    Db open(const QString& connection)
    {
        m_connections << connection;
        return Db::open(server(m_name), connection);
    }
    // A bare libpq connection for a floor.
    PGconn* pq()
    {
        PGconn* c = pqConnect(m_name);
        m_pq.push_back(c);
        return c;
    }

private:
    QString m_name;
    QStringList m_connections;
    std::vector<PGconn*> m_pq;
};

// --- the floors' libpq: statements prepared once, text parameters, results checked ---

inline void check(PGconn* c, PGresult* r)
{
    const ExecStatusType s = PQresultStatus(r);
    if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK) {
        const std::string error = std::string("floor: ") + PQerrorMessage(c);
        PQclear(r);
        throw std::runtime_error(error); // unwinds through FreshDb, which drops its database
    }
}

inline void prepare(PGconn* c, const char* name, const std::string& sql)
{
    PGresult* r = PQprepare(c, name, sql.c_str(), 0, nullptr);
    check(c, r);
    PQclear(r);
}

// Runs a prepared statement; the caller clears the result.
inline PGresult* run(PGconn* c, const char* name, const std::vector<std::string>& params)
{
    std::vector<const char*> values;
    values.reserve(params.size());
    for (const std::string& p : params)
        values.push_back(p.c_str());
    PGresult* r = PQexecPrepared(c, name, int(values.size()), values.data(), nullptr, nullptr, 0);
    check(c, r);
    return r;
}

inline void runClear(PGconn* c, const char* name, const std::vector<std::string>& params)
{
    PQclear(run(c, name, params));
}

inline void simple(PGconn* c, const char* sql)
{
    PGresult* r = PQexec(c, sql);
    check(c, r);
    PQclear(r);
}

// Statements the program sent so far (0 when measuring a build without the count).
inline quint64 roundTrips()
{
#ifdef TAVIX_BENCH_BEFORE
    return 0;
#else
    return Db::roundTrips();
#endif
}

// A sale keyed again on `session` from the lines kept under `from`: a recorded sale takes its lines with it.
inline void keyAgain(const Db& db, int session, int from)
{
    db.exec(
        QStringLiteral("INSERT INTO consumo (sessao, codigo, descricao, qtd, preco, valor, iva, desconto, dcomercial, "
                       "preco2, unid1, unid2, qtd2, comentario, tamcor, cor, tamanho, edicoes, edicao, empid) "
                       "SELECT ?, codigo, descricao, qtd, preco, valor, iva, desconto, dcomercial, preco2, unid1, "
                       "unid2, qtd2, comentario, tamcor, cor, tamanho, edicoes, edicao, empid FROM consumo "
                       "WHERE sessao = ? ORDER BY id"),
        {session, from});
}

// --- timing ---

struct Figures
{
    double p50 = 0;
    double p99 = 0;
};

// Milliseconds of each call of `body`, after `warmup` untimed calls.
inline std::vector<double> timeRuns(int runs, const std::function<void()>& body, int warmup = 0)
{
    for (int i = 0; i < warmup; ++i)
        body();
    std::vector<double> ms;
    ms.reserve(runs);
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        body();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    return ms;
}

inline double timeOnce(const std::function<void()>& body)
{
    const auto start = std::chrono::steady_clock::now();
    body();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

inline Figures figures(std::vector<double> ms)
{
    Figures f;
    if (ms.empty())
        return f;
    std::sort(ms.begin(), ms.end());
    const auto at = [&](double q) { return ms[std::min(ms.size() - 1, size_t(q * double(ms.size() - 1) + 0.5))]; };
    f.p50 = at(0.50);
    f.p99 = at(0.99);
    return f;
}

inline void report(const char* what, const Figures& project, const Figures* floor = nullptr, double roundTrips = -1)
{
    std::printf("%-44s p50 %8.3f ms  p99 %8.3f ms", what, project.p50, project.p99);
    if (floor)
        std::printf("   floor p50 %7.3f  p99 %7.3f  ratio %.2f", floor->p50, floor->p99,
                    floor->p50 > 0 ? project.p50 / floor->p50 : 0.0);
    if (roundTrips >= 0)
        std::printf("   %.0f round trips", roundTrips);
    std::printf("\n");
    std::fflush(stdout);
}

// Processor time, in microseconds: this thread's, and that of the server process serving a connection (its
// scheduler's count, in nanoseconds). Unlike the wall clock, it hardly moves when the machine is busy.
struct Cpu
{
    double client = 0;
    double server = 0;
    int calls = 0;
    // Each call's, both sides and the server's alone.
    std::vector<double> each, eachServer;
    // Milliseconds a call, both sides.
    double msPerCall() const { return calls ? (client + server) / 1e3 / calls : 0.0; }
    // The middle call's milliseconds: a call the machine slowed (another process, the server's own chores)
    // moves it far less than the mean.
    double medianMs() const { return median(each) / 1e3; }
    double medianServerMs() const { return median(eachServer) / 1e3; }

private:
    static double median(std::vector<double> v)
    {
        if (v.empty())
            return 0;
        std::sort(v.begin(), v.end());
        return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    }
};

inline double threadMicros()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

// A file of /proc, whole; empty when the process it tells of is gone. A stream would throw on the read error a
// process ending under it gives (a parallel worker ends at any moment).
inline std::string procText(const std::string& path)
{
    std::string text;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    char buf[4096];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
        text.append(buf, std::size_t(n));
    ::close(fd);
    return text;
}

// /proc/PID/stat's fields: the state is the 3rd, the parent the 4th, a process's reaped children's user and system
// ticks the 16th and 17th; the name (2nd) is in parentheses and has no blank for a server process.
inline std::vector<std::string> procStat(int pid)
{
    std::istringstream stat(procText("/proc/" + std::to_string(pid) + "/stat"));
    std::vector<std::string> f;
    for (std::string w; stat >> w;)
        f.push_back(w);
    return f;
}

// The server process's own time, and what the processes its postmaster reaped have used: a plain query may hand half
// its scan and sort to a parallel worker, which ends with the query and would otherwise go uncounted.
inline double serverMicros(int pid)
{
    std::istringstream schedstat(procText("/proc/" + std::to_string(pid) + "/schedstat"));
    double ns = 0;
    schedstat >> ns;
    const std::vector<std::string> own = procStat(pid);
    if (own.size() > 3) {
        const std::vector<std::string> parent = procStat(std::stoi(own[3]));
        if (parent.size() > 16)
            ns += (std::stod(parent[15]) + std::stod(parent[16])) * 1e9 / double(sysconf(_SC_CLK_TCK));
    }
    return ns / 1e3;
}

// Waits, a second at most, until the postmaster of server process `pid` has reaped every parallel worker: one still
// running, or ended and not yet reaped, has not yet added its time to the postmaster's.
inline void awaitWorkersReaped(int pid)
{
    const std::vector<std::string> own = procStat(pid);
    if (own.size() <= 3)
        return;
    const std::string postmaster = own[3];
    const auto pending = [&] {
        std::istringstream children(procText("/proc/" + postmaster + "/task/" + postmaster + "/children"));
        for (int child; children >> child;) {
            const std::vector<std::string> f = procStat(child);
            const std::string command = procText("/proc/" + std::to_string(child) + "/cmdline");
            if ((f.size() > 2 && f[2] == "Z") || command.find("parallel worker") != std::string::npos)
                return true;
        }
        return false;
    };
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (pending() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Runs `body` once, adding its processor time to `cpu`; returns its milliseconds.
inline double timeCounted(const std::function<void()>& body, int serverPid, Cpu& cpu)
{
    const double client = threadMicros(), server = serverMicros(serverPid);
    const auto start = std::chrono::steady_clock::now();
    body();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    awaitWorkersReaped(serverPid);
    const double clientUsed = threadMicros() - client, serverUsed = serverMicros(serverPid) - server;
    cpu.client += clientUsed;
    cpu.server += serverUsed;
    cpu.each.push_back(clientUsed + serverUsed);
    cpu.eachServer.push_back(serverUsed);
    ++cpu.calls;
    return ms;
}

// Resident memory now, in KiB.
inline long rssKiB(const char* key = "VmRSS:")
{
    std::ifstream status("/proc/self/status");
    std::string word;
    long value = 0;
    while (status >> word)
        if (word == key) {
            status >> value;
            return value;
        }
    return 0;
}

// Milliseconds of the runs, the peak of resident memory they added (KiB) and the rows the body counted.
struct Cost
{
    Figures ms;
    long kib = 0;
    qsizetype rows = 0;
};

inline Cost measure(int runs, const std::function<qsizetype()>& body)
{
    Cost c;
    // Resets the peak, so that each measure sees its own.
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = rssKiB();
    c.ms = figures(timeRuns(
        runs, [&] { c.rows = body(); }, 1));
    c.kib = rssKiB("VmHWM:") - before;
    return c;
}

} // namespace bench

// Keeps the floor's reads from being optimised away.
inline volatile char g_benchSink;
inline void benchmark_sink(const char* v)
{
    g_benchSink = v[0];
}

namespace bench {

// A hand-written libpq query reading every value of every row, as a program would take them.
inline std::function<void()> floorRead(PGconn* pq, const QString& sql)
{
    return [pq, text = sql.toStdString()] {
        PGresult* r = PQexec(pq, text.c_str());
        check(pq, r);
        for (int i = 0; i < PQntuples(r); ++i)
            for (int j = 0; j < PQnfields(r); ++j)
                benchmark_sink(PQgetvalue(r, i, j));
        PQclear(r);
    };
}

// The floor's p50. With `cpu`, the processor time of its runs (the warm-up's too) is added to it.
inline double floorMs(PGconn* pq, const QString& sql, int runs, Cpu* cpu = nullptr)
{
    const std::function<void()> read = floorRead(pq, sql);
    return figures(timeRuns(
                       runs, [&] { cpu ? void(timeCounted(read, PQbackendPID(pq), *cpu)) : read(); }, 1))
        .p50;
}

// Runs a benchmark's body; a failure is printed and gives exit code 1.
inline int exitCode(const std::function<void()>& body)
{
    try {
        body();
    } catch (const DbError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}

} // namespace bench
