// Recording a 20-line sale: the till's SaleRecorder against its floor, hand-written libpq with every
// statement prepared once and the fewest round trips (the lines read, BEGIN, stock in one statement, the
// VAT summary in one, the number, the lines in one multi-row insert, the document, COMMIT). Each runs on a
// fresh database of its own, a run of each in turn, so that a change in the machine's pace falls on both
// alike; both databases are dropped at the end. Beside the times, the processor time each takes, here and in
// its server process, which a busy machine hardly changes.
//   eval "$(scripts/testpg.sh start)"; bench_recording [runs]; scripts/testpg.sh stop
#include "bench/benchsupport.h"
#include "till/recording.h"

#include <QCoreApplication>

#include <QMap>
#include <clocale>

namespace {

// The floor's statements are built for exactly this many rows, since "stock" and "vendas" take
// Lines rows of placeholders. keySale must key the same count, or the parameter counts stop
// matching.
constexpr int Lines = 20;
// The `sessao` the lines are keyed under. The floor binds it as text for each `$1`, and sale()
// hands it to the recorder.
constexpr int Session = 9;
const QDate Day(2026, 5, 14);

// The sale's 20 lines keyed: the recording takes them with it, so each run keys them again, untimed.
void keySale(const Db& db)
{
    // Lines g = 1..20 each get qtd 2, preco 1.5, valor 2.7 and desconto 10. VAT is 6 when g % 3 =
    // 0 and 23 otherwise, so six lines (3, 6, ..., 18) fall at 6 and fourteen at 23, which gives
    // the floor's summary its two rows.
    db.exec(
        QStringLiteral("INSERT INTO consumo (sessao, codigo, descricao, qtd, preco, valor, iva, desconto, dcomercial, "
                       "preco2, unid1, unid2, qtd2, comentario, tamcor, cor, tamanho, edicoes, edicao, empid) "
                       "SELECT ?, g, 'Artigo ' || g, 2, 1.5, 2.7, CASE WHEN g % 3 = 0 THEN 6 ELSE 23 END, 10, 0, 3, "
                       "1, 0, 0, '', 0, 0, 0, 0, 0, 1 FROM generate_series(1, ?) g"),
        {Session, Lines});
}

void seed(const Db& db)
{
    // These two rates are the only `iva` rows, and the floor's "vat" statement has room for
    // exactly two summary rows.
    db.exec(
        QStringLiteral("INSERT INTO iva (codigo, descricao, factor) VALUES (6, 'Reduzida', 6), (23, 'Normal', 23)"));
    // Each run takes 2 units off each of the 20 products, so 500 runs plus the warm-up take about
    // 1,000 a product from this stock.
    db.exec(
        QStringLiteral("INSERT INTO existencias (codigo, existencia) SELECT g, 100000 FROM generate_series(1, ?) g"),
        {Lines});
    // One open `caixa` row for the day, with cash session 1 matching the CashSessionId that sale()
    // sets.
    db.exec(QStringLiteral("INSERT INTO caixa (data, idcx, caixa, empid, status) VALUES (?, 1, 1, 1, 1)"), {Day});
    keySale(db);
}

SaleInput sale()
{
    // Only these fields are set; every other SaleInput field keeps its default.
    SaleInput in;
    in.CurrentDocType = DocKind::Ticket;
    in.SessionId = Session;
    in.WorkDate = Day;
    in.CurrentOperatorId = 1;
    in.CashSessionId = 1;
    in.PaymentCode = PaymentKind::Cash;
    return in;
}

// "($1::int, $2::numeric), ($3::int, ..." for `rows` rows of the given column types.
std::string placeholders(int rows, const std::vector<const char*>& types, int first = 1)
{
    std::string s;
    // Numbers run on across rows. Two rows of (int, numeric) from first = 1 give ($1::int,
    // $2::numeric), ($3::int, $4::numeric), and starting at first = 2 leaves $1 free for another
    // parameter.
    int n = first;
    for (int r = 0; r < rows; ++r) {
        s += r ? ", (" : "(";
        for (size_t c = 0; c < types.size(); ++c)
            s += (c ? ", $" : "$") + std::to_string(n++) + "::" + types[c];
        s += ')';
    }
    return s;
}

std::string text(const QString& s)
{
    return s.toStdString();
}

struct Runs
{
    std::vector<double> floorMs, oursMs;
    bench::Cpu floorCpu, oursCpu; // summed over the runs
};

// The floor: what a recording must do for this sale, and nothing else; timed in turn with the project's path.
Runs runsInTurn(int runs, const std::function<void()>& ours, const std::function<void()>& before, int oursPid)
{
    // The floor gets its own database, seeded like the project's, so its updates and inserts never
    // touch the rows the recorder reads. Its FreshDb lives until this function returns.
    bench::FreshDb fresh("rec_floor");
    seed(fresh.open(QStringLiteral("seed")));
    PGconn* c = fresh.pq();
    using bench::prepare;
    // The last column is the VAT description looked up by rate, taking the lowest `codigo` when
    // several rows share a factor. The loop reads it as column 15, and ORDER BY c.id keeps the
    // lines in keying order.
    prepare(c, "lines",
            "SELECT c.codigo, c.descricao, c.iva, c.qtd, c.preco, c.valor, c.desconto, c.dcomercial, c.unid1, "
            "c.unid2, c.qtd2, c.comentario, c.cor, c.tamanho, c.empid, "
            "(SELECT descricao FROM iva WHERE factor = c.iva ORDER BY codigo LIMIT 1) "
            "FROM consumo c WHERE c.sessao = $1 ORDER BY c.id");
    // All 20 stock changes go in one UPDATE joined to a VALUES list of (codigo, delta) pairs, 40
    // parameters in all.
    prepare(c, "stock",
            "UPDATE existencias SET existencia = existencia + d.delta FROM (VALUES " +
                placeholders(Lines, {"int", "numeric"}) + ") AS d (codigo, delta) WHERE existencias.codigo = d.codigo");
    // The CTE empties the session's earlier summary in the same statement as the insert. $1 is the
    // session for the DELETE, and the two summary rows take $2..$13, six parameters each.
    prepare(c, "vat",
            "WITH gone AS (DELETE FROM incidtemp WHERE sessao = $1) INSERT INTO incidtemp (sessao, ivacod, descricao, "
            "incidencia, ivaval, total) VALUES " +
                placeholders(2, {"int", "int", "text", "numeric", "numeric", "numeric"}, 2));
    // Takes the next ticket number and returns it in one round trip.
    prepare(c, "number", "UPDATE numdoc SET tk = COALESCE(tk, 0) + 1 RETURNING tk");
    prepare(c, "vendas",
            "INSERT INTO vendas (data, numero, doc, codigo, descricao, iva, qtd, punit, valor, desconto, total, "
            "unidade1, unidade2, qtd2, comentario, cor, tamanho, empid, dpercent, dcomercial) VALUES " +
                placeholders(Lines, {"date",    "int",     "text",    "int",     "text",    "int",    "numeric",
                                     "numeric", "numeric", "numeric", "numeric", "int",     "int",    "numeric",
                                     "text",    "int",     "int",     "int",     "numeric", "numeric"}));
    // $1 is bound twice, for `data` and `datapag`. Only the date, number, net and gross vary;
    // every other column is a constant.
    prepare(c, "doc",
            "INSERT INTO documentos (data, numero, doc, cliente, nome, liquido, total, anulado, emp, pago, datapag, "
            "tipo, pagamento, datahora, viatura, deve, dcomercial, idcx, contribuinte, morada) VALUES "
            "($1::date, $2::int, 'TK', 0, '', $3::numeric, $4::numeric, 0, 1, 1, $1::date, 0, 1, now(), '', 0, 0, 1, "
            "'', '')");
    const std::string day = text(Day.toString(Qt::ISODate));
    const std::string session = std::to_string(Session);

    // The line read runs before BEGIN; everything that writes runs inside the transaction, in the
    // order the header lists.
    const auto floor = [&] {
        PGresult* r = bench::run(c, "lines", {session});
        // Nothing here deletes the floor database's `consumo` rows, so every run reads the same 20
        // lines without re-keying.
        const int n = PQntuples(r);
        struct L
        {
            std::vector<std::string> v;
            Money qtd, preco, valor;
            int iva;
        };
        std::vector<L> lines(n);
        QMap<int, std::pair<Money, std::string>> vat;
        Money gross, net;
        for (int i = 0; i < n; ++i) {
            L& l = lines[i];
            for (int k = 0; k < 16; ++k)
                l.v.emplace_back(PQgetvalue(r, i, k));
            l.iva = std::atoi(l.v[2].c_str());
            l.qtd = *Money::parse(QString::fromStdString(l.v[3]));
            l.preco = *Money::parse(QString::fromStdString(l.v[4]));
            l.valor = *Money::parse(QString::fromStdString(l.v[5]));
            // VAT totals are grouped by rate. QMap keeps its keys sorted, so the summary rows go
            // in the order 6, then 23.
            vat[l.iva].first += l.valor;
            vat[l.iva].second = l.v[15];
            gross += l.valor;
            // Net per line is valor × 100 / (rate + 100). For 2.70 at 23 that is 270 / 123 ≈
            // 2.195, and at 6 it is 270 / 106 ≈ 2.547, each before Money's rounding.
            net += Money::mulDiv(l.valor, Money::fromUnits(100), Money::fromUnits(l.iva + 100));
        }
        PQclear(r);
        bench::simple(c, "BEGIN");
        std::vector<std::string> stock;
        for (const L& l : lines) {
            stock.push_back(l.v[0]);
            // The delta is the negated quantity, so each line takes 2 units off its product's
            // stock.
            stock.push_back(text((-l.qtd).toSql()));
        }
        bench::runClear(c, "stock", stock);
        std::vector<std::string> summary{session};
        for (auto it = vat.cbegin(); it != vat.cend(); ++it) {
            // Base and VAT per rate are worked from the rate's gross. At 23 the gross is 14 × 2.70
            // = 37.80, the base is 37.80 × 100 / 123 ≈ 30.73, and the VAT is the remainder.
            const Money base = Money::mulDiv(it->first, Money::fromUnits(100), Money::fromUnits(it.key() + 100));
            summary.insert(summary.end(), {session, std::to_string(it.key()), it->second, text(base.toSql()),
                                           text((it->first - base).toSql()), text(it->first.toSql())});
        }
        bench::runClear(c, "vat", summary);
        r = bench::run(c, "number", {});
        // The number stays text and goes unchanged into both the lines and the document.
        const std::string number = PQgetvalue(r, 0, 0);
        PQclear(r);
        std::vector<std::string> rows;
        for (const L& l : lines) {
            const Money lineNet = Money::mulDiv(l.valor, Money::fromUnits(100), Money::fromUnits(l.iva + 100));
            // The commercial discount is list value minus charged value, 1.5 × 2 − 2.7 = 0.30. A
            // negative difference is written as zero.
            const Money d = Money::mul(l.preco, l.qtd) - l.valor;
            // Order follows the "vendas" column list: punit gets preco, valor the computed net,
            // desconto the difference d, total the stored valor, dpercent the keyed desconto and
            // dcomercial its own column.
            rows.insert(rows.end(), {day,
                                     number,
                                     "TK",
                                     l.v[0],
                                     l.v[1],
                                     l.v[2],
                                     l.v[3],
                                     l.v[4],
                                     text(lineNet.toSql()),
                                     text((d > Money() ? d : Money()).toSql()),
                                     l.v[5],
                                     l.v[8],
                                     l.v[9],
                                     l.v[10],
                                     l.v[11],
                                     l.v[12],
                                     l.v[13],
                                     l.v[14],
                                     l.v[6],
                                     l.v[7]});
        }
        bench::runClear(c, "vendas", rows);
        bench::runClear(c, "doc", {day, number, text(net.toSql()), text(gross.toSql())});
        bench::simple(c, "COMMIT");
    };
    // Five untimed rounds of each warm both connections and the prepared statements. `before`
    // re-keys the project's lines because a recording takes them with it.
    for (int i = 0; i < 5; ++i) {
        floor();
        before();
        ours();
    }
    Runs out;
    for (int i = 0; i < runs; ++i) {
        // timeCounted adds this program's and the given server process's processor time into the
        // Cpu it is passed. The floor's server is its own connection's backend, and ours is the
        // recorder's.
        out.floorMs.push_back(bench::timeCounted(floor, PQbackendPID(c), out.floorCpu));
        // Re-keying sits between the two timings, so it falls into neither.
        before();
        out.oursMs.push_back(bench::timeCounted(ours, oursPid, out.oursCpu));
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    // The overwrite flag 0 sets TZ only when the environment has none, and it is set before Qt
    // starts.
    setenv("TZ", "Atlantic/Azores", 0);
    QCoreApplication app(argc, argv);
    // QCoreApplication on Unix takes the locale from the environment, so numeric is put back to C
    // and number text uses a point.
    setlocale(LC_NUMERIC, "C");
    // Defaults to 500 runs. An argument that is not a number, or parses to zero or less, still
    // gives 1.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 500;

    return bench::exitCode([&] {
        bench::FreshDb fresh("rec");
        Db db = fresh.open(QStringLiteral("cn"));
        seed(db);
        SaleRecorder recorder(db);
        const SaleInput in = sale();
        // The project's work goes through the `cn` connection's Db, and that connection's backend
        // PID is passed so its server time is counted.
        const Runs r = runsInTurn(
            runs, [&] { recorder.record(in); }, [&] { keySale(db); }, PQbackendPID(db.libpq()));
        const bench::Figures floor = bench::figures(r.floorMs);
        // One more keyed sale, for an untimed recording whose round trips are counted on their
        // own.
        keySale(db);
        const quint64 before = bench::roundTrips();
        recorder.record(in);
        const double trips = double(bench::roundTrips() - before);
        bench::report("recording a 20-line sale", bench::figures(r.oursMs), &floor, trips);
        // The Cpu figures are sums over all runs, so dividing by runs gives the time for one sale.
        const auto perSale = [runs](double us) { return us / runs; };
        // The ratio's denominator is held at 1 or more, so a zero floor time cannot divide by
        // zero.
        std::printf("processor time a sale: ours %.0f us (this program %.0f, server %.0f), floor %.0f us (%.0f, %.0f), "
                    "ratio %.2f\n",
                    perSale(r.oursCpu.client + r.oursCpu.server), perSale(r.oursCpu.client), perSale(r.oursCpu.server),
                    perSale(r.floorCpu.client + r.floorCpu.server), perSale(r.floorCpu.client),
                    perSale(r.floorCpu.server),
                    (r.oursCpu.client + r.oursCpu.server) / std::max(1.0, r.floorCpu.client + r.floorCpu.server));
    });
}
