// The till with 100,000 products: a scanned barcode until its line is stored and the totals recomputed,
// and the barcode look-up alone. Runs on the throwaway server (scripts/testpg.sh start).
#include "app/db.h"
#include "app/dm.h"
#include "app/globals.h"
#include "app/settings.h"
#include "app/ui.h"
#include "till/sale.h"
#include "till/tillengine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace {

// The seed inserts product codes 1 to Products, and both benchmarks draw random codes from that
// same range, so every scan and look-up names a product that exists.
constexpr int Products = 100000;
constexpr int LinesPerSale = 40; // a long sale; the work table is emptied after each

// A TillHost whose only override passes each notice straight to Ui::tell.
class QuietHost : public TillHost
{
public:
    void tell(const Notice& notice) override { Ui::tell(notice); }
};

QString barcodeOf(int code)
{
    // Produces "560" followed by the code zero-padded to ten digits, e.g. 42 gives
    // "5600000000042". This matches the seed's '560' || lpad(i::text, 10, '0'), so each generated
    // barcode finds its row.
    return QStringLiteral("560%1").arg(code, 10, 10, QLatin1Char('0'));
}

// Holds the per-process database name. setUpShop sets it, and tearDownShop uses it for the drop.
QString g_database;

Db shop()
{
    // Returns the connection registered as "cn" by setUpShop, so it must not be called before that
    // succeeds.
    return Db(QStringLiteral("cn"));
}

bool setUpShop()
{
    const QString host = qEnvironmentVariable("TAVIX_TEST_PGHOST");
    // This is the only early return. Without a host nothing is created, and main exits with 1
    // before any benchmark runs.
    if (host.isEmpty()) {
        std::fprintf(stderr, "TAVIX_TEST_PGHOST is not set: start the server with scripts/testpg.sh start\n");
        return false;
    }
    ConnectionParams p;
    p.host = host;
    p.port = qEnvironmentVariableIsSet("TAVIX_TEST_PGPORT") ? qEnvironmentVariableIntValue("TAVIX_TEST_PGPORT") : 5432;
    p.user = QStringLiteral("postgres");
    p.database = QStringLiteral("postgres");
    // The admin link stays registered as "admin" so tearDownShop can drop the database from
    // outside it.
    Db admin = Db::open(p, QStringLiteral("admin"));
    // The process id in the name keeps runs started at the same time on one server apart.
    g_database = QStringLiteral("bench_barcode_%1").arg(getpid());
    admin.exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE tavix_template").arg(g_database));
    p.database = g_database;
    Db db = Db::open(p, QStringLiteral("cn"));
    Tdm data;
    data.cn = db;
    data.UpgradeProductSchema();
    // For i = 7 the row gets price 1 + 7/100.0 = 1.07, family 7 and promocao 1, because 7 % 7 = 0.
    db.exec(QStringLiteral("INSERT INTO produtos (codigo, descricao, precovenda, iva, unidade, codbarras, referencia, "
                           "retalho, familia, promocao, inicioprom, fimprom, percentprom) "
                           "SELECT i, 'Produto ' || i, 1 + (i % 500) / 100.0, 23, 1, "
                           "'560' || lpad(i::text, 10, '0'), 'REF' || i, 1, i % 40, (i % 7 = 0)::int, "
                           "'2026-01-01', '2026-12-31', 10 FROM generate_series(1, ?) AS i"),
            {Products});
    // Gives the planner statistics for the freshly loaded rows before any look-up is timed.
    db.exec(QStringLiteral("ANALYZE produtos"));
    // The till engine reads these globals. The session id 1 is the same one BM_ScanToLineAndTotals
    // deletes by (sessao=1).
    run().SessionId = 1;
    run().WorkDate = QDate(2026, 5, 14);
    op().CurrentOperatorId = 1;
    settings().StationNumber = 1;
    db.exec(QStringLiteral("INSERT INTO caixa (data, idcx, caixa, empid, status) VALUES ('2026-05-14', 1, 1, 1, 1)"));
    return true;
}

void tearDownShop()
{
    // The "cn" link is removed first. FORCE then ends any other session still attached so the drop
    // goes through.
    Db::remove(QStringLiteral("cn"));
    Db(QStringLiteral("admin")).exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(g_database));
}

// Picks by index into the sorted samples. With 200 samples the median is element 100 and p95 is
// element 190. With no samples both counters are 0.
void reportMedian(benchmark::State& state, std::vector<double>& samples)
{
    std::sort(samples.begin(), samples.end());
    state.counters["median_ms"] = samples.empty() ? 0 : samples[samples.size() / 2];
    state.counters["p95_ms"] = samples.empty() ? 0 : samples[samples.size() * 95 / 100];
}

void BM_BarcodeLookup(benchmark::State& state)
{
    const Db db = shop();
    std::vector<double> samples;
    QElapsedTimer t;
    for (auto _ : state) {
        // The code is drawn before the timer starts, so random generation stays out of the sample.
        const QString code = barcodeOf(1 + int(QRandomGenerator::global()->bounded(Products)));
        t.start();
        const QVariant found =
            db.scalar(QStringLiteral("SELECT codigo FROM produtos WHERE codbarras=? ORDER BY codigo LIMIT 1"), {code});
        // Samples are in milliseconds, while the benchmark's own timing is reported in
        // microseconds.
        samples.push_back(t.nsecsElapsed() / 1e6);
        benchmark::DoNotOptimize(found);
    }
    reportMedian(state, samples);
}

void BM_ScanToLineAndTotals(benchmark::State& state)
{
    QuietHost host;
    TillEngine till(&host, shop());
    till.setDisplayWriter({});
    std::vector<double> samples;
    QElapsedTimer t;
    int lines = 0;
    for (auto _ : state) {
        // Only the delete sits inside PauseTiming. The per-scan samples time EnterCode alone
        // either way.
        if (lines == LinesPerSale) {
            state.PauseTiming();
            shop().exec(QStringLiteral("DELETE FROM consumo WHERE sessao=1"));
            lines = 0;
            state.ResumeTiming();
        }
        const int code = 1 + int(QRandomGenerator::global()->bounded(Products));
        till.setCodeText(barcodeOf(code));
        t.start();
        till.EnterCode();
        samples.push_back(t.nsecsElapsed() / 1e6);
        ++lines;
    }
    // Runs after the loop ends. If scans happened but the engine holds no line, the run is marked
    // failed instead of reporting figures.
    if (till.lines().isEmpty() && lines > 0)
        state.SkipWithError("no line was stored");
    reportMedian(state, samples);
}

BENCHMARK(BM_BarcodeLookup)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_ScanToLineAndTotals)->Unit(benchmark::kMicrosecond)->MinTime(3.0);

} // namespace

int main(int argc, char** argv)
{
    // The Qt application must exist before any database link is opened, and Initialize removes the
    // benchmark's own flags from argv.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (!setUpShop())
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Runs only after every benchmark has finished, so the database is dropped once at the end.
    tearDownShop();
    return 0;
}
