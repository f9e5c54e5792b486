// Eight tills recording 20-line tickets at once on the local server, each from its own connection, for a few
// seconds: sales per second and the slowest recording. Run it with the throwaway server:
//   eval "$(scripts/testpg.sh start)"; bench_tills [seconds] [shared]; scripts/testpg.sh stop
// "shared" makes every till sell the same products (their stock rows are then the common lock).
#include "app/db.h"
#include "bench/benchsupport.h"
#include "till/recording.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <atomic>
#include <cstdio>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int Tills = 8;
constexpr int Lines = 20;
// Each till's ticket lines are stored once under session Keyed + till + 1 (1001 to 1008) and
// copied into the till's own session before every sale, so every sale has the same 20 lines.
constexpr int Keyed = 1000; // the sessions the tills' sales are keyed from
// The same date goes into the cash session row and into every sale's WorkDate.
const QDate Day(2026, 5, 14);

// The port falls back to 5432 when TAVIX_TEST_PGPORT is unset, not a number or not positive. The
// database named here is the maintenance one; main later points it at the benchmark's own
// database.
ConnectionParams server()
{
    ConnectionParams p;
    p.host = qEnvironmentVariable("TAVIX_TEST_PGHOST");
    p.port = qEnvironmentVariableIntValue("TAVIX_TEST_PGPORT") > 0 ? qEnvironmentVariableIntValue("TAVIX_TEST_PGPORT")
                                                                   : 5432;
    p.user = QStringLiteral("postgres");
    p.database = QStringLiteral("postgres");
    return p;
}

// One per till, written only by that till's thread and read only after every thread is joined, so
// it needs no lock.
struct TillResult
{
    int sales = 0;
    qint64 slowestMs = 0;
    QString error;
};

} // namespace

int main(int argc, char** argv)
{
    // The last argument 0 keeps a TZ already set in the environment.
    setenv("TZ", "Atlantic/Azores", 0);
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariable("TAVIX_TEST_PGHOST").isEmpty()) {
        std::fprintf(stderr, "TAVIX_TEST_PGHOST is not set: start the throwaway server first\n");
        return 2;
    }
    // A non-numeric or zero argument gives atoi 0, which is raised to 1 second; with no argument
    // the run lasts 5 seconds.
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const bool shared = argc > 2 && QByteArray(argv[2]) == "shared";

    ConnectionParams p = server();
    // The process id in the name keeps runs started at the same time from sharing a database.
    const QString name = QStringLiteral("bench_tills_%1").arg(getpid());
    {
        Db admin = Db::open(p, QStringLiteral("admin"));
        admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(name));
        admin.exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE tavix_template").arg(name));
    }
    // The named connection is removed only after the Db in the block above has gone out of scope.
    Db::remove(QStringLiteral("admin"));
    p.database = name;
    {
        Db db = Db::open(p, QStringLiteral("setup"));
        db.exec(QStringLiteral(
            "INSERT INTO iva (codigo, descricao, factor) VALUES (6, 'Reduzida', 6), (23, 'Normal', 23)"));
        for (int till = 0; till < Tills; ++till) {
            for (int i = 1; i <= Lines; ++i) {
                const int code = shared ? i : till * 100 + i;
                // When shared, the stock row for each code is inserted once, by till 0, because
                // all tills use the same codes.
                if (!shared || till == 0)
                    db.exec(QStringLiteral("INSERT INTO existencias (codigo, existencia) VALUES (?, 1000000)"), {code});
                db.exec(
                    QStringLiteral("INSERT INTO consumo (sessao, codigo, descricao, qtd, preco, valor, iva, desconto, "
                                   "dcomercial, preco2, unid1, unid2, qtd2, comentario, tamcor, cor, tamanho, "
                                   "edicoes, edicao, empid) VALUES (?, ?, ?, 2, 1.5, 2.7, ?, 10, 0, 3, 1, 0, 0, '', "
                                   "0, 0, 0, 0, 0, 1)"),
                    {Keyed + till + 1, code, QStringLiteral("Artigo %1").arg(code), i % 3 ? 23 : 6});
            }
        }
        // The single open cash session (idcx 1) that every till's CashSessionId refers to.
        db.exec(QStringLiteral("INSERT INTO caixa (data, idcx, caixa, empid, status) VALUES (?, 1, 1, 1, 1)"), {Day});
    }
    Db::remove(QStringLiteral("setup"));

    std::atomic<bool> stop{false};
    std::vector<TillResult> results(Tills);
    std::vector<std::thread> threads;
    for (int till = 0; till < Tills; ++till) {
        // stop, results and p are shared by reference; till is copied so each thread keeps its own
        // index.
        threads.emplace_back([&, till] {
            const QString connection = QStringLiteral("till%1").arg(till);
            try {
                Db db = Db::open(p, connection);
                SaleRecorder recorder(db);
                SaleInput in;
                in.CurrentDocType = DocKind::Ticket;
                in.SessionId = till + 1;
                in.WorkDate = Day;
                in.CurrentOperatorId = 1;
                in.CashSessionId = 1;
                in.PaymentCode = PaymentKind::Cash;
                QElapsedTimer t;
                while (!stop.load()) {
                    // The lines are copied before the timer starts, so only record() is timed.
                    bench::keyAgain(db, till + 1, Keyed + till + 1);
                    t.start();
                    recorder.record(in);
                    results[till].slowestMs = std::max(results[till].slowestMs, t.elapsed());
                    ++results[till].sales;
                }
            } catch (const DbError& e) {
                // A DbError ends this till's loop; the sales it already counted stay in the
                // totals.
                results[till].error = e.message();
            }
            Db::remove(connection);
        });
    }
    // Tills check stop only between sales, so a sale under way at this point still finishes and is
    // counted before join returns.
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    stop = true;
    for (auto& t : threads)
        t.join();

    int sales = 0;
    qint64 slowest = 0;
    for (const TillResult& r : results) {
        if (!r.error.isEmpty())
            std::fprintf(stderr, "till error: %s\n", qPrintable(r.error));
        sales += r.sales;
        slowest = std::max(slowest, r.slowestMs);
    }
    // The rate divides by the requested seconds, not by the measured wall time.
    std::printf("%d tills, %d-line tickets, %s products, %d s: %d sales, %.1f sales/s, slowest %lld ms\n", Tills, Lines,
                shared ? "shared" : "own", seconds, sales, double(sales) / seconds, static_cast<long long>(slowest));

    // A fresh server() is used because p now names the benchmark database, which PostgreSQL will
    // not drop while a session is connected to it.
    Db admin = Db::open(server(), QStringLiteral("admin"));
    admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(name));
    return 0;
}
