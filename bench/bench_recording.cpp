// Recording a 20-line sale on the local server, against the floor of writing the same rows with one
// multi-row statement per table in one transaction. Needs the throwaway server:
//   eval "$(scripts/testpg.sh start)"; bench_recording; scripts/testpg.sh stop
#include "app/db.h"
#include "till/recording.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QMap>

#include <cstdio>
#include <unistd.h>

namespace {

constexpr int Lines = 20;
constexpr int Session = 9;
const QDate Day(2026, 5, 14);

Db g_db;

void prepare()
{
    const QString host = qEnvironmentVariable("TAVIX_TEST_PGHOST");
    if (host.isEmpty()) {
        std::fprintf(stderr, "TAVIX_TEST_PGHOST is not set: start the throwaway server first\n");
        std::exit(2);
    }
    ConnectionParams p;
    p.host = host;
    p.port = qEnvironmentVariableIntValue("TAVIX_TEST_PGPORT") > 0 ? qEnvironmentVariableIntValue("TAVIX_TEST_PGPORT") : 5432;
    p.user = QStringLiteral("postgres");
    p.database = QStringLiteral("postgres");
    const QString name = QStringLiteral("bench_rec_%1").arg(getpid());
    Db admin = Db::open(p, QStringLiteral("admin"));
    admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(name));
    admin.exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE tavix_template").arg(name));
    p.database = name;
    g_db = Db::open(p, QStringLiteral("cn"));
    g_db.exec(QStringLiteral("INSERT INTO iva (codigo, descricao, factor) VALUES (6, 'Reduzida', 6), (23, 'Normal', 23)"));
    for (int i = 1; i <= Lines; ++i) {
        g_db.exec(QStringLiteral("INSERT INTO existencias (codigo, existencia) VALUES (?, 100000)"), {i});
        g_db.exec(QStringLiteral("INSERT INTO consumo (sessao, codigo, descricao, qtd, preco, valor, iva, desconto, "
                                 "dcomercial, preco2, unid1, unid2, qtd2, comentario, tamcor, cor, tamanho, edicoes, "
                                 "edicao, empid) VALUES (?, ?, ?, 2, 1.5, 2.7, ?, 10, 0, 3, 1, 0, 0, '', 0, 0, 0, 0, 0, 1)"),
                  {Session, i, QStringLiteral("Artigo %1").arg(i), i % 3 ? 23 : 6});
    }
}

SaleInput sale()
{
    SaleInput in;
    in.CurrentDocType = QStringLiteral("TK");
    in.SessionId = Session;
    in.WorkDate = Day;
    in.CurrentOperatorId = 1;
    in.CashSessionId = 1;
    in.PaymentCode = 1;
    return in;
}

void BM_RecordSale(benchmark::State& state)
{
    SaleRecorder recorder(g_db);
    const SaleInput in = sale();
    for (auto _ : state)
        benchmark::DoNotOptimize(recorder.record(in).number);
}

// The same rows as one recording writes, each table in one statement, values prepared beforehand.
void BM_Floor(benchmark::State& state)
{
    const QList<SaleLine> lines = SaleRecorder(g_db).readLines(Session);
    const auto incid = SaleRecorder::Incidences(lines, {{6, QStringLiteral("Reduzida")}, {23, QStringLiteral("Normal")}});
    QStringList vendasRows, stockRows, incidRows;
    QVariantList stockParams, incidParams;
    for (const SaleLine& l : lines) {
        vendasRows << QStringLiteral("(?, ?, 'TK', ?, ?, ?, ?, ?, ?, ?, ?, 1, 0, 0, '', 0, 0, 1, 10, 0)");
        stockRows << QStringLiteral("(?::int, ?::numeric)");
        stockParams << l.codigo << (-l.qtd).toVariant();
    }
    for (const Incidence& i : incid) {
        incidRows << QStringLiteral("(?, ?, ?, ?, ?, ?)");
        incidParams << Session << i.ivacod << i.descricao << i.incidencia.toVariant() << i.ivaval.toVariant()
                    << i.total.toVariant();
    }
    const QString vendas = QStringLiteral("INSERT INTO vendas (data, numero, doc, codigo, descricao, iva, qtd, punit, "
                                          "valor, desconto, total, unidade1, unidade2, qtd2, comentario, cor, tamanho, "
                                          "empid, dpercent, dcomercial) VALUES ") +
                           vendasRows.join(QStringLiteral(", "));
    const QString stock = QStringLiteral("UPDATE existencias SET existencia = existencia + d.delta FROM (VALUES ") +
                          stockRows.join(QStringLiteral(", ")) +
                          QStringLiteral(") AS d (codigo, delta) WHERE existencias.codigo = d.codigo");
    const QString incidences =
        QStringLiteral("INSERT INTO incidtemp (sessao, ivacod, descricao, incidencia, ivaval, total) VALUES ") +
        incidRows.join(QStringLiteral(", "));
    for (auto _ : state) {
        Transaction t(g_db);
        const int number = nextDocumentNumber(g_db, QStringLiteral("TK"));
        QVariantList vendasParams;
        for (const SaleLine& l : lines)
            vendasParams << Day << number << l.codigo << l.descricao << l.iva << l.qtd.toVariant()
                         << l.preco.toVariant() << l.net().toVariant() << l.discount().toVariant()
                         << l.valor.toVariant();
        g_db.exec(vendas, vendasParams);
        g_db.exec(stock, stockParams);
        g_db.exec(QStringLiteral("DELETE FROM incidtemp WHERE sessao = ?"), {Session});
        g_db.exec(incidences, incidParams);
        g_db.exec(QStringLiteral("INSERT INTO documentos (data, numero, doc, cliente, nome, liquido, total, anulado, "
                                 "emp, pago, datapag, tipo, pagamento, datahora, viatura, deve, dcomercial, idcx, "
                                 "contribuinte, morada) VALUES (?, ?, 'TK', 0, '', 49, 54, 0, 1, 1, ?, 0, 1, now(), '', "
                                 "0, 0, 1, '', '')"),
                  {Day, number, Day});
        t.commit();
    }
}

// Keeps the medians of the runs to print their ratio at the end.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            if (r.aggregate_name == "median")
                m_median[QString::fromStdString(r.run_name.function_name)] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const double rec = m_median.value(QStringLiteral("BM_RecordSale"));
        const double floor = m_median.value(QStringLiteral("BM_Floor"));
        if (rec > 0 && floor > 0)
            std::printf("\nmedian of a %d-line sale: %.3f ms recorded, %.3f ms floor, ratio %.2f (target < 3)\n",
                        Lines, rec, floor, rec / floor);
    }

private:
    QMap<QString, double> m_median;
};

} // namespace

BENCHMARK(BM_RecordSale)->Unit(benchmark::kMillisecond)->Repetitions(7)->MinTime(0.3);
BENCHMARK(BM_Floor)->Unit(benchmark::kMillisecond)->Repetitions(7)->MinTime(0.3);

int main(int argc, char** argv)
{
    setenv("TZ", "Atlantic/Azores", 0);
    QCoreApplication app(argc, argv);
    prepare();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
