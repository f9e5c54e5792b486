// The till's hot paths on the local server, p50 and p99, each on a fresh database of its own (dropped at the
// end), the floors hand-written in libpq with statements prepared once:
//   lookup    a product by barcode, the till's statement through the Db layer against the same in libpq
//   scan      a barcode to a stored line on the screen, lines 1-20 and 281-300 of one 300-line sale, against
//             product read + cash-session check + line insert in libpq
//   cash      the cash button on a 20-line sale to the next empty sale (round trips counted)
//   search    the till's product search at N products
//   closing   the till's cash closing with its family block, and the cash query, with D documents in the day
//             over a history of H documents
//   eval "$(scripts/testpg.sh start)"; bench_till [--smoke] [--products N] [--day D] [--history H] [parts...]
#include "app/dm.h"
#include "app/globals.h"
#include "app/settings.h"
#include "app/text.h"
#include "app/ui.h"
#include "bench/benchsupport.h"
#include "till/buttonpages.h"
#include "till/cashclosing.h"
#include "till/payment.h"
#include "till/sale.h"
#include "till/tillengine.h"

#include <QCoreApplication>

#include <QDir>
#include <QTemporaryDir>
#include <clocale>

namespace {

const QDate Day(2026, 5, 14);
constexpr int Session = 5;

// Sizes for a full run. --smoke swaps small fixed sizes into each part, and `parts` names the
// benchmarks to run, all of them when it is empty.
struct Options
{
    bool smoke = false;
    int products = 100000;
    int day = 10000;
    int history = 1000000;
    QStringList parts;
};

// Hands notices straight to Ui::tell; the till engines below take it as their host.
class QuietTill : public TillHost
{
public:
    void tell(const Notice& notice) override { Ui::tell(notice); }
};

class CashPayer : public PaymentHost
{
public:
    // The total confirmed, the paper left as it is.
    std::optional<CashPayment> askCash(Money due, bool) override
    {
        return CashPayment{due, Money(), settings().PrintEnabled};
    }
};

// Resets the global settings, run, operator and sale state to defaults, then sets station 1,
// session 5, the day and operator 3. Each part thus starts from the same globals whatever ran
// before it.
void tillState()
{
    settings() = Settings();
    settings().StationNumber = 1;
    run().SessionId = Session;
    run().WorkDate = Day;
    op() = OperatorState();
    op().CurrentOperatorId = 3;
    op().CurrentOperatorName = QStringLiteral("Rui");
    sale() = TillSale();
}

// Products 1..n with barcode 5600000000000 + code, an open cash session and the VAT rates.
void seedShop(const Db& db, int products)
{
    // The Tdm is given this connection only to run its product schema upgrade before the inserts.
    Tdm d;
    d.cn = db;
    d.UpgradeProductSchema();
    db.exec(
        QStringLiteral("INSERT INTO iva (codigo, descricao, factor) VALUES (6, 'Reduzida', 6), (23, 'Normal', 23)"));
    // Product g gets barcode 5600000000000 + g, price 1 + g % 50, VAT 6 when g % 3 = 0 and 23
    // otherwise, family 1 + g % 20 and retalho 1. Product 7 thus has barcode 5600000000007, price
    // 8 and VAT 23.
    db.exec(
        QStringLiteral(
            "INSERT INTO produtos (codigo, descricao, referencia, codbarras, precovenda, precocompra, iva, unidade, "
            "familia, retalho, balanca, tamcor, edicoes, precovariavel) "
            "SELECT g, (ARRAY['Maçã', 'Pêra', 'Leite', 'Açúcar', 'Café', 'Arroz', 'Feijão', 'Água', 'Pão', "
            "'Queijo'])[g % 10 + 1] || ' ' || substr(md5(g::text), 1, 8) || ' ' || g, 'REF' || g, "
            "(5600000000000 + g)::text, 1 + g % 50, 0.5, CASE WHEN g % 3 = 0 THEN 6 ELSE 23 END, 1, 1 + g % 20, 1, "
            "0, 0, 0, 0 FROM generate_series(1, ?) g"),
        {products});
    db.exec(
        QStringLiteral("INSERT INTO existencias (codigo, existencia) SELECT g, 1000000 FROM generate_series(1, ?) g"),
        {products});
    // One open cash session for the day, with idcx 1 and an opening balance of 100, which both the
    // floor's "cash" statement and the till look up.
    db.exec(QStringLiteral(
                "INSERT INTO caixa (data, idcx, caixa, empid, status, saldoinicial) VALUES (?, 1, 1, 3, 1, 100)"),
            {Day});
    // As the server's autovacuum would have: the trigram indexes' pending entries merged, statistics taken.
    db.exec(QStringLiteral("VACUUM ANALYZE"));
}

QString barcode(int code)
{
    // The literal needs 64 bits, since the base is far beyond an int's range.
    return QString::number(5600000000000LL + code);
}

// The till's barcode statement with ? for the barcode. The Db layer takes it as written, and the
// floor turns it into $1 through numbered().
const char* ProductByBarcode =
    "SELECT produtos.codigo, produtos.descricao, produtos.precovenda, COALESCE(iva.factor, produtos.iva), "
    "produtos.unidade, produtos.balanca, produtos.tamcor, produtos.edicoes, produtos.precovariavel, produtos.promocao, "
    "produtos.inicioprom, produtos.fimprom, produtos.percentprom FROM produtos LEFT JOIN iva ON iva.codigo = "
    "produtos.iva WHERE upper(produtos.codbarras)=upper(?) ORDER BY produtos.codigo LIMIT 1";

std::string numbered(const char* sql)
{
    std::string s;
    int n = 0;
    // Every ? becomes the next $n from $1, any ? at all, including one inside a quoted literal.
    // Only statements without such literals convert as intended.
    for (const char* p = sql; *p; ++p)
        s += *p == '?' ? "$" + std::to_string(++n) : std::string(1, *p);
    return s;
}

void lookup(const Options& o)
{
    const int runs = o.smoke ? 50 : 5000;
    const int products = o.smoke ? 1000 : o.products;
    bench::Figures floor;
    {
        // The floor's FreshDb is destroyed at the end of this block, before the project's database
        // is created.
        bench::FreshDb fresh("lookup_floor");
        seedShop(fresh.open(QStringLiteral("seed")), products);
        PGconn* c = fresh.pq();
        bench::prepare(c, "product", numbered(ProductByBarcode));
        int i = 0;
        // Codes step by 7919 modulo the product count. At 100000 products, i = 0, 1, 2 give codes
        // 1, 7920 and 15839, spreading reads over the table instead of repeating one row.
        floor = bench::figures(bench::timeRuns(
            runs, [&] { bench::runClear(c, "product", {barcode(1 + (i++ * 7919) % products).toStdString()}); }, 10));
    }
    bench::FreshDb fresh("lookup");
    Db db = fresh.open(QStringLiteral("cn"));
    seedShop(db, products);
    int i = 0;
    const QString sql = QString::fromLatin1(ProductByBarcode);
    const auto ms = bench::timeRuns(
        runs, [&] { db.rows(sql, {barcode(1 + (i++ * 7919) % products)}); }, 10);
    bench::report("look-up by barcode", bench::figures(ms), &floor);
}

// Sales of 300 lines scanned one barcode at a time; the times of lines 1-20 and 281-300 kept apart.
struct ScanTimes
{
    std::vector<double> first, last;
};

void keep(ScanTimes& t, int line, double ms)
{
    if (line < 20)
        t.first.push_back(ms);
    else if (line >= 280)
        t.last.push_back(ms);
}

double since(std::chrono::steady_clock::time_point start)
{
    // Elapsed milliseconds as a double on the steady clock, which changes to the wall clock do not
    // move.
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void scan(const Options& o)
{
    const int sales = o.smoke ? 1 : 10;
    const int perSale = o.smoke ? 300 : 300;
    const int products = o.smoke ? 1000 : o.products;
    ScanTimes floor;
    {
        bench::FreshDb fresh("scan_floor");
        seedShop(fresh.open(QStringLiteral("seed")), products);
        PGconn* c = fresh.pq();
        bench::prepare(c, "product", numbered(ProductByBarcode));
        // Each scanned line costs the floor three round trips: the product read, this cash-session
        // check and the line insert returning the stored row.
        bench::prepare(c, "cash", "SELECT idcx, empid, status FROM caixa WHERE caixa=$1 AND data=$2 ORDER BY idcx");
        bench::prepare(c, "line",
                       "INSERT INTO consumo (sessao, codigo, descricao, qtd, valor, iva, preco, preco2, unid1, unid2, "
                       "qtd2, tamcor, empid, desconto, edicoes) VALUES ($1, $2, $3, 1, $4, $5, $4, $4, $6, 0, 0, 0, 3, "
                       "0, 0) RETURNING *");
        const std::string session = std::to_string(Session), day = Day.toString(Qt::ISODate).toStdString();
        for (int s = 0; s < sales; ++s) {
            for (int line = 0; line < perSale; ++line) {
                const auto start = std::chrono::steady_clock::now();
                // The code depends on both sale and line, so each sale scans different products;
                // the project's loop uses the same formula.
                const int code = 1 + ((s * perSale + line) * 7919) % products;
                PGresult* p = bench::run(c, "product", {barcode(code).toStdString()});
                PQclear(bench::run(c, "cash", {"1", day}));
                // The product row's columns feed the insert: code, description, price (used for
                // valor, preco and preco2), VAT rate and unit.
                bench::runClear(c, "line",
                                {session, PQgetvalue(p, 0, 0), PQgetvalue(p, 0, 1), PQgetvalue(p, 0, 2),
                                 PQgetvalue(p, 0, 3), PQgetvalue(p, 0, 4)});
                PQclear(p);
                keep(floor, line, since(start));
            }
            // Empties `consumo` between sales so every sale starts from an empty session, as the
            // project's loop does.
            bench::simple(c, "DELETE FROM consumo");
        }
    }
    bench::FreshDb fresh("scan");
    Db db = fresh.open(QStringLiteral("cn"));
    seedShop(db, products);
    tillState();
    QuietTill host;
    TillEngine till(&host, db);
    till.setDisplayWriter({});
    ScanTimes project;
    quint64 trips = 0;
    for (int s = 0; s < sales; ++s) {
        for (int line = 0; line < perSale; ++line) {
            const int code = 1 + ((s * perSale + line) * 7919) % products;
            const quint64 before = bench::roundTrips();
            const auto start = std::chrono::steady_clock::now();
            // Each scan sets the code text and enters it, and the time covers all of EnterCode.
            till.setCodeText(barcode(code));
            till.EnterCode();
            keep(project, line, since(start));
            trips = bench::roundTrips() - before;
        }
        // Every scan must have become a line; a shortfall stops the benchmark rather than
        // reporting times for less work.
        if (till.lines().size() != perSale) {
            throw std::runtime_error("scan: the lines on the screen are not the lines scanned");
        }
        // Given up rather than recorded: its work rows go as a recording's would.
        db.exec(QStringLiteral("DELETE FROM consumo WHERE sessao = ?"), {run().SessionId});
        // The rows are deleted first, then the engine's own sale state is cleared for the next
        // sale.
        till.ClearSale();
    }
    const bench::Figures f1 = bench::figures(floor.first), f2 = bench::figures(floor.last);
    bench::report("scan, lines 1-20", bench::figures(project.first), &f1);
    bench::report("scan, lines 281-300", bench::figures(project.last), &f2, double(trips));
}

void cashButton(const Options& o)
{
    const int runs = o.smoke ? 10 : 300;
    bench::FreshDb fresh("cash");
    Db db = fresh.open(QStringLiteral("cn"));
    seedShop(db, o.smoke ? 1000 : 20000);
    tillState();
    QTemporaryDir dir; // the receipt's text file
    const QString old = QDir::currentPath();
    // The receipt file is written to the current directory, so the run moves into a temporary one
    // and moves back after the loop.
    QDir::setCurrent(dir.path());
    QuietTill host;
    TillEngine till(&host, db);
    till.setDisplayWriter({});
    CashPayer payer;
    TillPayments payments(till, payer, db);
    payments.setDisplayWriter({});
    std::vector<double> ms;
    quint64 trips = 0;
    // runs + 5 sales, the first five untimed as warm-up. Each sale inserts 20 lines straight into
    // `consumo` for the session.
    for (int i = 0; i < runs + 5; ++i) {
        db.exec(
            QStringLiteral("INSERT INTO consumo (sessao, codigo, descricao, qtd, valor, iva, preco, preco2, unid1, "
                           "unid2, qtd2, tamcor, empid, desconto, dcomercial, edicoes, comentario, cor, tamanho, "
                           "edicao) SELECT ?, g, 'Artigo ' || g, 2, 2.7, 23, 1.5, 3, 1, 0, 0, 0, 3, 10, 0, 0, '', 0, "
                           "0, 0 FROM generate_series(1, 20) g"),
            {Session});
        // The engine reloads the inserted lines and recomputes the totals before the payment is
        // timed.
        till.reopenLines();
        till.RecalcTotals();
        const quint64 before = bench::roundTrips();
        const auto start = std::chrono::steady_clock::now();
        payments.payCash();
        if (i >= 5)
            ms.push_back(since(start));
        // Only the last sale's round-trip count is kept.
        trips = bench::roundTrips() - before;
        // After a recorded sale the till must be empty for the next one; lines left behind mean
        // the sale was not recorded.
        if (till.hasLines()) {
            throw std::runtime_error("cash: the sale was not recorded");
        }
    }
    QDir::setCurrent(old);
    bench::report("cash button, 20 lines, to the next sale", bench::figures(ms), nullptr, double(trips));
}

void search(const Options& o)
{
    const int products = o.smoke ? 2000 : o.products;
    // A text that matches the whole of a million products takes seconds a run: fewer runs there.
    const int runs = o.smoke ? 3 : products >= 1000000 ? 7 : 30;
    bench::FreshDb fresh("search");
    Db db = fresh.open(QStringLiteral("cn"));
    seedShop(db, products);
    tillState();
    ButtonPages pages(db);
    // From one match to every tenth product and more: the text decides whether the first page comes from the
    // walk in description order or the trigram index. Then the 101st page of the text's matches.
    const QStringList texts = {QStringLiteral("REF12345"), QStringLiteral("a1b2"), QStringLiteral("maca"),
                               QStringLiteral("pão"),      QStringLiteral("e"),    QStringLiteral("zzz"),
                               QStringLiteral("qq")};
    for (const QString& t : texts) {
        int shown = 0;
        const auto ms = bench::timeRuns(
            runs, [&] { shown = pages.SearchProducts(t); }, 2);
        // Counts matches directly in SQL over retail products, with the text uppercased, accents
        // folded and wrapped in %…% for LIKE. This gives the "found" figure and decides whether a
        // page 101 exists.
        const int found = db.scalar(QStringLiteral("SELECT COUNT(*) FROM produtos WHERE retalho=1 AND "
                                                   "tavix_procura(descricao, referencia) LIKE ?"),
                                    {QString(u'%' + FoldAccents(t.toUpper()) + u'%')})
                              .toInt();
        const QString what = QStringLiteral("search \"%1\" in %2 products, first page (%3 of %4 found)")
                                 .arg(t)
                                 .arg(products)
                                 .arg(shown)
                                 .arg(found);
        bench::report(what.toUtf8().constData(), bench::figures(ms));
        // With P products a page, the first product of page 101 is number 100P + 1. The start is
        // set to 100P + 1 − P, the first of page 100, and productsDown moves on to page 101, so
        // every timed run makes the same step.
        const int deep = 100 * ButtonPages::ProductsPerPage + 1;
        if (found >= deep) {
            const auto deepMs = bench::timeRuns(
                runs,
                [&] {
                    pages.ProductPageStart = deep - ButtonPages::ProductsPerPage;
                    pages.productsDown();
                },
                2);
            const QString page = QStringLiteral("search \"%1\" in %2 products, page 101").arg(t).arg(products);
            bench::report(page.toUtf8().constData(), bench::figures(deepMs));
        }
        // The pages' dead rows go as autovacuum would take them (the test server runs without it).
        db.exec(QStringLiteral("VACUUM prodtemp"));
    }
}

void closing(const Options& o)
{
    const int day = o.smoke ? 200 : o.day;
    const int history = o.smoke ? 2000 : o.history;
    const int runs = o.smoke ? 3 : 20;
    bench::FreshDb fresh("closing");
    Db db = fresh.open(QStringLiteral("cn"));
    seedShop(db, 1000);
    db.exec(QStringLiteral("INSERT INTO familias (codigo, descricao) VALUES (3, 'Bebidas')"));
    // The history: sessions 1000.. of the 400 days before; every document with two lines, a tenth split.
    const auto documents = [&](int from, int count, const QString& date, const QString& idcx) {
        db.exec(
            QStringLiteral("INSERT INTO documentos (data, numero, doc, cliente, nome, liquido, total, anulado, emp, "
                           "pago, datapag, tipo, pagamento, datahora, deve, dcomercial, idcx) "
                           "SELECT %1, g, (ARRAY['TK','VD','FA','NC'])[g % 4 + 1], 0, '', 10, "
                           "CASE WHEN g % 4 = 3 THEN -12.3 ELSE 12.3 END, 0, 3, 1, %1, 0, "
                           "CASE WHEN g % 10 = 0 THEN 9 ELSE 1 + g % 4 END, now(), 0, 0, %2 "
                           "FROM (SELECT ?::date AS day) p, generate_series(?::int, ?::int) g")
                .arg(date, idcx),
            {Day, from, from + count - 1});
        // Two `vendas` lines per document, product 1 + (numero × k) % 1000 for k = 1, 2, so every
        // line names one of the 1000 seeded products. The BETWEEN keeps to this call's documents
        // only because numbers never repeat between calls.
        db.exec(QStringLiteral("INSERT INTO vendas (data, numero, doc, codigo, descricao, iva, qtd, punit, valor, "
                               "desconto, total) SELECT d.data, d.numero, d.doc, 1 + (d.numero * k) % 1000, 'Artigo', "
                               "23, 1, 6.15, 5, 0, 6.15 FROM documentos d, generate_series(1, 2) k "
                               "WHERE d.numero BETWEEN ? AND ?"),
                {from, from + count - 1});
        // Only documents with pagamento 9 get docpag rows, two of 6.15 each.
        db.exec(
            QStringLiteral("INSERT INTO docpag (numero, doc, tipo, valor, idcx) SELECT numero, doc, t, 6.15, idcx "
                           "FROM documentos, generate_series(1, 2) t WHERE pagamento = 9 AND numero BETWEEN ? AND ?"),
            {from, from + count - 1});
    };
    // Numbers run on from the history into the day: (doc, numero) is unique.
    documents(1, history, QStringLiteral("p.day - 1 - g % 400"), QStringLiteral("1000 + g % 400"));
    // With the defaults, the history holds numbers 1..1,000,000 over the 400 days before, and the
    // day takes 1,000,001..1,010,000 under idcx 1.
    documents(history + 1, day, QStringLiteral("p.day"), QStringLiteral("1"));
    // Statistics are taken once the history is in, so the timed queries plan against its real
    // size.
    db.exec(QStringLiteral("VACUUM ANALYZE"));
    tillState();
    CashClosing c(db, 1, Day, CashDesk::Till);
    const auto ms = bench::timeRuns(
        runs,
        [&] {
            // Each run recomputes the closing and then the family block for family 3, the only
            // `familias` row; products with g % 20 = 2 belong to it.
            c.close(QStringLiteral("Rui"), QDateTime(Day, QTime(20, 0)), CashClosing::WhenClosed::Recompute);
            c.familySales(3);
        },
        1);
    const QString what = QStringLiteral("closing with family, %1 in the day of %2").arg(day).arg(history + day);
    bench::report(what.toUtf8().constData(), bench::figures(ms));
    const auto q = bench::timeRuns(
        runs, [&] { ComputeCashQuery(db, Day); }, 1);
    const QString cq = QStringLiteral("cash query, %1 in the day of %2").arg(day).arg(history + day);
    bench::report(cq.toUtf8().constData(), bench::figures(q));
}

} // namespace

int main(int argc, char** argv)
{
    setenv("TZ", "Atlantic/Azores", 0);
    QCoreApplication app(argc, argv);
    setlocale(LC_NUMERIC, "C");
    Options o;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // An option without its value, or any other word, is taken as a part name, and unknown
        // part names are passed over by the dispatch below. A trailing "--products" therefore
        // becomes a part that runs nothing.
        if (a == QLatin1String("--smoke"))
            o.smoke = true;
        else if (a == QLatin1String("--products") && i + 1 < args.size())
            o.products = args[++i].toInt();
        else if (a == QLatin1String("--day") && i + 1 < args.size())
            o.day = args[++i].toInt();
        else if (a == QLatin1String("--history") && i + 1 < args.size())
            o.history = args[++i].toInt();
        else
            o.parts << a;
    }
    if (o.parts.isEmpty())
        o.parts = {QStringLiteral("lookup"), QStringLiteral("scan"), QStringLiteral("cash"), QStringLiteral("search"),
                   QStringLiteral("closing")};
    // Parts run in the order given, each on fresh databases of its own, so a name given twice runs
    // twice.
    return bench::exitCode([&] {
        for (const QString& p : o.parts) {
            if (p == QLatin1String("lookup"))
                lookup(o);
            else if (p == QLatin1String("scan"))
                scan(o);
            else if (p == QLatin1String("cash"))
                cashButton(o);
            else if (p == QLatin1String("search"))
                search(o);
            else if (p == QLatin1String("closing"))
                closing(o);
        }
    });
}
