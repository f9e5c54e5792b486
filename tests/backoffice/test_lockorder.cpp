// A till's sale and a back-office writer that share a product or a customer, each on its own connection:
// they lock in one order, so one waits for the other and both are recorded.
#include "masterdata/deliverynotes.h"
#include "masterdata/purchase.h"
#include "masterdata/returnnotes.h"
#include "tests/support/testdb.h"
#include "till/recording.h"
#include "till/settlement.h"

#include <QElapsedTimer>
#include <QSqlQuery>

#include <atomic>
#include <functional>
#include <thread>

namespace {

const QDate Day(2026, 5, 14);

class LockOrder : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (!IsSkipped())
            reset();
    }

    static void reset()
    {
        clearTables({"produtos",   "consumo",      "existencias", "clientes",      "documentos",
                     "vendas",     "CF",           "CFExt",       "CFExtCT",       "guiasforn",
                     "guiasext",   "guiasdev",     "guiasdevext", "ExistenciasJR", "produtos_edicoes",
                     "FAdestTemp", "compensacoes", "docpag",      "iva",           "caixa"});
        // The till's open cash session, which its sales and receipts are filed under.
        db().exec(QStringLiteral("INSERT INTO caixa (data, idcx, caixa, status) VALUES (?, 1, 1, 1)"), {Day});
        db().exec(QStringLiteral("UPDATE numdoc SET fa = 0, cf = 0, gf = 0, df = 0, rc = 0"));
        db().exec(QStringLiteral("INSERT INTO iva (codigo, descricao, factor) VALUES (23, 'Normal', 23)"));
        db().exec(QStringLiteral(
            "INSERT INTO produtos (codigo, descricao, edicoes) VALUES (1, 'Artigo', 0), (2, 'Artigo', 0)"));
        db().exec(QStringLiteral("INSERT INTO existencias (codigo, existencia) VALUES (1, 100), (2, 100)"));
        db().exec(QStringLiteral("INSERT INTO clientes (codigo, nome, valordivida) VALUES (20, 'Ana', 10)"));
        for (int p = 1; p <= 2; ++p)
            db().exec(
                QStringLiteral("INSERT INTO consumo (sessao, codigo, descricao, qtd, preco, valor, iva, desconto, "
                               "dcomercial, preco2, unid1, unid2, qtd2, comentario, tamcor, cor, tamanho, edicoes, "
                               "edicao, empid) VALUES (1, ?, 'Artigo', 1, 5, 5, 23, 0, 0, 5, 1, 0, 0, '', 0, 0, 0, "
                               "0, 0, 1)"),
                {p});
    }

    // The backend of a connection waits for a row lock another one holds.
    static bool waitsForLock(int pid)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 30000) {
            // Inside a transaction the activity view keeps its first reading unless told otherwise.
            db().exec(QStringLiteral("SELECT pg_stat_clear_snapshot()"));
            if (db().scalar(QStringLiteral("SELECT 1 FROM pg_stat_activity WHERE pid = ? AND wait_event_type = 'Lock'"),
                            {pid})
                    .isValid())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // Runs `work` on a connection of its own in a thread; its backend's pid comes out in `pid`.
    static std::thread worker(const QString& name, std::atomic<int>& pid, std::atomic<bool>& ok, QString& error,
                              std::function<void(const Db&)> work)
    {
        return std::thread([name, &pid, &ok, &error, work] {
            {
                const Db link = TestDb::open(databaseName(), name);
                pid = link.scalar(QStringLiteral("SELECT pg_backend_pid()")).toInt();
                try {
                    work(link);
                    ok = true;
                } catch (const std::exception& e) {
                    error = QString::fromUtf8(e.what());
                }
            }
            Db::remove(name);
        });
    }
};

// The till has locked its stock rows and waits for the customer another workstation holds; then the back office
// starts its writer. Without one lock order the writer took the document number first and met the till's stock
// or customer, and the server broke the deadlock by failing one of them.
TEST_F(LockOrder, TillSaleAndBackOfficeWriterSharingAProductOrACustomerBothSucceed)
{
    TAVIX_REQUIRE_DB();
    struct Case
    {
        const char* name;
        std::function<void(const Db&)> write;
        const char* check; // what the writer left: 1 row
    };
    const Case cases[] = {
        {"purchase",
         [](const Db& d) {
             Purchase p;
             p.cliente = 1;
             p.data = Day;
             PurchaseLine l;
             l.codigo = 2;
             l.descricao = QStringLiteral("Artigo");
             l.qtd = Money::fromUnits(10);
             p.putLine(l);
             l.codigo = 1;
             p.putLine(l);
             Purchases::save(d, p);
         },
         "SELECT 1 FROM CF WHERE numero = 1"},
        {"delivery note",
         [](const Db& d) {
             DeliveryNote n;
             n.header = {0, Day, 1, QStringLiteral("Fornecedor"), Day, QStringLiteral("G1"), 1, 0, {}};
             n.lines << DeliveryLine{2, 1, QStringLiteral("Artigo"), QString(), Money(), 10, 20, Day, Day, Day};
             n.lines << DeliveryLine{1, 1, QStringLiteral("Artigo"), QString(), Money(), 10, 20, Day, Day, Day};
             DeliveryNotes::save(d, n);
         },
         "SELECT 1 FROM guiasforn WHERE numero = 1"},
        {"receipt",
         [](const Db& d) {
             SettlementInput in;
             in.SessionId = 7;
             in.WorkDate = Day;
             in.CashSessionId = 1;
             in.DocCustomerCode = 20;
             in.SplitCash = Money::fromUnits(10);
             RecordSettlement(d, in);
         },
         "SELECT 1 FROM documentos WHERE doc = 'RC' AND numero = 1 AND total = 10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        // An older invoice of the customer, for the receipt to settle.
        db().exec(QStringLiteral("INSERT INTO documentos (data, numero, doc, cliente, total, deve, anulado, pago, "
                                 "pagamento) VALUES (?, 100, 'FA', 20, 10, 10, 0, 0, 5)"),
                  {Day});
        db().exec(QStringLiteral("INSERT INTO FAdestTemp (sessao, numero, valor, deve) VALUES (7, 100, 10, 10)"));
        const quint64 retries = Db::conflictRetries();

        db().begin();
        db().exec(QStringLiteral("SELECT 1 FROM clientes WHERE codigo = 20 FOR UPDATE"));
        std::atomic<int> tillPid{0}, writerPid{0};
        std::atomic<bool> tillOk{false}, writerOk{false};
        QString tillError, writerError;
        std::thread till = worker(QStringLiteral("till"), tillPid, tillOk, tillError, [](const Db& d) {
            SaleInput in;
            in.CurrentDocType = DocKind::Invoice;
            in.SessionId = 1;
            in.WorkDate = Day;
            in.CurrentOperatorId = 1;
            in.CashSessionId = 1;
            in.PaymentCode = PaymentKind::CustomerAccount; // on the customer's account: the sale moves the debt
            in.DocPending = 1;
            in.DocCustomerCode = 20;
            SaleRecorder(d).record(in);
        });
        while (tillPid == 0)
            std::this_thread::yield();
        const bool tillWaited = waitsForLock(tillPid);
        std::thread writer = worker(QStringLiteral("office"), writerPid, writerOk, writerError, c.write);
        while (writerPid == 0)
            std::this_thread::yield();
        const bool writerWaited = waitsForLock(writerPid);
        db().commit();
        till.join();
        writer.join();

        EXPECT_TRUE(tillWaited);
        EXPECT_TRUE(writerWaited);
        EXPECT_TRUE(tillOk) << qPrintable(tillError);
        EXPECT_TRUE(writerOk) << qPrintable(writerError);
        EXPECT_EQ(Db::conflictRetries(), retries) << "a deadlock was broken and the writer ran again";
        EXPECT_TRUE(db().scalar(QStringLiteral("SELECT 1 FROM documentos WHERE doc = 'FA' AND numero = 1")).isValid());
        EXPECT_TRUE(db().scalar(QString::fromLatin1(c.check)).isValid());
    }
}

// Two workstations opened the same saved document and the first saved a change. The second's save, whether it
// waited on the first's lock or came after it, is told the truth (changed elsewhere: open it again) and writes
// nothing; opened again, it saves.
TEST_F(LockOrder, TheSecondOfTwoWorkstationsSavingOneOpenedDocumentIsToldItChanged)
{
    TAVIX_REQUIRE_DB();
    // A copy of the document as an editor holds it (numero 0: a new one); saving it with a quantity of product 1.
    using Saver = std::function<void(const Db&, int qtd)>;
    struct Case
    {
        const char* name;
        std::function<Saver(int numero)> open;
        const char* lineQuantity; // of the stored document
        int stockPerUnit;         // what a unit on the document does to the product's stock
        const char* changed;
    };
    const SupplierNoteHeader noteHeader{0, Day, 1, QStringLiteral("Fornecedor"), Day, QStringLiteral("G1"), 1, 20, {}};
    const Case cases[] = {
        {"purchase",
         [](int numero) -> Saver {
             Purchase p;
             p.cliente = 1;
             p.data = Day;
             if (numero)
                 p = *Purchases::load(db(), numero);
             return [p](const Db& d, int qtd) mutable {
                 PurchaseLine l = p.lines().isEmpty() ? PurchaseLine() : p.lines().first();
                 l.codigo = 1;
                 l.descricao = QStringLiteral("Artigo");
                 l.qtd = Money::fromUnits(qtd);
                 p.putLine(l);
                 Purchases::save(d, p);
             };
         },
         "SELECT qtd FROM CFExt WHERE numero = 1", 1,
         "A compra nº 1 foi alterada noutro posto depois de ter sido aberta: abra-a de novo. Não foi gravada."},
        {"delivery note",
         [&](int numero) -> Saver {
             DeliveryNote n{noteHeader, {DeliveryLine{1, 1, QStringLiteral("Artigo"), {}, {}, 0, 20, Day, Day, Day}}};
             if (numero)
                 n = DeliveryNotes::load(db(), numero);
             return [n](const Db& d, int qtd) mutable {
                 n.lines[0].qtd = qtd;
                 DeliveryNotes::save(d, n);
             };
         },
         "SELECT qtd FROM guiasext WHERE numero = 1", 1,
         "A guia 1 foi alterada noutro posto depois de ter sido aberta: abra-a de novo. Não foi gravada."},
        {"return note",
         [&](int numero) -> Saver {
             ReturnNote n{noteHeader, {ReturnLine{1, 1, QStringLiteral("Artigo"), {}, 50, 0}}};
             if (numero)
                 n = ReturnNotes::load(db(), numero);
             return [n](const Db& d, int qtd) mutable {
                 n.lines[0].devolver = qtd;
                 ReturnNotes::save(d, n);
             };
         },
         "SELECT devolver FROM guiasdevext WHERE numero = 1", -1,
         "A devolução 1 foi alterada noutro posto depois de ter sido aberta: abra-a de novo. Não foi gravada."},
    };
    const auto stock = [] {
        return Money::fromSql(db().scalar(QStringLiteral("SELECT existencia FROM existencias WHERE codigo = 1")));
    };
    const auto stored = [](const Case& c) { return Money::fromSql(db().scalar(QString::fromLatin1(c.lineQuantity))); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        c.open(0)(db(), 10);
        Saver first = c.open(1);
        Saver second = c.open(1);

        // The second save waits for the first's lock; the first commits.
        db().begin();
        first(db(), 12);
        std::atomic<int> pid{0};
        std::atomic<bool> ok{false};
        QString error;
        std::thread other = worker(QStringLiteral("other"), pid, ok, error, [&](const Db& d) { second(d, 15); });
        while (pid == 0)
            std::this_thread::yield();
        const bool waited = waitsForLock(pid);
        db().commit();
        other.join();
        EXPECT_TRUE(waited);
        EXPECT_FALSE(ok);
        EXPECT_EQ(error, QString::fromUtf8(c.changed));
        EXPECT_EQ(stored(c), Money::fromUnits(12));
        EXPECT_EQ(stock(), Money::fromUnits(100 + 12 * c.stockPerUnit));

        // Tried again later from the same screen: the same answer, nothing written.
        try {
            second(db(), 15);
            ADD_FAILURE() << "saved over the other workstation's change";
        } catch (const DbError& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.changed));
        }
        EXPECT_EQ(stored(c), Money::fromUnits(12));
        EXPECT_EQ(stock(), Money::fromUnits(100 + 12 * c.stockPerUnit));

        // Opened again, it saves.
        c.open(1)(db(), 15);
        EXPECT_EQ(stored(c), Money::fromUnits(15));
        EXPECT_EQ(stock(), Money::fromUnits(100 + 15 * c.stockPerUnit));
    }
}

} // namespace
