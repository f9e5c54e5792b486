// Tills selling while back-office workstations work on the same products and customers, each from its own
// connection through the program's own writers: purchases, delivery and return notes, settlements, account
// payments, ticket conversions, cancellations and reactivations, stock adjustments. Prints the tills' sales
// per second, a sale's p50 / p95 / max, the failed sales, the back office's operations and the server's
// count of deadlocks. Run it with the throwaway server:
//   eval "$(scripts/testpg.sh start)"; bench_office [seconds] [tills] [office]; scripts/testpg.sh stop
//   bench_office --smoke    a short run for the tests: fails on a deadlock or a failed sale
#include "bench/benchsupport.h"

#include "backoffice/accountpayment.h"
#include "backoffice/salesdocuments.h"
#include "masterdata/deliverynotes.h"
#include "masterdata/purchase.h"
#include "masterdata/returnnotes.h"
#include "masterdata/stockadjustment.h"
#include "till/recording.h"
#include "till/settlement.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QSqlRecord>

#include <atomic>
#include <mutex>
#include <random>
#include <thread>

namespace {

constexpr int Products = 30;
constexpr int Customers = 8; // codes 2 .. 9
constexpr int Lines = 10;
constexpr int Keyed = 1000; // the sessions the tills' sales are keyed from
// The date every sale, document, cash session and stock movement here is filed under.
const QDate Day(2026, 5, 14);

// Tallies for one kind of back-office operation; an operation that found nothing to act on adds to
// none of them.
struct Counts
{
    int done = 0;
    int conflicts = 0; // deadlock or serialisation failure reported to the caller
    int lockTimeouts = 0;
    int refused = 0; // the document had been taken by another workstation meanwhile
    QString firstError;
};

// DbError conflicts and lock time-outs get their own counters; any other exception, including
// other DbError kinds, counts as refused, and only the first such message is kept.
void count(Counts& c, const std::exception& e)
{
    if (const auto* db = dynamic_cast<const DbError*>(&e)) {
        if (db->kind() == DbError::Kind::Conflict) {
            ++c.conflicts;
            return;
        }
        if (db->kind() == DbError::Kind::LockTimeout) {
            ++c.lockTimeouts;
            return;
        }
    }
    ++c.refused;
    if (c.firstError.isEmpty())
        c.firstError = QString::fromUtf8(e.what());
}

// Each product starts with a stock of 1,000,000 and every customer with a debt of 0.
void setUp(Db& db, int tills)
{
    db.exec(
        QStringLiteral("INSERT INTO iva (codigo, descricao, factor) VALUES (6, 'Reduzida', 6), (23, 'Normal', 23)"));
    db.exec(QStringLiteral("INSERT INTO fornecedores (codigo, nome) VALUES (1, 'Fornecedor')"));
    for (int p = 1; p <= Products; ++p) {
        db.exec(QStringLiteral(
                    "INSERT INTO produtos (codigo, descricao, iva, precovenda, fornecedor) VALUES (?, ?, 23, 1.5, 1)"),
                {p, QStringLiteral("Artigo %1").arg(p)});
        db.exec(QStringLiteral("INSERT INTO existencias (codigo, existencia) VALUES (?, 1000000)"), {p});
    }
    for (int c = 2; c < 2 + Customers; ++c)
        db.exec(QStringLiteral("INSERT INTO clientes (codigo, nome, valordivida) VALUES (?, ?, 0)"),
                {c, QStringLiteral("Cliente %1").arg(c)});
    // The open cash session every sale and receipt is filed under.
    db.exec(QStringLiteral("INSERT INTO caixa (data, idcx, caixa, empid, status) VALUES (?, 1, 1, 1, 1)"), {Day});
    // Each till sells its own mix of the shared products, keyed again for every sale from a session of its own.
    for (int till = 0; till < tills; ++till)
        for (int i = 0; i < Lines; ++i) {
            const int code = (till * 7 + i * 3) % Products + 1;
            // The lines are stored under session Keyed + till + 1, 1001 for till 0, which is a
            // different number from the session till + 1 the till sells under.
            db.exec(QStringLiteral("INSERT INTO consumo (sessao, codigo, descricao, qtd, preco, valor, iva, desconto, "
                                   "dcomercial, preco2, unid1, unid2, qtd2, comentario, tamcor, cor, tamanho, "
                                   "edicoes, edicao, empid) VALUES (?, ?, ?, 1, 1.5, 1.5, 23, 0, 0, 1.5, 1, 0, 0, '', "
                                   "0, 0, 0, 0, 0, 1)"),
                    {Keyed + till + 1, code, QStringLiteral("Artigo %1").arg(code)});
        }
}

// One back-office workstation's round of operations, picked at random.
class Office
{
public:
    // The seed is fixed per workstation, so each one draws the same sequence of choices on every
    // run.
    Office(const Db& db, int session, unsigned seed) : m_db(db), m_session(session), m_random(seed) {}

    void step(std::map<QString, Counts>& counts)
    {
        static const char* const names[] = {"purchase",        "delivery note", "return note",  "settlement",
                                            "account payment", "conversion",    "cancellation", "adjustment"};
        // Uniform over the eight operations; the index into names matches the case numbers in run.
        const int which = pick(0, 7);
        // operator[] creates the operation's entry on its first use.
        Counts& c = counts[QString::fromLatin1(names[which])];
        try {
            if (run(which))
                ++c.done;
        } catch (const std::exception& e) {
            count(c, e);
        }
    }

private:
    // uniform_int_distribution includes both ends, so pick(0, 7) can return 7.
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }
    int customer() { return pick(2, 1 + Customers); }
    // Returns n distinct product codes; n larger than Products would keep the loop going for ever.
    QList<int> products(int n)
    {
        QList<int> out;
        while (out.size() < n) {
            const int p = pick(1, Products);
            if (!out.contains(p))
                out << p; // in no particular order, as a user keys them
        }
        return out;
    }

    // Returns false when there was nothing to act on, and lets any failure escape as an exception
    // for step to count.
    bool run(int which)
    {
        switch (which) {
        // Six lines from supplier 1, each 5 units at 1: value 5, and with 23 % VAT a total of 5 ×
        // 1.23 = 6.15, stored as 615 cents.
        case 0: {
            Purchase p;
            p.cliente = 1;
            p.nome = QStringLiteral("Fornecedor");
            p.data = Day;
            for (int code : products(6)) {
                PurchaseLine l;
                l.codigo = code;
                l.descricao = QStringLiteral("Artigo %1").arg(code);
                l.iva = 23;
                l.preco = Money::fromUnits(1);
                l.qtd = Money::fromUnits(5);
                l.valor = l.dextenso = Money::fromUnits(5);
                l.total = Money::fromCents(615);
                l.pvp1 = Money::fromCents(150);
                p.putLine(l);
            }
            Purchases::save(m_db, p);
            return true;
        }
        case 1: {
            DeliveryNote n;
            n.header = {0, Day, 1, QStringLiteral("Fornecedor"), Day, QStringLiteral("G1"), 1, 0, {}};
            for (int code : products(3))
                n.lines << DeliveryLine{
                    code, 1,  QStringLiteral("Artigo %1").arg(code), QString(), Money::fromUnits(1), 2, 20, Day,
                    Day,  Day};
            DeliveryNotes::save(m_db, n);
            return true;
        }
        case 2: {
            ReturnNote n;
            n.header = {0, Day, 1, QStringLiteral("Fornecedor"), Day, QStringLiteral("D1"), 1, 20, {}};
            for (int code : products(3))
                n.lines << ReturnLine{code, 1, QStringLiteral("Artigo %1").arg(code), QString(), 2, 1};
            ReturnNotes::save(m_db, n);
            return true;
        }
        case 3: {
            const int c = customer();
            // The session's earlier selection is cleared first, so the settlement sees only the
            // invoices copied below.
            m_db.exec(QStringLiteral("DELETE FROM FAdestTemp WHERE sessao = ?"), {m_session});
            // Copies up to three unpaid, uncancelled invoices of the customer, lowest numbers
            // first; no copied row means nothing to settle.
            const int n = m_db.exec(
                QStringLiteral(
                    "INSERT INTO FAdestTemp (sessao, numero, valor, data, deve) SELECT ?, numero, total, data, "
                    "deve FROM documentos WHERE doc = 'FA' AND cliente = ? AND pago = 0 AND anulado = 0 "
                    "ORDER BY numero LIMIT 3"),
                {m_session, c});
            if (n == 0)
                return false;
            SettlementInput in;
            in.SessionId = m_session;
            in.WorkDate = Day;
            in.CurrentOperatorId = 1;
            in.CashSessionId = 1;
            in.DocCustomerCode = c;
            // The cash handed over is the sum of what the copied invoices still owe, so they are
            // settled in full.
            in.SplitCash = Money::fromSql(
                m_db.scalar(QStringLiteral("SELECT SUM(deve) FROM FAdestTemp WHERE sessao = ?"), {m_session}));
            RecordSettlement(m_db, in);
            return true;
        }
        case 4: {
            const int c = customer();
            QList<AccountPayment::Ticket> open = AccountPayment::Pending(m_db, c);
            if (open.isEmpty())
                return false;
            // mid(0, 3) pays the first three pending tickets, or all of them when there are fewer.
            AccountPayment::Pay(m_db, c, QStringLiteral("Cliente"), open.mid(0, 3), PaymentKind::Cash,
                                AccountPayment::Option::CashSale, Day);
            return true;
        }
        case 5: {
            // Takes one of the six most recent paid, uncancelled tickets not yet in TKConvert; an
            // offset past the last such ticket returns no row, and nothing is done.
            const QVariant tk = m_db.scalar(
                QStringLiteral("SELECT numero FROM documentos d WHERE doc = 'TK' AND pago = 1 AND anulado = 0 AND NOT "
                               "EXISTS (SELECT 1 FROM TKConvert k WHERE k.TK = d.numero) ORDER BY numero DESC LIMIT 1 "
                               "OFFSET ?"),
                {pick(0, 5)});
            if (!tk.isValid())
                return false;
            ConvertTicket(m_db, tk.toInt(), DocumentCustomer{0, QStringLiteral("Cliente"), QString(), QString()}, Day,
                          QDateTime::currentDateTime());
            return true;
        }
        case 6: {
            // A ticket on account: its cancellation moves the customer's debt and the stock back; half of the
            // time it comes back to life.
            const QVariant tk = m_db.scalar(
                QStringLiteral("SELECT numero FROM documentos WHERE doc = 'TK' AND pagamento = 5 AND pago = 0 AND "
                               "anulado = 0 ORDER BY numero DESC LIMIT 1 OFFSET ?"),
                {pick(0, 5)});
            if (!tk.isValid())
                return false;
            CancelDocument(m_db, DocKind::Ticket, tk.toInt(), true, Day);
            // pick(0, 1) is 1 half of the time, and the cancelled ticket is then reactivated
            // straight away.
            if (pick(0, 1))
                ReactivateDocument(m_db, DocKind::Ticket, tk.toInt(), true);
            return true;
        }
        // Case 7, the stock adjustment; it counts as done only when apply returns a value.
        default: {
            const int code = pick(1, Products);
            return StockAdjustment::apply(m_db, Day, code, QStringLiteral("Artigo %1").arg(code), Money::fromUnits(1))
                .has_value();
        }
        }
    }

    Db m_db;
    int m_session;
    std::mt19937 m_random;
};

// The merged result of every thread of one run, plus the server's figures read after the threads
// have ended.
struct Run
{
    int sales = 0;
    int failed = 0;
    std::vector<double> ms;
    std::map<QString, Counts> office;
    qint64 deadlocks = 0;
    quint64 retries = 0; // transactions run again after a conflict
    double seconds = 0;
};

// Every run gets a fresh database, so the reference run and the measured run start from the same
// data.
Run runOnce(int seconds, int tills, int offices)
{
    bench::FreshDb fresh("office");
    {
        // Setup runs in its own block, so this handle is out of scope before any worker connects.
        Db db = fresh.open(QStringLiteral("setup"));
        setUp(db, tills);
        // The waits of a shop's database, as the installer sets them.
        db.exec(
            QStringLiteral("ALTER DATABASE %1 SET deadlock_timeout = '%2ms'").arg(fresh.name()).arg(DeadlockTimeoutMs));
    }
    Db admin = fresh.open(QStringLiteral("stats"));
    // Counts the other sessions on this database; the figure taken before the workers start is the
    // level to wait for at the end.
    const auto others = [&] {
        return admin
            .scalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() AND "
                                   "pid <> pg_backend_pid()"))
            .toInt();
    };
    const int othersBefore = others();
    std::atomic<bool> stop{false};
    std::mutex merge;
    Run result;
    std::vector<std::thread> threads;
    // A connection belongs to the thread that opened it.
    const auto link = [&](int i) { return Db::open(bench::server(fresh.name()), QStringLiteral("w%1").arg(i)); };
    // Tills use connection names w0 to w(tills − 1), workstations follow from w(tills).
    const auto unlink = [](int i) { Db::remove(QStringLiteral("w%1").arg(i)); };

    for (int till = 0; till < tills; ++till) {
        // till is captured by value, since the loop variable changes before the thread runs.
        threads.emplace_back([&, till] {
            const Db db = link(till);
            SaleRecorder recorder(db);
            int sales = 0, failed = 0;
            std::vector<double> ms;
            // n % 3 cycles through three sales: 0 a cash ticket for customer 1 with nothing
            // pending, 1 a ticket on account, 2 an invoice on account; till 0, n = 1 sells to
            // customer 2 + 1 % 8 = 3.
            for (int n = 0; !stop.load(); ++n) {
                // Cash tickets, tickets and invoices on a customer's account, in turn.
                SaleInput in;
                in.SessionId = till + 1;
                in.WorkDate = Day;
                in.CurrentOperatorId = 1;
                in.CashSessionId = 1;
                in.CurrentDocType = n % 3 == 2 ? DocKind::Invoice : DocKind::Ticket;
                in.PaymentCode = n % 3 == 0 ? PaymentKind::Cash : PaymentKind::CustomerAccount;
                in.DocPending = n % 3 == 0 ? 0 : 1;
                in.DocCustomerCode = n % 3 == 0 ? 1 : 2 + (till + n) % Customers;
                QElapsedTimer t;
                try {
                    // Keying is left out of the timing, since the timer starts after it, but an
                    // exception from it still counts as a failed sale.
                    bench::keyAgain(db, till + 1, Keyed + till + 1);
                    t.start();
                    recorder.record(in);
                    ++sales;
                    ms.push_back(double(t.nsecsElapsed()) / 1e6);
                } catch (const std::exception&) {
                    ++failed;
                }
            }
            unlink(till);
            // Each thread merges its counts once, under the mutex, after its loop has ended.
            std::lock_guard<std::mutex> lock(merge);
            result.sales += sales;
            result.failed += failed;
            result.ms.insert(result.ms.end(), ms.begin(), ms.end());
        });
    }
    for (int o = 0; o < offices; ++o) {
        threads.emplace_back([&, o] {
            std::map<QString, Counts> counts;
            {
                // The workstation lives in its own block, so it and its Db handle are gone before
                // the connection is removed; session 100 + o and seed 17 + o keep workstations
                // apart.
                Office office(link(tills + o), 100 + o, 17 + o);
                while (!stop.load())
                    office.step(counts);
            }
            unlink(tills + o);
            std::lock_guard<std::mutex> lock(merge);
            for (const auto& [name, c] : counts) {
                Counts& into = result.office[name];
                into.done += c.done;
                into.conflicts += c.conflicts;
                into.lockTimeouts += c.lockTimeouts;
                into.refused += c.refused;
                // For each operation the first message merged wins, whichever thread reported it.
                if (into.firstError.isEmpty())
                    into.firstError = c.firstError;
            }
        });
    }
    const quint64 retriesBefore = Db::conflictRetries();
    QElapsedTimer clock;
    clock.start();
    // The workers run for as long as this thread sleeps; after stop is set each loop finishes its
    // current sale or operation.
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    stop = true;
    for (auto& t : threads)
        t.join();
    // Measured up to the last join, so it can run a little past the requested seconds.
    result.seconds = double(clock.elapsed()) / 1000.0;
    result.retries = Db::conflictRetries() - retriesBefore;

    // The server counts every deadlock it broke, also those a retry then hid; a session hands its counts in
    // when it ends, before it leaves the activity view: read once the workers' sessions have left it.
    const QDeadlineTimer left(30000);
    while (others() > othersBefore) {
        if (left.hasExpired())
            throw DbError(QStringLiteral("As sessões da medida não terminaram."));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    result.deadlocks =
        admin.scalar(QStringLiteral("SELECT deadlocks FROM pg_stat_database WHERE datname = current_database()"))
            .toLongLong();
    return result;
}

// Takes the vector by value, so sorting leaves the caller's samples alone; empty gives 0.
double percentile(std::vector<double> ms, double q)
{
    if (ms.empty())
        return 0;
    std::sort(ms.begin(), ms.end());
    // Rounds q(n − 1) to the nearest index: with 20 samples, 0.95 × 19 + 0.5 = 18.55 truncates to
    // index 18, the 19th smallest; q = 1 gives the maximum.
    return ms[std::min(ms.size() - 1, size_t(q * double(ms.size() - 1) + 0.5))];
}

// Clean only with no failed sale, no deadlock and no back-office conflict or lock time-out;
// refused operations do not count against it.
bool print(const Run& r, int tills, int offices)
{
    std::printf("%d tills, %d back-office workstations, %.0f s: %d sales, %.1f sales/s, sale p50 %.1f ms p95 %.1f ms "
                "max %.1f ms, %d failed sales, %lld deadlocks (%llu runs again)\n",
                tills, offices, r.seconds, r.sales, r.sales / r.seconds, percentile(r.ms, 0.5), percentile(r.ms, 0.95),
                percentile(r.ms, 1.0), r.failed, static_cast<long long>(r.deadlocks),
                static_cast<unsigned long long>(r.retries));
    int conflicts = 0;
    for (const auto& [name, c] : r.office) {
        std::printf("  %-16s %5d done, %4d conflicts, %4d lock time-outs, %4d refused%s%s\n", qPrintable(name), c.done,
                    c.conflicts, c.lockTimeouts, c.refused, c.firstError.isEmpty() ? "" : ": ",
                    qPrintable(c.firstError.section(u'\n', 0, 0)));
        conflicts += c.conflicts + c.lockTimeouts;
    }
    std::fflush(stdout);
    return r.failed == 0 && r.deadlocks == 0 && conflicts == 0;
}

} // namespace

int main(int argc, char** argv)
{
    // With overwrite 0 an existing TZ in the environment is kept.
    setenv("TZ", "Atlantic/Azores", 0);
    QCoreApplication app(argc, argv);
    const bool smoke = argc > 1 && QByteArray(argv[1]) == "--smoke";
    // --smoke fixes 2 s, 3 tills and 1 workstation; otherwise an argument that atoi reads as 0 or
    // less becomes 1 second or 1 till, while 0 workstations is allowed.
    const int seconds = smoke ? 2 : argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const int tills = smoke ? 3 : argc > 2 ? std::max(1, std::atoi(argv[2])) : 8;
    const int offices = smoke ? 1 : argc > 3 ? std::max(0, std::atoi(argv[3])) : 2;
    bool clean = true;
    const int code = bench::exitCode([&] {
        if (!smoke && offices > 0)
            print(runOnce(seconds, tills, 0), tills, 0); // the reference: the tills alone
        clean = print(runOnce(seconds, tills, offices), tills, offices);
    });
    // An error from exitCode wins; after that only a smoke run returns 1 when the run was not
    // clean.
    if (code)
        return code;
    return smoke && !clean ? 1 : 0;
}
