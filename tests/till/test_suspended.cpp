/*
 * Tests that parking a sale ("Suspender") and taking it back ("Recuperar") moves its lines between
 * the session's consumo rows and the suspenso/suspext tables without losing, doubling or altering
 * them, also when several tills recover at once, when an action is refused and when the link
 * drops. It also tests that SaleTotal and TillTotalChange rewrite line values for a percentage or
 * a new total. Each test keys lines with addLine for the fixture's Session. It then checks the
 * database rows and what the TillHost subclass was told or asked.
 */
#include "tests/till/test_recordingfixture.h"
#include "till/saletotal.h"
#include "till/suspended.h"
#include "till/tillengine.h"
#include "till/tillhost.h"

#include <atomic>
#include <functional>
#include <latch>
#include <thread>
#include <utility>

using namespace recfx;

namespace {

// Empties both parking tables before each test, so list and count see only what that test parks.
class Parking : public RecordingDbTest
{
protected:
    void SetUp() override
    {
        RecordingDbTest::SetUp();
        // A skipped test has no database, so the DELETEs below must not run.
        if (IsSkipped())
            return;
        db().exec(QStringLiteral("DELETE FROM suspenso"));
        db().exec(QStringLiteral("DELETE FROM suspext"));
    }

    // Returns the session's lines in insertion order, with every column a parked and recovered
    // sale must keep unchanged.
    static QList<QSqlRecord> lines(int session = Session)
    {
        return db().rows(
            QStringLiteral("SELECT codigo, descricao, qtd, valor, preco, desconto, dcomercial, comentario, "
                           "empid FROM consumo WHERE sessao = ? ORDER BY id"),
            {session});
    }
};

TEST_F(Parking, ASaleComesBackAsItWasParked)
{
    TAVIX_REQUIRE_DB();
    addLine({11, "Vinho", "3", "4", "10.08", 23, "12.5", "4"});
    addLine({12, "Queijo", "0.375", "12", "4.5", 6, "0", "0", 0, 0, 0, 0, 0, 2, "fatiado"});
    addLine({13, "Pão", "1", "1.2", "1.2", 6});
    const QList<QSqlRecord> before = lines();

    SuspendedSales parked(db());
    // The three line values add up to 10.08 + 4.5 + 1.2 = 15.78, which is the parked sale's valor.
    // Its discount is 4, and list(3) finds the sale under the same 3.
    const int id = *parked.park(Session, 3, m("15.78"), m("4"), lineIds());
    // Parking removes the lines from consumo and writes one suspext row for each of the three
    // lines.
    EXPECT_TRUE(lines().isEmpty());
    EXPECT_EQ(count("suspext"), 3);
    const auto mine = parked.list(3);
    ASSERT_EQ(mine.size(), 1);
    EXPECT_EQ(mine[0].valor, m("15.78"));
    EXPECT_EQ(mine[0].dcomercial, m("4"));
    EXPECT_EQ(mine[0].datahora, Now);
    EXPECT_TRUE(parked.list(4).isEmpty()); // another operator's list

    // Another till takes it back.
    const auto back = parked.recover(id, Session + 1);
    // The sale is recovered into Session + 1, and the loop compares every column as a string,
    // including the comment "fatiado". A line that came back in a different order or with a
    // changed field would fail here.
    ASSERT_TRUE(back);
    EXPECT_EQ(back->discount, m("4"));
    const QList<QSqlRecord> after = lines(Session + 1);
    ASSERT_EQ(after.size(), before.size());
    for (int i = 0; i < after.size(); ++i)
        for (int c = 0; c < before[i].count(); ++c)
            EXPECT_EQ(after[i].value(c).toString(), before[i].value(c).toString())
                << "line " << i << " " << before[i].fieldName(c).toStdString();
    EXPECT_EQ(count("suspenso"), 0);
    EXPECT_EQ(count("suspext"), 0);
    // Recovery deleted both parked tables' rows, so the same id yields nothing the second time.
    EXPECT_FALSE(parked.recover(id, Session)); // gone
}

// Two tills of the same operator take the same parked sale at once: one gets its lines, the other nothing.
TEST_F(Parking, TwoRecoveriesAtOnceRestoreTheSaleOnce)
{
    TAVIX_REQUIRE_DB();
    addLine({11, "Vinho", "1", "10", "10"});
    addLine({12, "Queijo", "1", "5", "5"});
    const int id = *SuspendedSales(db()).park(Session, 3, m("15"), Money(), lineIds());
    constexpr int Workers = 3;
    // Each worker opens its own connection first and then waits here, so all three call recover at
    // the same moment.
    std::latch start(Workers);
    std::atomic<int> restored{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < Workers; ++w) {
        workers.emplace_back([&, w] {
            const QString name = QStringLiteral("rec%1").arg(w);
            {
                // The inner block ends this Db handle before Db::remove drops the named
                // connection.
                const Db till = TestDb::open(databaseName(), name);
                start.arrive_and_wait();
                // Sessions 80, 81 and 82 are distinct. Exactly one recover may succeed, and
                // consumo must then hold the sale's two lines once.
                if (SuspendedSales(till).recover(id, 80 + w))
                    ++restored;
            }
            Db::remove(name);
        });
    }
    for (std::thread& t : workers)
        t.join();
    EXPECT_EQ(restored, 1);
    EXPECT_EQ(count("consumo"), 2);
}

// "Suspender" with nothing keyed and "Recuperar" over a sale being keyed leave everything as it was, and say why.
TEST_F(Parking, RefusalsSayWhy)
{
    TAVIX_REQUIRE_DB();
    // Counts every dialog the till opens, whether the parked-sale picker or a confirmation, and
    // records each notice as "title|text". A refusal must open none.
    struct Screen : TillHost
    {
        int asked = 0;
        QStringList told;
        std::optional<RecoveredSale> recoverParkedSale() override
        {
            ++asked;
            return std::nullopt;
        }
        bool confirm(const QString&) override
        {
            ++asked;
            return true;
        }
        void tell(const Notice& notice) override { told << notice.title + u'|' + notice.text; }
    };
    // A sale is parked up front so that each case can check it is left exactly as it was.
    const int parked = [] {
        addLine({11, "Vinho", "1", "10", "10"});
        return *SuspendedSales(db()).park(Session, 3, m("10"), Money(), lineIds());
    }();
    const struct
    {
        const char* lines;
        std::function<void(TillSuspension&)> press;
        const char* told;
    } cases[] = {
        {"", [](TillSuspension& s) { s.suspendSale(); }, "Aviso|Não há nenhuma venda em curso para suspender."},
        {"Queijo", [](TillSuspension& s) { s.recallSuspendedSale(); },
         "Aviso|Já há uma venda em curso: termine-a ou suspenda-a antes de recuperar uma venda suspensa."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.told);
        // Each case starts from an empty consumo. The "Queijo" case keys one line, so a recall
        // finds a sale in progress.
        db().exec(QStringLiteral("DELETE FROM consumo"));
        if (*c.lines)
            addLine({12, c.lines, "1", "5", "5"});
        Screen screen;
        TillEngine till(&screen, db());
        till.setDisplayWriter([](int, const QString&) {});
        // Loads the session's lines into the engine, so it sees the keyed line or none.
        till.reopenLines();
        TillSuspension suspension(till, screen, db());
        suspension.setDisplayWriter([](int, const QString&) {});
        c.press(suspension);
        EXPECT_EQ(screen.told.join(u'\n').toStdString(), c.told);
        EXPECT_EQ(screen.asked, 0);
        // After a refusal, consumo holds only what was keyed, and the earlier parked sale is still
        // the only one listed under 3.
        EXPECT_EQ(lines().size(), *c.lines ? 1 : 0);
        EXPECT_EQ(SuspendedSales(db()).list(3).size(), 1);
        EXPECT_EQ(SuspendedSales(db()).list(3).value(0).id, parked);
    }
}

// The link drops right after a sale is parked, before the till has cleared its screen: the sale is parked once,
// and a second "Suspender" finds nothing left to park.
TEST_F(Parking, ASaleIsParkedOnceWhateverTheLinkDoesAfterItsCommit)
{
    TAVIX_REQUIRE_DB();
    struct Screen : TillHost
    {
        QStringList told;
        bool confirm(const QString&) override { return true; }
        void tell(const Notice& notice) override { told << notice.text; }
    } screen;
    addLine({11, "Vinho", "1", "10", "10"});
    addLine({12, "Queijo", "1", "5", "5"});
    TillEngine till(&screen, db());
    till.setDisplayWriter([](int, const QString&) {});
    till.reopenLines();
    till.RecalcTotals();
    TillSuspension suspension(till, screen, db());
    // The link drops when the till shows "Venda suspensa...". The second press must then find the
    // screen cleared, and the parked sale must hold 10 + 5 = 15 in two lines.
    suspension.setDisplayWriter([](int, const QString& text) {
        if (text == QStringLiteral("Venda suspensa..."))
            dropLink();
    });
    suspension.suspendSale();
    db().scalar(QStringLiteral("SELECT 1")); // the link comes back
    suspension.suspendSale();
    EXPECT_EQ(count("suspenso"), 1);
    EXPECT_EQ(count("suspext"), 2);
    EXPECT_EQ(SuspendedSales(db()).list(3).value(0).valor, m("15"));
    EXPECT_FALSE(till.hasLines());
    EXPECT_EQ(screen.told.join(u'\n').toStdString(), "Não há nenhuma venda em curso para suspender.");
}

// A recovery went in but the till never read its lines back (the link dropped): a second "Recuperar" does not add
// another parked sale to them, and the screen shows what the session holds.
TEST_F(Parking, ARecoveryTheTillNeverReadBackIsNotJoinedByAnother)
{
    TAVIX_REQUIRE_DB();
    addLine({11, "Vinho", "1", "10", "10"});
    addLine({12, "Queijo", "1", "5", "5"});
    const int first = *SuspendedSales(db()).park(Session, 3, m("15"), Money(), lineIds());
    addLine({13, "Pão", "1", "2", "2"});
    const int second = *SuspendedSales(db()).park(Session, 3, m("2"), Money(), lineIds());
    struct Screen : TillHost
    {
        QList<int> picks;
        QStringList told;
        bool lost = true;
        // Tvdsusp: the pick recovered; a refusal is shown in the dialog, which the operator then leaves.
        std::optional<RecoveredSale> recoverParkedSale() override
        {
            try {
                const std::optional<RecoveredSale> d = SuspendedSales(db()).recover(picks.takeFirst(), Session);
                // std::exchange returns true only on the first call and clears the flag, so the
                // link is lost exactly once.
                if (std::exchange(lost, false))
                    throw DbError(DbError::Kind::ConnectionLost,
                                  QStringLiteral("Perdeu-se a ligação ao servidor de base de dados."), QString());
                return d;
            } catch (const SaleInProgress& e) {
                told << e.message();
                return std::nullopt;
            }
        }
        void tell(const Notice& notice) override { told << notice.text; }
    } screen;
    screen.picks = {first, second};
    TillEngine till(&screen, db());
    till.setDisplayWriter([](int, const QString&) {});
    TillSuspension suspension(till, screen, db());
    suspension.setDisplayWriter([](int, const QString&) {});
    suspension.recallSuspendedSale();
    EXPECT_FALSE(till.hasLines());
    suspension.recallSuspendedSale();
    EXPECT_EQ(screen.told.value(1).toStdString(),
              "Já há uma venda em curso: termine-a ou suspenda-a antes de recuperar uma venda suspensa.");
    // The session holds the first sale's two lines, 10 + 5 = 15, the till shows them, and the
    // second parked sale is still waiting.
    EXPECT_EQ(lines().size(), 2);
    EXPECT_EQ(till.lines().size(), 2);
    EXPECT_EQ(sale().TillTotal, m("15"));
    ASSERT_EQ(SuspendedSales(db()).list(3).size(), 1);
    EXPECT_EQ(SuspendedSales(db()).list(3).value(0).id, second);
}

class SaleTotalChange : public RecordingDbTest
{
protected:
    // The column name is pasted into the SQL text, so only literal column names are passed in.
    static QList<Money> values(const char* column = "valor")
    {
        QList<Money> out;
        QSqlQuery q = db().query(QStringLiteral("SELECT ") + QLatin1String(column) +
                                     QStringLiteral(" FROM consumo WHERE sessao = ? ORDER BY id"),
                                 {Session});
        while (q.next())
            out << Money::fromSql(q.value(0));
        return out;
    }
};

TEST_F(SaleTotalChange, PercentAndNewTotalRewriteTheLines)
{
    TAVIX_REQUIRE_DB();
    addLine({11, "Vinho", "1", "6", "6"});
    addLine({12, "Queijo", "2", "2", "4"});
    // 10 % off lines of 6 and 4 gives 5.4 and 3.6, and each line records dcomercial 10.
    SaleTotal::ApplyPercent(db(), Session, lineIds(), m("10"));
    EXPECT_EQ(values(), (QList<Money>{m("5.4"), m("3.6")}));
    EXPECT_EQ(values("dcomercial"), (QList<Money>{m("10"), m("10")}));

    // Restores the undiscounted values with dcomercial 10, so the new total below is applied to a
    // sale of 10.
    db().exec(QStringLiteral("UPDATE consumo SET valor = preco * qtd, preco2 = preco * qtd, dcomercial = 10"));
    // A new total of 8 on 10 scales each line by 0.8: 6 becomes 4.8 and 4 becomes 3.2. The unit
    // price of the quantity-2 line is 3.2 / 2 = 1.6, and the percentage discount is cleared.
    ASSERT_TRUE(SaleTotal::ApplyNewTotal(db(), Session, lineIds(), m("10"), m("8")));
    EXPECT_EQ(values(), (QList<Money>{m("4.8"), m("3.2")}));
    EXPECT_EQ(values("preco2"), (QList<Money>{m("4.8"), m("3.2")}));
    EXPECT_EQ(values("preco"), (QList<Money>{m("4.8"), m("1.6")}));
    EXPECT_EQ(values("dcomercial"), (QList<Money>{Money(), Money()}));
}

// A sale adding up to 0 has nothing to share a new total by, and a line of quantity 0 keeps its price.
TEST_F(SaleTotalChange, NoDivisionByZero)
{
    TAVIX_REQUIRE_DB();
    addLine({11, "Oferta", "1", "0", "0"});
    // The sale's total is 0, so there is no ratio to apply: the call returns false and the line
    // stays at 0.
    EXPECT_FALSE(SaleTotal::ApplyNewTotal(db(), Session, lineIds(), Money(), m("5")));
    EXPECT_EQ(values(), QList<Money>{Money()});

    addLine({12, "Vinho", "0", "6", "0"});
    addLine({13, "Pão", "1", "2", "2"});
    db().exec(QStringLiteral("UPDATE consumo SET preco2 = valor"));
    // A total of 2 becomes 1, a factor of 0.5. Pão goes from 2 to 1 with unit price 1. The
    // quantity-0 Vinho keeps unit price 6, and the 0 line stays 0.
    ASSERT_TRUE(SaleTotal::ApplyNewTotal(db(), Session, lineIds(), m("2"), m("1")));
    EXPECT_EQ(values(), (QList<Money>{Money(), Money(), m("1")}));
    EXPECT_EQ(values("preco"), (QList<Money>{Money(), m("6"), m("1")}));
}

// "TOTAL" takes the new total the screen answers: nothing changes on a cancel, a percentage spreads over the
// lines and becomes the sale's commercial discount.
TEST_F(SaleTotalChange, TheScreenAnswersTheNewTotal)
{
    TAVIX_REQUIRE_DB();
    struct Screen : TillHost
    {
        std::optional<TotalChange> answer;
        QString caption;
        std::optional<TotalChange> askTotalChange() override { return answer; }
        void showTotalButton(const QString& c) override { caption = c; }
        void tell(const Notice& notice) override { Ui::tell(notice); }
    } screen;
    // op() is shared between tests, so the right is saved here and restored at the end.
    const bool mayChangePrice = op().RightChangePrice;
    op().RightChangePrice = true;
    addLine({11, "Vinho", "1", "6", "6"});
    addLine({12, "Queijo", "2", "2", "4"});
    TillEngine till(&screen, db());
    till.setDisplayWriter([](int, const QString&) {});
    till.reopenLines();
    TillTotalChange change(till, screen, db());
    change.setDisplayWriter([](int, const QString&) {});

    // The unset answer acts as a cancel, so the lines keep 6 and 4.
    change.changeTotal();
    EXPECT_EQ(values(), (QList<Money>{m("6"), m("4")}));
    // The answer {true, 10} is applied as 10 %: the lines become 5.4 and 3.6, the sale's
    // CommercialDiscount is 10 and the button reads "10 %".
    screen.answer = TotalChange{true, m("10")};
    change.changeTotal();
    EXPECT_EQ(values(), (QList<Money>{m("5.4"), m("3.6")}));
    EXPECT_EQ(sale().CommercialDiscount, m("10"));
    EXPECT_EQ(screen.caption, "10 %");
    op().RightChangePrice = mayChangePrice;
}

} // namespace
