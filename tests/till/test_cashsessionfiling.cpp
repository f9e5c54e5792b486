#include "tests/till/test_recordingfixture.h"
#include "till/cashclosing.h"
#include "till/cashsession.h"
#include "till/recording.h"
#include "till/settlement.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

using namespace recfx;

namespace {

// Till 1's session 100 of 14/05 and what is filed under it: sales, receipts, cash movements, the opening float.
class SessionFiling : public RecordingDbTest
{
protected:
    void SetUp() override
    {
        RecordingDbTest::SetUp();
        if (IsSkipped())
            return;
        clearTables({"saidascaixa", "entradascaixa", "FAorigTemp", "FAdestTemp"});
        addCustomer(20, "Maria", "30");
        settings().StationNumber = 1;
    }
    void TearDown() override
    {
        settings().UseCashSessions = false;
        RecordingDbTest::TearDown();
    }

    static void addDoc(const char* doc, int numero, const char* total, int pagamento, int tipo = 0, int pago = 1)
    {
        db().exec(QStringLiteral("INSERT INTO documentos (data, numero, doc, cliente, total, liquido, anulado, pago, "
                                 "tipo, pagamento, deve, idcx) VALUES (?, ?, ?, 20, ?, ?, 0, ?, ?, ?, ?, 100)"),
                  {Day, numero, QString::fromLatin1(doc), m(total).toVariant(), m(total).toVariant(), pago, tipo,
                   pagamento, tipo == 1 ? m(total).toVariant() : Money().toVariant()});
    }

    // The stored closing against one computed again from the documents as they stand.
    static void expectStoredAsComputed()
    {
        const CashClosing closing(db(), 100, Day, CashDesk::Till);
        const std::optional<CashSessionRow> stored = closing.row();
        ASSERT_TRUE(stored);
        const CashClosingTotals again = closing.compute();
        EXPECT_EQ(stored->VD, again.VD);
        EXPECT_EQ(stored->TK, again.TK);
        EXPECT_EQ(stored->saldofinal, again.saldofinal());
        EXPECT_EQ(stored->movimento, again.movimento());
        EXPECT_EQ(stored->num, again.num());
        EXPECT_EQ(stored->saidascx, again.SC);
    }
};

// A sale, a receipt, a cash movement and a new opening float go under the session only while it takes them,
// checked in the transaction that writes them: with "Utilizar sessoes" an open one, without it the till's
// session of the day open or closed (a closing again counts what came after). Refused, nothing is written.
TEST_F(SessionFiling, EveryWriterFilesOnlyUnderASessionThatTakesIt)
{
    TAVIX_REQUIRE_DB();
    struct Writer
    {
        const char* name;
        std::function<void(bool sessions)> write;
        std::function<bool()> written;
    };
    const Writer writers[] = {
        {"sale",
         [](bool sessions) {
             addLine({11, "Vinho", "1", "12.34", "12.34"});
             SaleInput in = input("VD", 1);
             in.UseCashSessions = sessions;
             SaleRecorder(db()).record(in);
         },
         [] { return !document("VD", 1).isEmpty(); }},
        {"receipt of invoices",
         [](bool sessions) {
             addDoc("FA", 1, "30", 5, 1, 0);
             InvoiceSelection chosen(db(), Session);
             chosen.load(20);
             chosen.addAll();
             SettlementInput in;
             in.SessionId = Session;
             in.WorkDate = Day;
             in.CashSessionId = 100;
             in.UseCashSessions = sessions;
             in.DocCustomerCode = 20;
             in.SplitCash = m("30");
             RecordSettlement(db(), in);
         },
         [] { return !document("RC", 1).isEmpty(); }},
        {"cash taken out",
         [](bool sessions) {
             settings().UseCashSessions = sessions;
             RecordCashMovement(db(), CashMovement{false, m("5"), QStringLiteral("troco")}, 100, Now);
         },
         [] { return count("saidascaixa") == 1; }},
        {"opening float changed",
         [](bool sessions) {
             settings().UseCashSessions = sessions;
             ReopenCashSession(db(), 100, m("50"), Now);
         },
         [] {
             return Money::fromSql(db().scalar(QStringLiteral("SELECT saldoinicial FROM caixa WHERE idcx = 100"))) ==
                    m("50");
         }},
    };
    struct State
    {
        const char* name;
        bool sessions;
        const char* session; // what becomes of session 100 before the write
        bool takes;
    };
    const State states[] = {
        {"open", true, "", true},
        {"closed, with sessions", true, "UPDATE caixa SET status = 0", false},
        {"closed, without sessions", false, "UPDATE caixa SET status = 0", true},
        {"gone", false, "DELETE FROM caixa", false},
    };
    for (const State& st : states) {
        for (const Writer& w : writers) {
            SCOPED_TRACE(std::string(st.name) + ", " + w.name);
            clearTables({"consumo", "documentos", "vendas", "docpag", "compensacoes", "saidascaixa", "caixa"});
            db().exec(QStringLiteral("UPDATE numdoc SET vd = 0, rc = 0"));
            db().exec(QStringLiteral("INSERT INTO caixa (data, idcx, caixa, empid, status, saldoinicial) "
                                     "VALUES (?, 100, 1, 3, 1, 0)"),
                      {Day});
            if (*st.session)
                db().exec(QString::fromLatin1(st.session));
            QString refusal;
            try {
                w.write(st.sessions);
            } catch (const DbError& e) {
                refusal = e.message();
            }
            EXPECT_EQ(w.written(), st.takes);
            EXPECT_EQ(refusal.toStdString(), st.takes ? "" : "Falta abrir a sessão!");
            if (!st.takes && std::string(w.name) == "sale") {
                EXPECT_EQ(count("consumo"), 1); // the sale stays on its screen
            }
        }
    }
}

// Something committed at another workstation while the closing adds up: a sale of the till's session waits for
// the closing and then finds the session closed; a cancel is seen by every figure or by none. Either way the
// stored closing is the one computed again.
TEST_F(SessionFiling, AClosingCountsExactlyWhatItFiles)
{
    TAVIX_REQUIRE_DB();
    settings().UseCashSessions = true;
    struct Case
    {
        const char* name;
        std::function<void(const Db& other)> meanwhile;
        bool refused; // the sale meanwhile is refused
    };
    const Case cases[] = {
        {"a sale at another workstation of the till",
         [](const Db& other) {
             addLine({11, "Vinho", "1", "12.34", "12.34"}, Session + 1, other);
             SaleInput in = input("VD", 1);
             in.SessionId = Session + 1;
             in.UseCashSessions = true;
             SaleRecorder(other).record(in);
         },
         true},
        {"a cancel in the back office",
         [](const Db& other) {
             other.exec(QStringLiteral("UPDATE documentos SET anulado = 1 WHERE doc = 'VD' AND numero = 7"));
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearTables({"consumo", "documentos", "vendas", "caixa"});
        db().exec(QStringLiteral("UPDATE numdoc SET vd = 0"));
        db().exec(QStringLiteral("INSERT INTO caixa (data, idcx, caixa, empid, status, saldoinicial) "
                                 "VALUES (?, 100, 1, 3, 1, 0)"),
                  {Day});
        addDoc("VD", 7, "5", 1);

        std::atomic<bool> done{false};
        std::atomic<int> pid{0};
        QString refusal;
        std::thread office;
        int ticks = 0;
        const auto step = [&] {
            if (++ticks != 2)
                return;
            office = std::thread([&] {
                const QString name = QStringLiteral("office");
                {
                    const Db other = TestDb::open(databaseName(), name);
                    pid = other.scalar(QStringLiteral("SELECT pg_backend_pid()")).toInt();
                    try {
                        c.meanwhile(other);
                    } catch (const DbError& e) {
                        refusal = e.message();
                    }
                }
                Db::remove(name);
                done = true;
            });
            // Until it is done, or waits for the closing.
            for (int i = 0; i < 1500 && !done; ++i) { // 30 s at least
                if (pid != 0) {
                    db().exec(QStringLiteral("SELECT pg_stat_clear_snapshot()"));
                    if (db().scalar(QStringLiteral("SELECT 1 FROM pg_stat_activity WHERE pid = ? AND "
                                                   "wait_event_type = 'Lock'"),
                                    {int(pid)})
                            .isValid())
                        break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        };
        EXPECT_EQ(CashClosing(db(), 100, Day, CashDesk::Till)
                      .close(QStringLiteral("Rui"), Now, CashClosing::WhenClosed::Refuse, step),
                  CashClosing::Result::Closed);
        office.join();
        expectStoredAsComputed();
        EXPECT_EQ(refusal.toStdString(), c.refused ? "Falta abrir a sessão!" : "");
        if (c.refused) {
            EXPECT_EQ(count("consumo"), 1);
        }
    }
}

} // namespace
