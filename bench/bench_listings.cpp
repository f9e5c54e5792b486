// Stock on a date and sales by VAT rate and family over 100,000 documents (1 million lines) and
// 100,000 products, on the local server, with the indexes of the schema and again without the date
// indexes the two listings use. Needs the throwaway server:
//   eval "$(scripts/testpg.sh start)"; bench_listings; scripts/testpg.sh stop
#include "app/db.h"
#include "backoffice/productlistings.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <cstdio>
#include <unistd.h>

namespace {

const QDate First(2024, 1, 1);
const QDate MonthFrom(2024, 11, 1), MonthTo(2024, 11, 30);

Db g_db;
bool g_indexes = true;

void prepare()
{
    const QString host = qEnvironmentVariable("TAVIX_TEST_PGHOST");
    if (host.isEmpty()) {
        std::fprintf(stderr, "TAVIX_TEST_PGHOST is not set: start the throwaway server first\n");
        std::exit(2);
    }
    ConnectionParams p;
    p.host = host;
    p.port = qEnvironmentVariableIntValue("TAVIX_TEST_PGPORT") > 0 ? qEnvironmentVariableIntValue("TAVIX_TEST_PGPORT")
                                                                   : 5432;
    p.user = QStringLiteral("postgres");
    p.database = QStringLiteral("postgres");
    const QString name = QStringLiteral("bench_list_%1").arg(getpid());
    Db admin = Db::open(p, QStringLiteral("admin"));
    admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(name));
    admin.exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE tavix_template").arg(name));
    p.database = name;
    g_db = Db::open(p, QStringLiteral("cn"));
    std::fprintf(stderr, "filling %s ...\n", qPrintable(name));
    g_db.exec(QStringLiteral(
        "INSERT INTO familias (codigo, descricao) SELECT g, 'Família ' || g FROM generate_series(0, 40) g"));
    g_db.exec(
        QStringLiteral("INSERT INTO produtos (codigo, descricao, familia, iva, precocompra, precovenda, referencia) "
                       "SELECT g, 'Produto ' || g, g % 41, (ARRAY[6, 13, 23])[g % 3 + 1], (g % 50) * 0.1, "
                       "(g % 50) * 0.2, 'REF' || g FROM generate_series(1, 100000) g"));
    g_db.exec(QStringLiteral(
        "INSERT INTO existencias (codigo, existencia) SELECT g, g % 200 FROM generate_series(1, 100000) g"));
    // 100,000 documents over the year, ten lines each.
    g_db.exec(QStringLiteral("INSERT INTO documentos (doc, numero, data, total, anulado, pagamento, emp) "
                             "SELECT (ARRAY['TK', 'VD', 'FA', 'NC'])[g % 4 + 1], g, DATE '2024-01-01' + (g % 366), "
                             "10, CASE WHEN g % 50 = 0 THEN 1 ELSE 0 END, 1, g % 7 FROM generate_series(1, 100000) g"));
    g_db.exec(QStringLiteral("INSERT INTO vendas (doc, numero, data, codigo, iva, qtd, punit, valor, total, empid) "
                             "SELECT d.doc, d.numero, d.data, (d.numero * 10 + l) % 100000 + 1, "
                             "(ARRAY[6, 13, 23])[l % 3 + 1], 1 + l % 3, 1.5, 1.22, 1.5, d.emp "
                             "FROM documentos d CROSS JOIN generate_series(0, 9) l"));
    g_db.exec(QStringLiteral("INSERT INTO CF (numero, data) SELECT g, DATE '2024-01-01' + (g % 366) "
                             "FROM generate_series(1, 5000) g"));
    g_db.exec(
        QStringLiteral("INSERT INTO CFExt (numero, codigo, qtd, preco) SELECT (g % 5000) + 1, g % 100000 + 1, 5, 1 "
                       "FROM generate_series(1, 100000) g"));
    g_db.exec(QStringLiteral("ANALYZE"));
}

// The plan of the listing's one-month query, printed once.
void explain(const char* what, const QString& sql, const QVariantList& params)
{
    std::fprintf(stderr, "---- %s (%s)\n", what, g_indexes ? "with indexes" : "without indexes");
    // EXPLAIN cannot be prepared: the benchmark's own constant dates go into the text.
    QString text = sql;
    for (const QVariant& p : params)
        text.replace(text.indexOf(u'?'), 1, QStringLiteral("DATE '%1'").arg(p.toDate().toString(Qt::ISODate)));
    QSqlQuery q = g_db.query(QStringLiteral("EXPLAIN ") + text);
    while (q.next())
        std::fprintf(stderr, "%s\n", qPrintable(q.value(0).toString()));
}

void setIndexes(bool on)
{
    if (on == g_indexes)
        return;
    // vendas (doc, numero) stays: every reading of a document's lines needs it, and without it the VAT
    // listing would scan the whole table once per document.
    for (const char* ix : {"vendas_data", "documentos_data", "cf_data", "cfext_numero"})
        g_db.exec(QStringLiteral("DROP INDEX IF EXISTS ") + QLatin1String(ix));
    g_db.exec(QStringLiteral("ANALYZE"));
    g_indexes = on;
}

void BM_StockOnDate(benchmark::State& state)
{
    setIndexes(state.range(0) != 0);
    int rows = 0;
    for (auto _ : state)
        rows = stockOnDate(g_db, MonthFrom, false, false).rowCount();
    state.counters["rows"] = rows;
}

void BM_VatFamilyMonth(benchmark::State& state)
{
    setIndexes(state.range(0) != 0);
    int rows = 0;
    for (auto _ : state)
        rows = vatFamilySales(g_db, MonthFrom, MonthTo, 0, 999999999, 0, 100).rowCount();
    state.counters["rows"] = rows;
}

void BM_VatFamilyYear(benchmark::State& state)
{
    setIndexes(state.range(0) != 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(vatFamilySales(g_db, First, QDate(2024, 12, 31), 0, 999999999, 0, 100).rowCount());
}

void BM_Plans(benchmark::State& state)
{
    setIndexes(state.range(0) != 0);
    for (auto _ : state) {
    }
    explain("vendas por IVA e família, um mês",
            QStringLiteral("SELECT v.iva, SUM(v.total) FROM documentos d JOIN vendas v "
                           "ON v.numero = d.numero AND v.doc = d.doc LEFT JOIN produtos p ON v.codigo = p.codigo "
                           "WHERE d.data >= ? AND d.data <= ? AND d.anulado = 0 GROUP BY v.iva, p.familia"),
            {MonthFrom, MonthTo});
    explain("existências na data",
            QStringLiteral("SELECT codigo, SUM(qtd) FROM vendas WHERE data >= ? GROUP BY codigo"), {MonthFrom});
}

} // namespace

BENCHMARK(BM_Plans)->Arg(1)->Iterations(1);
BENCHMARK(BM_StockOnDate)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_VatFamilyMonth)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_VatFamilyYear)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_Plans)->Arg(0)->Iterations(1);
BENCHMARK(BM_StockOnDate)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_VatFamilyMonth)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_VatFamilyYear)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(3);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    prepare();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
