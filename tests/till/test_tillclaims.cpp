#include "app/dm.h"
#include "tests/support/linkrelay.h"
#include "tests/support/pooler.h"
#include "tests/till/test_paymentsfixture.h"
#include "tests/till/tillfixture.h"
#include "till/payment.h"
#include "till/saletotal.h"
#include "till/suspended.h"
#include "till/tillengine.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <functional>
#include <memory>

using namespace recfx;

namespace {

using PD = tillfx::ScriptedPayments::Dialog;

// The till's link passes a relay, as a network stands between a till and its server: a commit's answer can be lost on
// its way back, and the link can stay down.
class OwedNotes : public PaymentsDbTest
{
protected:
    void SetUp() override
    {
        PaymentsDbTest::SetUp();
        if (IsSkipped())
            return;
        clearTables({"ncemitida"});
        m_relay = std::make_unique<LinkRelay>();
        const ConnectionParams p = m_relay->params(databaseName());
        m_socket = QStringLiteral("%1/.s.PGSQL.%2").arg(p.host).arg(p.port);
        m_link = Db::open(p, QStringLiteral("caixa"));
        payments.reset();
        till = std::make_unique<TillEngine>(engine.get(), m_link);
        till->setDisplayWriter([](int, const QString&) {});
        till->CheckCashSession();
        payments = std::make_unique<TillPayments>(*till, host, m_link);
        payments->setDisplayWriter([](int, const QString&) {});
    }
    void TearDown() override
    {
        payments.reset();
        till.reset();
        m_link = Db();
        Db::remove(QStringLiteral("caixa"));
        m_relay.reset();
        PaymentsDbTest::TearDown();
    }

    // The server refuses (`refuse`) or commits and loses the answer of (`lose`) the next document of the kind.
    static void atDocument(const char* what, const char* doc)
    {
        const QString raise = QString::fromLatin1(what) == QLatin1String("refuse")
                                  ? QStringLiteral("RAISE EXCEPTION USING ERRCODE = '53100', MESSAGE = 'sem espaço'")
                                  : QStringLiteral("RAISE NOTICE '%1'").arg(QLatin1String(LinkRelay::CutNotice));
        db().exec(QStringLiteral("CREATE OR REPLACE FUNCTION falha() RETURNS trigger AS $$ BEGIN %1; RETURN NEW; END "
                                 "$$ LANGUAGE plpgsql")
                      .arg(raise));
        db().exec(QStringLiteral("CREATE OR REPLACE TRIGGER falha AFTER INSERT ON documentos FOR EACH ROW WHEN "
                                 "(NEW.doc = '%1') EXECUTE FUNCTION falha()")
                      .arg(QLatin1String(doc)));
    }
    static void healed() { db().exec(QStringLiteral("DROP TRIGGER IF EXISTS falha ON documentos")); }

    // The till of session 5 (`till`, `payments`) on a link of `p`: a run that is live, at `station` (none: a run of
    // the last release, which named none), on the computer "caixa-a". Later runs registered get higher numbers.
    void liveHolder(const ConnectionParams& p, std::optional<int> station)
    {
        payments.reset();
        till.reset();
        m_link = Db();
        Db::remove(QStringLiteral("caixa"));
        m_link = Db::open(p, QStringLiteral("caixa"));
        db().exec(QStringLiteral("DELETE FROM sessoes WHERE sessao = ?"), {Session});
        db().exec(QStringLiteral("INSERT INTO sessoes (sessao, entrada, caixa, maquina) VALUES (?, now() AT TIME ZONE "
                                 "'UTC', ?, 'caixa-a')"),
                  {Session, station ? QVariant(*station) : QVariant(QMetaType::fromType<int>())});
        db().exec(QStringLiteral("SELECT setval(pg_get_serial_sequence('sessoes', 'sessao'), GREATEST(?, (SELECT "
                                 "MAX(sessao) FROM sessoes)))"),
                  {Session});
        m_link.setApplicationName(Tdm::SessionName(Session));
        settings().StationNumber = station.value_or(1);
        run().SessionId = Session;
        run().RunsLiveAtStart.clear();
        till = std::make_unique<TillEngine>(engine.get(), m_link);
        till->setDisplayWriter([](int, const QString&) {});
        till->CheckCashSession();
        payments = std::make_unique<TillPayments>(*till, host, m_link);
        payments->setDisplayWriter([](int, const QString&) {});
    }
    // The holder's program is killed: its link closes, and the server, or the pooler, lets its session go.
    void killHolder()
    {
        payments.reset();
        till.reset();
        m_link = Db();
        Db::remove(QStringLiteral("caixa"));
        ASSERT_TRUE(over(Session));
    }
    // Waits, a while at most, until no link carries the run's name.
    static bool over(int session)
    {
        QElapsedTimer waited;
        waited.start();
        const QString live = QStringLiteral("SELECT ") + Tdm::LiveRunCondition(QStringLiteral("?::int"));
        while (db().scalar(live, {session}).toBool()) {
            if (waited.elapsed() > 30000)
                return false;
            QThread::msleep(10);
        }
        return true;
    }

    // Another run of the program, started as the program starts: a link of its own, its session registered with the
    // computer it names, its sales screen opened at `station`.
    struct Run
    {
        QString connection;
        Db link;
        Tdm tdm;
        int session = 0;
        QList<LiveRun> liveAtStart;
        int station = 0;
        tillfx::ScriptedPayments dialogs;
        std::unique_ptr<TillEngine> till;
        std::unique_ptr<TillPayments> payments;
    };
    std::unique_ptr<Run> startRun(int station)
    {
        auto r = std::make_unique<Run>();
        r->connection = QStringLiteral("run%1").arg(++m_runs);
        r->link = TestDb::open(databaseName(), r->connection);
        r->tdm.cn = r->link;
        r->station = station;
        r->session = r->tdm.RegisterSession(0, QString(), station, QStringLiteral("caixa-%1").arg(m_runs));
        r->liveAtStart = run().RunsLiveAtStart;
        r->till = std::make_unique<TillEngine>(engine.get(), r->link);
        r->till->setDisplayWriter([](int, const QString&) {});
        r->payments = std::make_unique<TillPayments>(*r->till, r->dialogs, r->link);
        r->payments->setDisplayWriter([](int, const QString&) {});
        use(*r);
        r->till->CheckCashSession();
        r->till->openSale();
        return r;
    }
    static void use(const Run& r)
    {
        run().SessionId = r.session;
        run().RunsLiveAtStart = r.liveAtStart;
        settings().StationNumber = r.station;
        sale() = TillSale();
    }
    static void endRun(std::unique_ptr<Run>& r)
    {
        if (!r)
            return;
        const QString connection = r->connection;
        r.reset();
        Db::remove(connection);
    }
    // Its operator keys bread and empties the sale ("Limpar todo o consumo"), which brings a note owed onto its
    // screen.
    void emptiesItsSale(Run& r)
    {
        use(r);
        r.till->CheckCashSession();
        addLine({12, "Pão", "2", "1", "2"}, r.session, r.link);
        r.till->reopenLines();
        engine->accept(tillfx::ScriptedHost::Dialog::Confirm);
        r.till->emptySale();
    }
    // The open cash sessions of the other stations the tests start.
    static void openStations(std::initializer_list<int> stations)
    {
        for (const int st : stations)
            db().exec(
                QStringLiteral("INSERT INTO caixa (data, idcx, caixa, empid, status, saldoinicial) VALUES (?, ?, ?, "
                               "3, 1, 0)"),
                {Day, 200 + st, st});
    }

    int m_runs = 0;
    // No new link reaches the server while it is down; the link already open stays.
    void linkDown(bool down) const
    {
        const QString off = m_socket + QStringLiteral(".off");
        ASSERT_TRUE(down ? QFile::rename(m_socket, off) : QFile::rename(off, m_socket));
    }

    std::unique_ptr<LinkRelay> m_relay;
    QString m_socket;
    Db m_link;
};

// A ticket of 50,00 paid with a credit note of 60,00, its excess asked for, or paid in cash with the discount for the
// next purchase at 10 %: the sale is recorded and what it owes its customer is lost nowhere. The sale's commit loses
// its answer: the operator hears that nobody knows, and what the sale owes if it went in. Or the server refuses the
// note after the sale and the till is closed with its line on the screen. Either way the note comes onto the screen
// from where the sale keeps it, is issued to Maria, and is issued once.
TEST_F(OwedNotes, WhatASaleOwesItsCustomerIsLostNowhere)
{
    // Each pays; a note that follows its recorded sale is asked for Maria, and the excess at the value proposed.
    const auto excess = [this](int note, bool followed) {
        host.onCreditNotes([note](Money) {
            listCreditNote(note, "60");
            return std::optional(CreditNotesPayment{m("60"), m("10"), true});
        });
        if (followed) {
            host.onCustomer(PD::CustomerList, pick(20));
            host.onCreditNote(PD::CreditNoteValue, [](Money proposed) { return CreditNoteAmount{proposed, 23}; });
        }
        payments->payWithCreditNotes();
    };
    const auto voucher = [this](int, bool followed) {
        settings().CreditNoteMode = 1;
        settings().CreditNoteDiscount = m("10");
        settings().CreditNoteVat = 23;
        host.accept(PD::CashConfirm);
        if (followed)
            host.onCustomer(PD::CustomerList, pick(20));
        payments->payCash();
    };
    const struct
    {
        const char* name;
        std::function<void(int, bool)> pay; // with the number of the note handed over
        const char* fault;                  // "lose" the sale's answer, or "refuse" its note
        const char* owed;
        const char* told; // the first words, then the note named
        const char* named;
    } cases[] = {
        {"the excess, the sale's answer lost", excess, "lose", "10", "Não se sabe se a venda foi registada",
         "nota de crédito de 10,00 € (o excesso"},
        {"the discount, the sale's answer lost", voucher, "lose", "5", "Não se sabe se a venda foi registada",
         "nota de crédito de 5,00 € (o desconto"},
        {"the excess refused, the till closed", excess, "refuse", "10", "A venda foi registada, mas a nota de crédito",
         "nota de crédito de 10,00 € (o excesso"},
        {"the discount refused, the till closed", voucher, "refuse", "5",
         "A venda foi registada, mas a nota de crédito", "nota de crédito de 5,00 € (o desconto"},
    };
    int note = 70;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        settings().CreditNoteMode = 0;
        till->ClearSale();
        addCreditNote(++note, "60");
        const int tk = number("tk") + 1;
        const int nc = number("nc") + 1;
        keyed({11, "Vinho", "4", "12.5", "50"});
        m_ui.clear();
        const bool refused = std::string(c.fault) == "refuse";
        atDocument(c.fault, refused ? "NC" : "TK");
        c.pay(note, refused);
        healed();
        EXPECT_TRUE(host.allAnswered());
        const QString told = m_ui.texts().join(u'\n');
        EXPECT_EQ(m_ui.texts().size(), 1) << told.toStdString();
        EXPECT_TRUE(told.startsWith(QString::fromUtf8(c.told))) << told.toStdString();
        EXPECT_TRUE(told.contains(QString::fromUtf8(c.named))) << told.toStdString();
        EXPECT_FALSE(document("TK", tk).isEmpty());
        EXPECT_EQ(number("nc"), nc - 1);
        if (refused) {
            till->closeSale();
            till->openSale();
        }

        // The note is on the screen, its sale's: "Nota de Crédito" issues it.
        if (till->lines().size() != 1) {
            ADD_FAILURE() << "the screen holds " << till->lines().size() << " lines, not the note owed";
            continue;
        }
        EXPECT_EQ(Money::fromSql(till->lines()[0].value(QStringLiteral("valor"))), m(c.owed));
        EXPECT_EQ(sale().TillTotal, m(c.owed));
        host.onCustomer(PD::CustomerList, pick(20));
        payments->refundWithCreditNote();
        EXPECT_TRUE(host.allAnswered());
        const QSqlRecord issued = document("NC", nc);
        EXPECT_EQ(col(issued, "total"), -m(c.owed));
        EXPECT_EQ(issued.value(QStringLiteral("cliente")).toInt(), 20);
        EXPECT_EQ(
            db().scalar(QStringLiteral("SELECT doc || ' ' || numero FROM ncemitida WHERE nc = ?"), {nc}).toString(),
            QStringLiteral("TK %1").arg(tk));
        // Once: the till started again has nothing more to issue.
        EXPECT_FALSE(till->hasLines());
        till->closeSale();
        till->openSale();
        EXPECT_FALSE(till->hasLines());
        EXPECT_EQ(number("nc"), nc);
    }
}

// The server refuses the sale itself: nothing is recorded, the sale stays on the screen, and the operator hears which
// note it will owe its customer once it is recorded.
TEST_F(OwedNotes, ASaleRefusedNamesTheNoteItWillOwe)
{
    const struct
    {
        const char* name;
        std::function<void()> pay;
        const char* named;
    } cases[] = {
        {"the excess",
         [this] {
             host.onCreditNotes([](Money) {
                 listCreditNote(7, "60");
                 return std::optional(CreditNotesPayment{m("60"), m("10"), true});
             });
             payments->payWithCreditNotes();
         },
         "nota de crédito de 10,00 € (o excesso"},
        {"the discount",
         [this] {
             settings().CreditNoteMode = 1;
             settings().CreditNoteDiscount = m("10");
             host.accept(PD::CashConfirm);
             payments->payCash();
         },
         "nota de crédito de 5,00 € (o desconto"},
    };
    addCreditNote(7, "60");
    keyed({11, "Vinho", "4", "12.5", "50"});
    atDocument("refuse", "TK");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_ui.clear();
        c.pay();
        const QString told = m_ui.texts().join(u'\n');
        EXPECT_TRUE(told.startsWith(QStringLiteral("A venda não foi registada e continua no ecrã.\n")))
            << told.toStdString();
        EXPECT_TRUE(told.contains(QString::fromUtf8(c.named))) << told.toStdString();
        EXPECT_EQ(till->lines().size(), 1);
        EXPECT_EQ(sale().TillTotal, m("50"));
    }
    healed();
    EXPECT_EQ(number("tk"), 0);
}

// Maria's excess of 10,00 waits on till 1's screen after the server refused its note. "Limpar" takes the goods keyed
// below it and leaves the note, which the sale still owes. A second till of the shop shows it too (a copy of the
// line): till 1 issues it, and the second till's note is refused, for it was issued, and that copy goes. A note
// owed by a sale cancelled since goes when the sale is emptied.
TEST_F(OwedNotes, ANoteOwedStaysUntilIssuedAndIsIssuedOnce)
{
    payWithANoteOfMore(7, [] { atDocument("refuse", "NC"); });
    healed();
    ASSERT_EQ(till->lines().size(), 1);
    keyed({12, "Pão", "2", "1", "2"});
    engine->accept(tillfx::ScriptedHost::Dialog::Confirm);
    till->emptySale();
    ASSERT_EQ(till->lines().size(), 1);
    EXPECT_EQ(sale().TillTotal, m("10"));
    const int owed = till->currentLineId();

    // The second till, session 6, with the same line.
    db().exec(QStringLiteral("INSERT INTO consumo (sessao, codigo, descricao, qtd, valor, iva, preco, preco2, "
                             "origemdoc, origemnum) SELECT 6, codigo, descricao, qtd, valor, iva, preco, preco2, "
                             "origemdoc, origemnum FROM consumo WHERE id = ?"),
              {owed});
    host.onCustomer(PD::CustomerList, pick(20));
    payments->refundWithCreditNote();
    EXPECT_EQ(number("nc"), 1);
    EXPECT_EQ(col(document("NC", 1), "total"), m("-10"));

    run().SessionId = 6;
    TillEngine other(engine.get(), db());
    other.setDisplayWriter([](int, const QString&) {});
    other.CheckCashSession();
    TillPayments otherPayments(other, host, db());
    otherPayments.setDisplayWriter([](int, const QString&) {});
    other.reopenLines();
    other.RecalcTotals();
    m_ui.clear();
    host.onCustomer(PD::CustomerList, pick(20));
    otherPayments.refundWithCreditNote();
    EXPECT_EQ(number("nc"), 1);
    EXPECT_TRUE(m_ui.texts().join(u'\n').contains(QStringLiteral("já foi emitida: é a nota de crédito 1")))
        << m_ui.texts().join(u'\n').toStdString();
    EXPECT_FALSE(other.hasLines());
    run().SessionId = Session;

    payWithANoteOfMore(8, [] { atDocument("refuse", "NC"); });
    healed();
    ASSERT_EQ(till->lines().size(), 1);
    db().exec(QStringLiteral("UPDATE documentos SET anulado = 1 WHERE doc = 'TK' AND numero = 2"));
    engine->accept(tillfx::ScriptedHost::Dialog::Confirm);
    till->emptySale();
    EXPECT_FALSE(till->hasLines());
}

// What Maria's ticket owes her is given up only where she gives it up: the customer list or the value dialog of the
// note cancelled. A value of 0,00 keyed in the value dialog, or any other than the 10,00 owed, is the operator's slip:
// the till says so, and the note stays owed, on the screen at once and again after the till's next start, until it is
// issued to her, at 10,00.
TEST_F(OwedNotes, OnlyTheCustomerGivesUpWhatTheSaleOwes)
{
    const struct
    {
        const char* name;
        std::function<void()> answer; // the note's dialogs after the sale
        bool owed;
        const char* told = ""; // the slip, as the operator hears it
    } cases[] = {
        {"the value keyed as zero",
         [this] {
             host.onCustomer(PD::CustomerList, pick(20));
             host.onCreditNote(PD::CreditNoteValue, [](Money) { return CreditNoteAmount{Money(), 23}; });
         },
         true, "O valor da nota de crédito deve ser superior a zero!"},
        {"a value other than what the sale owes",
         [this] {
             host.onCustomer(PD::CustomerList, pick(20));
             host.onCreditNote(PD::CreditNoteValue, [](Money) { return CreditNoteAmount{m("20"), 23}; });
         },
         true, "O valor da nota de crédito é o que a venda TK %1 deve ao cliente: 10,00 €."},
        {"the customer list cancelled", [this] { host.cancel(PD::CustomerList); }, false},
        {"the value dialog cancelled",
         [this] {
             host.onCustomer(PD::CustomerList, pick(20));
             host.cancel(PD::CreditNoteValue);
         },
         false},
    };
    int note = 30;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        till->ClearSale();
        const int tk = number("tk") + 1;
        const int nc = number("nc") + 1;
        addCreditNote(++note, "60");
        keyed({11, "Vinho", "4", "12.5", "50"});
        host.onCreditNotes([note](Money) {
            listCreditNote(note, "60");
            return std::optional(CreditNotesPayment{m("60"), m("10"), true});
        });
        c.answer();
        m_ui.clear();
        payments->payWithCreditNotes();
        EXPECT_TRUE(host.allAnswered());
        EXPECT_FALSE(document("TK", tk).isEmpty());
        EXPECT_EQ(number("nc"), nc - 1);
        const QVariant claim =
            db().scalar(QStringLiteral("SELECT nc FROM ncdevida WHERE doc = 'TK' AND numero = ?"), {tk});
        EXPECT_EQ(claim.isNull(), c.owed) << claim.toInt();
        QString told = QString::fromUtf8(c.told);
        if (told.contains(QStringLiteral("%1")))
            told = told.arg(tk);
        EXPECT_EQ(m_ui.texts(), c.owed ? QStringList({told}) : QStringList());
        for (const char* when : {"at once", "at the next start"}) {
            SCOPED_TRACE(when);
            if (std::string(when) != "at once") {
                till->closeSale();
                till->openSale();
            }
            EXPECT_EQ(till->hasLines(), c.owed);
        }
        if (!c.owed)
            continue;
        EXPECT_EQ(sale().TillTotal, m("10"));
        host.onCustomer(PD::CustomerList, pick(20));
        payments->refundWithCreditNote();
        EXPECT_EQ(col(document("NC", nc), "total"), m("-10"));
        EXPECT_EQ(document("NC", nc).value(QStringLiteral("cliente")).toInt(), 20);
        EXPECT_FALSE(till->hasLines());
    }
}

// Whatever path put the owed note's line on a screen at another amount, the note's own transaction issues it at what
// the sale owes, or not at all: more would be credit made from nothing, less a claim given up by the till.
TEST_F(OwedNotes, ANoteOwedIsIssuedAtWhatItsSaleOwesOrNotAtAll)
{
    const int tk = number("tk") + 1;
    const int nc = number("nc") + 1;
    addCreditNote(40, "60");
    keyed({11, "Vinho", "4", "12.5", "50"});
    host.onCreditNotes([](Money) {
        listCreditNote(40, "60");
        return std::optional(CreditNotesPayment{m("60"), m("10"), true});
    });
    host.cancel(PD::CustomerList);
    m_ui.clear();
    payments->payWithCreditNotes();
    // Given up in its dialog, the claim is put back owed, as a stale screen would still hold it.
    db().exec(QStringLiteral("UPDATE ncdevida SET nc = NULL WHERE doc = 'TK' AND numero = ?"), {tk});
    till->closeSale();
    till->openSale();
    ASSERT_TRUE(till->hasLines());
    for (const char* value : {"20", "5"}) {
        SCOPED_TRACE(value);
        db().exec(QStringLiteral("UPDATE consumo SET valor = ?, preco = ?, preco2 = ? WHERE origemdoc = 'TK' AND "
                                 "origemnum = ?"),
                  {QVariant::fromValue(m(value)), QVariant::fromValue(m(value)), QVariant::fromValue(m(value)), tk});
        till->refreshLines();
        till->RecalcTotals();
        m_ui.clear();
        host.onCustomer(PD::CustomerList, pick(20));
        payments->refundWithCreditNote();
        EXPECT_EQ(number("nc"), nc - 1);
        EXPECT_TRUE(
            db().scalar(QStringLiteral("SELECT nc FROM ncdevida WHERE doc = 'TK' AND numero = ?"), {tk}).isNull());
        EXPECT_TRUE(m_ui.texts().join(u'|').contains(
            QStringLiteral("A nota de crédito que a venda TK %1 deve ao cliente é de 10,00 €").arg(tk)))
            << m_ui.texts().join(u'|').toStdString();
    }
}

// The discount for the next purchase asked as a percentage: 0 % keyed is a slip, said, and the percentage asked again,
// for the discount is still the customer's; the dialog cancelled gives it up.
TEST_F(OwedNotes, AZeroPercentIsAskedAgain)
{
    const struct
    {
        const char* name;
        std::optional<CreditNoteAmount> second; // the answer after 0 %
        const char* issued;                     // the note's total, or none
    } cases[] = {
        {"then 10 %", CreditNoteAmount{m("10"), 23}, "-5"},
        {"then cancelled", std::nullopt, nullptr},
    };
    settings().CreditNoteMode = 2;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int nc = number("nc") + 1;
        keyed({11, "Vinho", "4", "12.5", "50"});
        host.accept(PD::CashConfirm);
        host.onCreditNote(PD::CreditNotePercent, [](Money) { return CreditNoteAmount{Money(), 23}; });
        host.onCreditNote(PD::CreditNotePercent, [&c](Money) { return c.second; });
        if (c.issued)
            host.onCustomer(PD::CustomerList, pick(20));
        m_ui.clear();
        payments->payCash();
        EXPECT_TRUE(host.allAnswered());
        EXPECT_EQ(m_ui.texts(), QStringList({"O valor da percentagem de desconto deve ser superior a zero!"}));
        if (c.issued)
            EXPECT_EQ(col(document("NC", nc), "total"), m(c.issued));
        else
            EXPECT_EQ(number("nc"), nc - 1);
        EXPECT_FALSE(till->hasLines());
    }
}

// Maria's excess of 10,00 is on till 1's screen, its note refused by a full disk, and the till is killed: its run's
// line holds the note. A run of till 2 that starts then does not take it. Till 1's next run shows it at once, and
// issues it to her. An hour later the dead run turns out alive after all and presses "Nota de Crédito" on its old
// line: refused, for it was issued, and the line leaves its screen; she holds one note of 10,00.
TEST_F(OwedNotes, AStationsNextRunTakesWhatItsDeadRunHeld)
{
    db().exec(QStringLiteral("DELETE FROM sessoes"));
    const auto startRun = [](int sessao, int station) {
        db().exec(QStringLiteral("INSERT INTO sessoes (sessao, entrada, caixa) VALUES (?, now(), ?)"),
                  {sessao, station});
        run().SessionId = sessao;
        settings().StationNumber = station;
    };
    startRun(Session, 1);
    payWithANoteOfMore(7, [] { atDocument("refuse", "NC"); });
    healed();
    ASSERT_EQ(till->lines().size(), 1);
    const int dead = till->currentLineId();

    const auto screen = [this] {
        auto t = std::make_unique<TillEngine>(engine.get(), m_link);
        t->setDisplayWriter([](int, const QString&) {});
        t->CheckCashSession();
        return t;
    };
    startRun(7, 2);
    const std::unique_ptr<TillEngine> other = screen();
    other->openSale();
    EXPECT_FALSE(other->hasLines());

    startRun(8, 1);
    const std::unique_ptr<TillEngine> next = screen();
    next->openSale();
    ASSERT_EQ(next->lines().size(), 1);
    EXPECT_EQ(Money::fromSql(next->lines()[0].value(QStringLiteral("valor"))), m("10"));
    EXPECT_EQ(sale().TillTotal, m("10"));
    TillPayments nextPayments(*next, host, m_link);
    nextPayments.setDisplayWriter([](int, const QString&) {});
    host.onCustomer(PD::CustomerList, pick(20));
    nextPayments.refundWithCreditNote();
    EXPECT_TRUE(host.allAnswered());
    EXPECT_EQ(number("nc"), 1);
    EXPECT_EQ(col(document("NC", 1), "total"), m("-10"));
    EXPECT_EQ(document("NC", 1).value(QStringLiteral("cliente")).toInt(), 20);
    EXPECT_FALSE(next->hasLines());

    run().SessionId = Session;
    ASSERT_EQ(till->lineIds(), QList<int>({dead}));
    till->RecalcTotals();
    m_ui.clear();
    host.onCustomer(PD::CustomerList, pick(20));
    payments->refundWithCreditNote();
    EXPECT_EQ(number("nc"), 1);
    EXPECT_EQ(m_ui.texts(), QStringList({"A nota de crédito não foi emitida e sai do ecrã.\nA nota de crédito que a "
                                         "venda TK 1 devia ao cliente já foi emitida: é a nota de crédito 1."}));
    EXPECT_FALSE(till->hasLines());
    EXPECT_EQ(count("consumo"), 0);
}

// Maria's excess of 10,00 waits on till A's screen after the server refused its note; A's run is live. Till B starts
// at A's station (both left at the default 0; the same till started twice on one machine; or through a pooler), and
// its operator empties a sale: B never takes the note. A is killed: B, which began while A lived, still does not; A's
// next run, started then, shows it at once and issues it to Maria. A run of the last release named no station: once
// it is over, it is an earlier run of every station, and the first run of this release at any station takes it.
TEST_F(OwedNotes, ANoteOnALiveTillsScreenIsNoOtherLiveTills)
{
    const std::optional<ConnectionParams> pooler = TestPooler::start();
    if (!pooler && qEnvironmentVariableIsSet("CI"))
        FAIL() << "pgbouncer is not installed (scripts/bootstrap installs it)";
    openStations({0, 3, 5});
    const struct
    {
        const char* name;
        std::optional<int> holder; // A's station
        int other;                 // B's
        int next;                  // the run started after A was killed
        bool pooled;
    } cases[] = {
        {"two tills of a new shop, both at the default 0", 0, 0, 0, false},
        {"a till started twice on one machine", 3, 3, 3, false},
        {"two tills at 0 through a pooler", 0, 0, 0, true},
        {"a run of the last release, which named no station", std::nullopt, 3, 5, false},
    };
    int note = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.pooled && !pooler)
            continue;
        ConnectionParams p = c.pooled ? *pooler : m_relay->params(databaseName());
        p.database = databaseName();
        liveHolder(p, c.holder);
        const int tk = number("tk") + 1;
        const int nc = number("nc") + 1;
        payWithANoteOfMore(++note, [] { atDocument("refuse", "NC"); });
        healed();
        ASSERT_EQ(till->lines().size(), 1);
        if (!c.holder) // written as the last release wrote it
            db().exec(QStringLiteral("UPDATE ncdevida SET sessaovenda = NULL"));

        std::unique_ptr<Run> other = startRun(c.other);
        EXPECT_FALSE(other->till->hasLines()) << "a starting till took the note on a live till's screen";
        emptiesItsSale(*other);
        EXPECT_FALSE(other->till->hasLines()) << "\"Limpar\" took the note on a live till's screen";

        killHolder();
        emptiesItsSale(*other);
        EXPECT_FALSE(other->till->hasLines()) << "a till that began while the other lived took its note";

        std::unique_ptr<Run> next = startRun(c.next);
        if (next->till->lines().size() != 1) {
            ADD_FAILURE() << "the next run's screen holds " << next->till->lines().size() << " lines, not the note";
        } else {
            EXPECT_EQ(Money::fromSql(next->till->lines()[0].value(QStringLiteral("valor"))), m("10"));
            next->dialogs.onCustomer(PD::CustomerList, pick(20));
            next->payments->refundWithCreditNote();
            EXPECT_TRUE(next->dialogs.allAnswered());
            EXPECT_EQ(col(document("NC", nc), "total"), m("-10"));
            EXPECT_EQ(document("NC", nc).value(QStringLiteral("cliente")).toInt(), 20);
            EXPECT_EQ(
                db().scalar(QStringLiteral("SELECT doc || ' ' || numero FROM ncemitida WHERE nc = ?"), {nc}).toString(),
                QStringLiteral("TK %1").arg(tk));
        }
        EXPECT_EQ(number("nc"), nc);
        endRun(next);
        endRun(other);
        db().exec(QStringLiteral("DELETE FROM consumo"));
    }
    EXPECT_TRUE(host.allAnswered());
}

// Maria's ticket is recorded at till A (station 0) and A's operator is in the dialogs of the note it owes her: till B,
// also at 0, starts meanwhile and does not take it; A issues it.
TEST_F(OwedNotes, ANoteInItsSalesDialogsIsItsTillsAlone)
{
    openStations({0});
    liveHolder(m_relay->params(databaseName()), 0);
    std::unique_ptr<Run> other;
    m_ui.clear();
    payWithANoteOfMore(7, {}, [&] {
        const TillSale during = sale();
        other = startRun(0);
        EXPECT_FALSE(other->till->hasLines()) << "a starting till took the note its sale's till is issuing";
        run().SessionId = Session;
        run().RunsLiveAtStart.clear();
        sale() = during;
        return std::optional(DocumentCustomer{20, QStringLiteral("Maria")});
    });
    EXPECT_TRUE(host.allAnswered());
    EXPECT_EQ(m_ui.texts(), QStringList());
    EXPECT_EQ(col(document("NC", 1), "total"), m("-10"));
    EXPECT_EQ(document("NC", 1).value(QStringLiteral("cliente")).toInt(), 20);
    EXPECT_FALSE(till->hasLines());
    endRun(other);
}

// While A's operator is in the dialogs of the note Maria's ticket owes her, the server ends A's link (a restart): until
// A's keep-alive opens it again, A shows no sign of life, and a run of its station that starts then takes the note and
// issues it. A's note is refused, and A says that the note was issued elsewhere, as which note: nothing is kept for
// its screen.
TEST_F(OwedNotes, ANoteIssuedElsewhereMeanwhileIsToldSo)
{
    openStations({0});
    liveHolder(m_relay->params(databaseName()), 0);
    const int pid = m_link.scalar(QStringLiteral("SELECT pg_backend_pid()")).toInt();
    std::unique_ptr<Run> other;
    m_ui.clear();
    payWithANoteOfMore(7, {}, [&] {
        const TillSale during = sale();
        // Returns once the server process has ended.
        EXPECT_TRUE(db().scalar(QStringLiteral("SELECT pg_terminate_backend(?, 30000)"), {pid}).toBool());
        other = startRun(0);
        EXPECT_EQ(other->till->lines().size(), 1);
        other->dialogs.onCustomer(PD::CustomerList, pick(20));
        other->payments->refundWithCreditNote();
        EXPECT_EQ(number("nc"), 1);
        run().SessionId = Session;
        run().RunsLiveAtStart.clear();
        settings().StationNumber = 0;
        sale() = during;
        Tdm keepAlive;
        keepAlive.cn = m_link;
        keepAlive.ttpingTimer();
        return std::optional(DocumentCustomer{20, QStringLiteral("Maria")});
    });
    EXPECT_TRUE(host.allAnswered());
    EXPECT_EQ(
        m_ui.texts().join(u'|').toStdString(),
        "A venda foi registada. A nota de crédito de 10,00 € (o excesso das notas de crédito entregues) que se lhe "
        "segue foi emitida entretanto noutro ecrã: é a nota de crédito 1.");
    EXPECT_FALSE(till->hasLines());
    EXPECT_EQ(number("nc"), 1);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM consumo WHERE sessao = ?"), {Session}).toInt(), 0);
    endRun(other);
}

// Maria's excess waits on the screen after the server refused its note, and the back office cancels her ticket: the
// press of "Nota de Crédito" that finds it so says it, and the note's line leaves the screen, for nothing is owed.
TEST_F(OwedNotes, ANoteWhoseSaleWasCancelledLeavesTheScreen)
{
    payWithANoteOfMore(7, [] { atDocument("refuse", "NC"); });
    healed();
    ASSERT_EQ(till->lines().size(), 1);
    db().exec(QStringLiteral("UPDATE documentos SET anulado = 1 WHERE doc = 'TK' AND numero = 1"));
    m_ui.clear();
    host.onCustomer(PD::CustomerList, pick(20));
    payments->refundWithCreditNote();
    EXPECT_EQ(m_ui.texts(), QStringList({"A nota de crédito não foi emitida e sai do ecrã.\nA venda TK 1, a que esta "
                                         "nota de crédito se segue, foi anulada entretanto."}));
    EXPECT_FALSE(till->hasLines());
    EXPECT_EQ(count("consumo"), 0);
    EXPECT_EQ(number("nc"), 0);
}

// A cash ticket's commit reaches the server and its answer is lost while the link stays down: the till cannot read
// its lines back, and they stay on the screen. Once the server is back the operator presses again, and the sale, gone
// in, is refused: both times the till says from the first word that nobody knows, never that it was not recorded.
TEST_F(OwedNotes, ASalePressedAgainAfterALostAnswerIsToldAsNotKnown)
{
    keyed({11, "Vinho", "4", "12.5", "50"});
    m_ui.clear();
    atDocument("lose", "TK");
    linkDown(true);
    host.accept(PD::CashConfirm);
    payments->payCash();
    healed();
    EXPECT_TRUE(till->hasLines());
    linkDown(false);
    host.accept(PD::CashConfirm);
    payments->payCash();
    const QStringList told = m_ui.texts();
    ASSERT_EQ(told.size(), 2) << told.join(u'\n').toStdString();
    for (const QString& t : told)
        EXPECT_TRUE(t.startsWith(QStringLiteral("Não se sabe se a venda foi registada"))) << t.toStdString();
    EXPECT_EQ(count("documentos"), 1);
}

class StrayLines : public PaymentsDbTest
{
};

// Vinho of 12,50 is on the screen; Queijo of 10,00 went into the session but the answer of its insert was lost, and
// the screen never showed it. It belongs to no sale: parked with it or taken back over it, the sale is the wine of
// 12,50; "Alterar Total" to 10,00 changes the wine alone; paid in cash, the ticket is the wine.
TEST_F(StrayLines, ALineTheScreenNeverShowedJoinsNoSale)
{
    struct Screen : TillHost
    {
        std::optional<TotalChange> total;
        bool confirm(const QString&) override { return true; }
        std::optional<TotalChange> askTotalChange() override { return total; }
        std::optional<RecoveredSale> recoverParkedSale() override
        {
            return SuspendedSales(db()).recover(db().scalar(QStringLiteral("SELECT id FROM suspenso")).toInt(),
                                                Session);
        }
        void tell(const Notice& n) override { Ui::tell(n); }
    } screen;
    TillSuspension suspension(*till, screen, db());
    suspension.setDisplayWriter([](int, const QString&) {});
    TillTotalChange totalChange(*till, screen, db());
    totalChange.setDisplayWriter([](int, const QString&) {});
    op().RightChangePrice = true;
    const auto stray = [] { addLine({12, "Queijo", "1", "10", "10"}); };
    const auto values = [] {
        QStringList out;
        for (const QSqlRecord& r : db().rows(QStringLiteral("SELECT descricao, valor FROM consumo ORDER BY id")))
            out << r.value(0).toString() + u' ' + Money::fromSql(r.value(1)).toPlain();
        return out.join(QStringLiteral(", "));
    };
    const struct
    {
        const char* name;
        std::function<void()> act;
        const char* screen; // the lines shown
        const char* total;
        const char* session; // the session's lines after it
    } cases[] = {
        {"parked with it, taken back",
         [&] {
             stray();
             suspension.suspendSale();
             suspension.recallSuspendedSale();
         },
         "Vinho 12,50", "12.5", "Vinho 12,50"},
        {"taken back over it",
         [&] {
             suspension.suspendSale();
             stray();
             suspension.recallSuspendedSale();
         },
         "Vinho 12,50", "12.5", "Vinho 12,50"},
        {"a new total",
         [&] {
             stray();
             screen.total = TotalChange{false, m("10")};
             totalChange.changeTotal();
         },
         "Vinho 10,00", "10", "Vinho 10,00, Queijo 10,00"},
        {"paid in cash",
         [&] {
             stray();
             host.accept(PD::CashConfirm);
             payments->payCash();
         },
         "", "0", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearTables({"consumo", "documentos", "vendas", "suspenso", "suspext"});
        db().exec(QStringLiteral("UPDATE numdoc SET tk = 0"));
        till->ClearSale();
        keyed({11, "Vinho", "1", "12.5", "12.5"});
        m_ui.clear();
        c.act();
        EXPECT_TRUE(m_ui.texts().isEmpty()) << m_ui.texts().join(u'\n').toStdString();
        QStringList shownLines;
        for (const QSqlRecord& r : till->lines())
            shownLines << r.value(QStringLiteral("descricao")).toString() + u' ' +
                              Money::fromSql(r.value(QStringLiteral("valor"))).toPlain();
        EXPECT_EQ(shownLines.join(QStringLiteral(", ")).toStdString(), c.screen);
        EXPECT_EQ(sale().TillTotal, m(c.total));
        EXPECT_EQ(values().toStdString(), c.session);
        if (!*c.screen) {
            EXPECT_EQ(col(document("TK", 1), "total"), m("12.5"));
            EXPECT_EQ(count("vendas"), 1);
        }
    }
}

} // namespace
