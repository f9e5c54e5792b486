#include "app/devices/document.h"
#include "app/devices/printer.h"
#include "tests/app/devices/hostiletext.h"
#include "tests/support/linkrelay.h"
#include "tests/support/scriptedui.h"
#include "tests/support/workfolder.h"
#include "tests/till/test_cashfixture.h"
#include "till/cashclosing.h"
#include "till/cashdocument.h"
#include "till/cashtill.h"
#include "till/recording.h"
#include "till/sale.h"
#include "till/tillengine.h"

#include <QDir>
#include <QFile>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <deque>
#include <functional>

namespace {

class QuietTillHost : public TillHost
{
public:
    void tell(const Notice& notice) override { Ui::tell(notice); }
};

// Answers the cash dialogs in order and records what was asked.
class ScriptedCashHost : public CashHost
{
public:
    enum class Dialog { OpeningFloat, Movement, Management, Keyboard };
    // One answer: an amount (with its direction) for the keypads, a text for the keyboard, a choice for the
    // management dialog; none of them cancels.
    struct Reply
    {
        std::optional<Money> amount;
        bool in = false;
        std::optional<QString> text;
        Choice choice = Choice::Cancel;
    };

    std::deque<Reply> answers;
    QList<Dialog> opened;
    QStringList titles;
    int waitSteps = 0;
    int stepped = 0;
    bool waitOpen = false;
    std::function<void()> duringStep; // what happens while the wait window takes its events at a step

    std::optional<Money> askOpeningFloat() override { return next(Dialog::OpeningFloat).amount; }
    std::optional<CashMovement> askMovement() override
    {
        const Reply r = next(Dialog::Movement);
        if (!r.amount)
            return std::nullopt;
        return CashMovement{r.in, *r.amount, QString()};
    }
    Choice askManagement() override { return next(Dialog::Management).choice; }
    bool confirmReopening(const QString& question) override
    {
        return Ui::show({QStringLiteral("Aviso"), question, Ui::Icon::Error, Ui::Buttons::OkCancel}) == Ui::Answer::Ok;
    }
    std::optional<QString> askText(const QString& title) override { return next(Dialog::Keyboard, title).text; }
    void showWait(int steps) override
    {
        waitSteps = steps;
        waitOpen = true;
    }
    void stepWait() override
    {
        ++stepped;
        if (duringStep)
            duringStep();
    }
    void closeWait() override { waitOpen = false; }

private:
    Reply next(Dialog d, const QString& title = QString())
    {
        opened << d;
        titles << title;
        if (answers.empty())
            return {};
        const Reply r = answers.front();
        answers.pop_front();
        return r;
    }
};

ScriptedCashHost::Reply amount(const char* value, bool in = false)
{
    return {M(value), in, std::nullopt, CashHost::Choice::Cancel};
}

ScriptedCashHost::Reply typed(const char* text)
{
    return {std::nullopt, false, QString::fromUtf8(text), CashHost::Choice::Cancel};
}

ScriptedCashHost::Reply choice(int c)
{
    return {std::nullopt, false, std::nullopt, CashHost::Choice(c)};
}

const QByteArray Kick("\x1b\x70\x00\xc8\xc8", 5);
const QByteArray Cut5 = QByteArray("\r\n").repeated(5) + "\x1b\x69\x0a\x0a";
const QByteArray SepLine = QByteArray(40, '-') + "\r\n";

class CashTillTest : public CashDbTest
{
protected:
    void SetUp() override
    {
        CashDbTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(m_dir.enter());
        m_settings = settings();
        settings().PrintEnabled = true;
        settings().DrawerEnabled = true;
        settings().PaperCutEnabled = true;
        settings().CutLineFeeds = 5;
        settings().PosPrinterType = 1;
        settings().DisplayPort = 0;
        QFile f(m_dir.filePath(QStringLiteral("printer.out")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        settings().PosPrinterName = f.fileName();
        doc() = DocumentState();
        sale() = TillSale();
        op().RightOpenDrawer = false;
        m_engine = std::make_unique<TillEngine>(&m_tillHost, db());
        m_cash = std::make_unique<CashTill>(*m_engine, m_host, db());
    }

    void TearDown() override
    {
        m_cash.reset();
        m_engine.reset();
        if (m_dir.leave())
            settings() = m_settings;
        CashDbTest::TearDown();
    }

    QByteArray printed() const
    {
        QFile f(settings().PosPrinterName);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void clearPrinted() const
    {
        QFile f(settings().PosPrinterName);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    }
    static QList<QSqlRecord> sessions() { return db().rows(QStringLiteral("SELECT * FROM caixa ORDER BY idcx")); }

    ScriptedUi m_ui;
    QuietTillHost m_tillHost;
    ScriptedCashHost m_host;
    std::unique_ptr<TillEngine> m_engine;
    std::unique_ptr<CashTill> m_cash;

private:
    WorkFolder m_dir;
    Settings m_settings;
};

TEST_F(CashTillTest, OpeningTwiceOnTheSameDayChangesTheSameSession)
{
    m_host.answers = {amount("100")};
    m_cash->openCashSession();
    ASSERT_EQ(sessions().size(), 1);
    const int idcx = sessions().first().value("idcx").toInt();
    EXPECT_EQ(sale().CashSessionId, idcx);
    EXPECT_EQ(m_ui.texts(), QStringList{QStringLiteral("A sessão foi aberta, já pode iniciar o movimento")});
    EXPECT_EQ(m_ui.shown().first().title, QStringLiteral("Confirmação"));

    // Cancel keeps everything; the float dialog is not even shown.
    m_ui.clear();
    m_host.opened.clear();
    m_ui.answer(Ui::Answer::Cancel);
    m_cash->openCashSession();
    EXPECT_TRUE(m_host.opened.isEmpty());
    ASSERT_EQ(m_ui.shown().size(), 1);
    EXPECT_EQ(m_ui.shown().first().buttons, Ui::Buttons::OkCancel);
    EXPECT_EQ(Money::fromSql(sessions().first().value("saldoinicial")), M("100"));

    // OK modifies the row: new float, moment and operator, same till and number.
    op().CurrentOperatorId = 9;
    op().CurrentOperatorName = QStringLiteral("Rui");
    Clock::set(Now.addSecs(60));
    m_ui.answer(Ui::Answer::Ok);
    m_host.answers = {amount("150")};
    m_cash->openCashSession();
    const auto rows = sessions();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().value("idcx").toInt(), idcx);
    EXPECT_EQ(Money::fromSql(rows.first().value("saldoinicial")), M("150"));
    EXPECT_EQ(rows.first().value("opencx").toString(), QStringLiteral("Rui"));
    EXPECT_EQ(rows.first().value("dataopen").toDateTime(), Now.addSecs(60));
    EXPECT_EQ(rows.first().value("caixa").toInt(), 2);

    // A cancelled float dialog writes nothing.
    m_ui.answer(Ui::Answer::Ok);
    m_cash->openCashSession();
    EXPECT_EQ(Money::fromSql(sessions().first().value("saldoinicial")), M("150"));
}

TEST_F(CashTillTest, AfterClosingTheNextOpeningDependsOnSessionTracking)
{
    addSession(80, 2, M("10"), 0);
    // Tracked by status: the closed session no longer counts, a new one is added.
    settings().UseCashSessions = true;
    m_host.answers = {amount("20")};
    m_cash->openCashSession();
    auto rows = sessions();
    ASSERT_EQ(rows.size(), 2);
    const QSqlRecord added = rows[0].value("idcx").toInt() == 80 ? rows[1] : rows[0];
    EXPECT_EQ(added.value("idcx").toInt(), sale().CashSessionId);
    EXPECT_EQ(added.value("status").toInt(), 1);
    EXPECT_EQ(Money::fromSql(added.value("saldoinicial")), M("20"));

    // Not tracked: the closed row is the day's session and is modified; it stays closed.
    db().exec(QStringLiteral("DELETE FROM caixa WHERE idcx <> 80"));
    settings().UseCashSessions = false;
    m_ui.answer(Ui::Answer::Ok);
    m_host.answers = {amount("30")};
    m_cash->openCashSession();
    rows = sessions();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(Money::fromSql(rows[0].value("saldoinicial")), M("30"));
    EXPECT_EQ(rows[0].value("status").toInt(), 0);
}

TEST_F(CashTillTest, AnotherOperatorsOpenSessionIsLeftAlone)
{
    settings().UseCashSessions = true;
    settings().ValidateCashSession = true;
    addSession(90, 2, M("50"), 1, 8);

    m_cash->openCashSession();
    EXPECT_EQ(m_ui.texts(), QStringList{QStringLiteral("Sessão aberta noutro utilizador!")});

    m_host.answers = {amount("5"), typed("Troco")};
    m_cash->moveCash();
    EXPECT_EQ(m_ui.texts().last(), QStringLiteral("Sessão aberta noutro utilizador!"));

    m_host.answers = {choice(2)};
    m_cash->closeCashSession();
    EXPECT_EQ(m_ui.texts().last(), QStringLiteral("A sessão foi aberta por outro utilizador!"));

    EXPECT_EQ(m_host.opened,
              (QList<ScriptedCashHost::Dialog>{ScriptedCashHost::Dialog::Movement, ScriptedCashHost::Dialog::Keyboard,
                                               ScriptedCashHost::Dialog::Management}));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM saidascaixa")).toInt(), 0);
    const auto rows = sessions();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].value("status").toInt(), 1);
    EXPECT_EQ(Money::fromSql(rows[0].value("saldoinicial")), M("50"));
    EXPECT_TRUE(printed().isEmpty());
}

TEST_F(CashTillTest, CashOutIsFiledUnderTheSessionOpenNowWithItsSlip)
{
    addSession(41, 2, M("100"));
    sale().CashSessionId = 999; // left by an earlier test of another day
    m_host.answers = {amount("20"), typed("Pão para o lanche")};
    m_cash->moveCash();
    EXPECT_TRUE(m_ui.shown().isEmpty()) << m_ui.texts().join(u'|').toStdString();
    EXPECT_EQ(m_host.titles[1], QStringLiteral("Descritivo da saida de caixa"));

    const auto rows = db().rows(QStringLiteral("SELECT * FROM saidascaixa"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].value("idcx").toInt(), 41);
    EXPECT_EQ(Money::fromSql(rows[0].value("valor")), M("20"));
    EXPECT_EQ(rows[0].value("descricao").toString(), QStringLiteral("Pão para o lanche"));

    const QByteArray expected = Kick + "SAIDA DE CAIXA\r\n" + "14/05/2026 19:30:05\r\n" + SepLine + "DESCRICAO:\r\n" +
                                "Pao para o lanche\r\n" + SepLine + "VALOR: 20,00\r\n" + SepLine +
                                "Efectuado por: Ana\r\n" + QByteArray("\r\n").repeated(4) + Cut5;
    EXPECT_EQ(printed(), expected);
    // The slip is kept for a reprint.
    QFile copy(QStringLiteral("TICKET.BAK"));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_TRUE(copy.readAll().contains("VALOR: 20,00"));

    // Cash in goes to its own table.
    clearPrinted();
    m_host.answers = {amount("2.5", true), typed("Trocos")};
    m_cash->moveCash();
    EXPECT_EQ(m_host.titles[3], QStringLiteral("Descritivo da entrada de caixa"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT idcx FROM entradascaixa")).toInt(), 41);
    EXPECT_TRUE(printed().startsWith(QByteArray(Kick + "ENTRADA DE CAIXA\r\n")));
}

// A movement's typed description, the family named on the closing and the company on the back office's
// closing print as text, whatever they read: each document carries only its own commands.
TEST_F(CashTillTest, TypedAndStoredTextNeverDrivesThePrinter)
{
    addSession(43, 2, M("100"));
    sale().CashSessionId = 43;
    settings().ClosingFamily = 4;
    const std::pair<const char*, std::function<void(const QString&)>> paths[] = {
        {"movimento",
         [this](const QString& t) {
             m_host.answers = {amount("1"), {std::nullopt, false, t, CashHost::Choice::Cancel}};
             m_cash->moveCash();
         }},
        {"familia no fecho",
         [this](const QString& t) {
             db().exec(QStringLiteral("DELETE FROM familias"));
             db().exec(QStringLiteral("INSERT INTO familias (codigo, descricao) VALUES (4, ?)"), {t});
             m_host.answers = {choice(int(CashHost::Choice::Close))};
             m_cash->closeCashSession();
         }},
        {"empresa no fecho do back office",
         [](const QString& t) {
             CashSessionRow r;
             r.data = Day;
             PrintCashDocument(CashClosingTicketLines(r, CashDesk::BackOffice, std::nullopt, t, QStringLiteral("1")),
                               false);
         }},
    };
    for (const auto& [name, write] : paths) {
        auto printed = [&, write = write](const QString& text) {
            clearPrinted();
            write(text);
            return this->printed();
        };
        SCOPED_TRACE(name);
        ExpectPrintedAsText(printed);
    }
    QStringList said = m_ui.texts();
    said.removeAll(QStringLiteral("Caixa fechada com sucesso"));
    EXPECT_TRUE(said.isEmpty()) << said.join(u'|').toStdString();
}

TEST_F(CashTillTest, MovementsThatAreNotRecorded)
{
    struct Case
    {
        const char* what;
        bool session;
        std::deque<ScriptedCashHost::Reply> answers;
        QStringList messages;
    };
    const QList<Case> cases = {
        {"movement dialog cancelled", true, {}, {}},
        {"keyboard cancelled", true, {amount("5")}, {}},
        {"empty description", true, {amount("5"), typed("")}, {QStringLiteral("Por favor introduza o descritivo")}},
        {"no session", false, {amount("5"), typed("Troco")}, {QStringLiteral("Falta abrir a sessão!")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db().exec(QStringLiteral("DELETE FROM caixa"));
        if (c.session)
            addSession(43, 2, Money());
        sale().CashSessionId = 43; // an earlier test must not count
        m_ui.clear();
        m_host.answers = c.answers;
        m_cash->moveCash();
        EXPECT_EQ(m_ui.texts(), c.messages);
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM saidascaixa")).toInt(), 0);
        EXPECT_TRUE(printed().isEmpty());
        EXPECT_FALSE(QFile::exists(QStringLiteral("rpt.txt")));
    }
}

TEST_F(CashTillTest, ClosingTheTillsSessionAndClosingItAgain)
{
    settings().ClosingFamily = 0;
    addSession(44, 2, M("100"));
    addDoc("TK", 1, M("10"), 0, 1, 1, 44);
    addMovement(false, M("15"), 44);

    m_host.answers = {choice(2)};
    m_cash->closeCashSession();
    EXPECT_EQ(m_ui.texts(), QStringList{QStringLiteral("Caixa fechada com sucesso")});
    EXPECT_EQ(m_host.waitSteps, 9);
    EXPECT_EQ(m_host.stepped, 9);
    EXPECT_FALSE(m_host.waitOpen);
    auto r = sessions().first();
    EXPECT_EQ(r.value("status").toInt(), 0);
    EXPECT_EQ(Money::fromSql(r.value("num")), M("95"));
    EXPECT_EQ(r.value("closecx").toString(), QStringLiteral("Ana"));
    const QByteArray ticket = printed();
    EXPECT_TRUE(ticket.startsWith(QByteArray(Kick + "\x1b\x21\x10" + "FECHO DE CAIXA DO DIA: 14/05/2026\r\n")));
    EXPECT_TRUE(ticket.contains("Numerario        :      95,00\r\n"));
    EXPECT_TRUE(ticket.endsWith(QByteArray("Tavix - Orvane\r\n" + QByteArray("\r\n").repeated(4) + Cut5)));

    // With sessions not tracked the closed session is still the day's: a sale and a cash-out taken after the
    // closing are filed under it, and closing again counts them from the documents.
    db().exec(QStringLiteral("DELETE FROM consumo WHERE sessao = 1"));
    db().exec(QStringLiteral("INSERT INTO consumo (sessao, codigo, descricao, qtd, preco, valor, iva, desconto, "
                             "dcomercial, unid1, unid2, qtd2, tamcor, cor, tamanho, edicoes, edicao, empid) "
                             "VALUES (1, 5, 'Pão', 1, 7, 7, 23, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 7)"));
    db().exec(QStringLiteral("UPDATE numdoc SET tk = 100"));
    ASSERT_EQ(m_engine->CheckCashSession(), 0);
    sale().CurrentDocType = DocKind::Ticket;
    Payment cash;
    cash.PaymentCode = PaymentKind::Cash;
    cash.DocPending = 0;
    SaleInput in = SaleInput::fromTill(cash);
    EXPECT_EQ(in.CashSessionId, 44);
    const int number = SaleRecorder(db()).record(in).number;
    EXPECT_EQ(
        db().scalar(QStringLiteral("SELECT idcx FROM documentos WHERE doc = 'TK' AND numero = ?"), {number}).toInt(),
        44);
    m_host.answers = {amount("3"), typed("Gelo")};
    m_cash->moveCash();
    clearPrinted();
    m_ui.clear();
    Clock::set(Now.addSecs(300));
    m_host.answers = {choice(2)};
    m_cash->closeCashSession();
    EXPECT_EQ(m_ui.texts(), QStringList{QStringLiteral("Caixa fechada com sucesso")});
    EXPECT_FALSE(m_host.waitOpen);
    r = sessions().first();
    EXPECT_EQ(Money::fromSql(r.value("tk")), M("17"));
    EXPECT_EQ(Money::fromSql(r.value("saidascx")), M("18"));
    EXPECT_EQ(Money::fromSql(r.value("num")), M("99"));
    EXPECT_EQ(r.value("dataclose").toDateTime(), Now.addSecs(300));
    EXPECT_TRUE(printed().contains("Tickets          :      17,00\r\n"));

    // Tracked by status, a closed session is no session.
    settings().UseCashSessions = true;
    m_ui.clear();
    m_host.answers = {choice(2)};
    m_cash->closeCashSession();
    EXPECT_EQ(m_ui.texts(), QStringList{QStringLiteral("A sessão ainda não foi aberta")});
}

// The server ends the till's link at a step of the closing's wait window, where the keep-alive ticks on that same link:
// nothing of the closing runs on a link opened again. The session stays open as it was, the operator hears that
// nothing was recorded, and no ticket prints. Had the link gone with the COMMIT's answer instead, the operator hears
// that nobody knows whether the closing was recorded. Had it gone after the COMMIT, as the till reads the row back for
// its ticket, the server taking no new link (it is stopping), the operator hears that the session was closed and that
// its ticket was not printed, never the server's refusal alone.
TEST_F(CashTillTest, AClosingWhoseLinkIsLostIsToldAsItWent)
{
    addSession(44, 2, M("100"));
    addDoc("TK", 1, M("10"), 0, 1, 1, 44);
    LinkRelay relay;
    const QString name = QStringLiteral("caixa");
    const Db link = Db::open(relay.params(databaseName()), name);
    dm->cn = link;
    const QString admin = QStringLiteral("admin");
    const Db server = TestDb::open(QStringLiteral("postgres"), admin);
    const QString newLinks =
        QStringLiteral("ALTER DATABASE %1 ALLOW_CONNECTIONS %2").arg(db().quoteName(databaseName()));
    {
        TillEngine till(&m_tillHost, link);
        CashTill cash(till, m_host, link);
        const QString nothing = QStringLiteral("Perdeu-se a ligação ao servidor de base de dados. Nada foi gravado.");
        enum Loss { Ended, CommitAnswer, TicketRead };
        const struct
        {
            int step;  // of the wait window, where the keep-alive ticks
            Loss loss; // the link ended there by the server; or, armed there, the COMMIT's answer or the reading after
                       // it
            QString told;
            int status;
        } cases[] = {
            {1, Ended, nothing, 1},
            {5, Ended, nothing, 1},
            {9, Ended, nothing, 1}, // the last, before the session's row is written
            {5, CommitAnswer,
             QStringLiteral("Perdeu-se a ligação ao servidor de base de dados ao gravar a operação. Confirme se ficou "
                            "gravada antes de a repetir."),
             0},
            {9, TicketRead, QStringLiteral("Caixa fechada com sucesso, mas o talão do fecho não foi impresso:"), 0},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.step);
            SCOPED_TRACE(int(c.loss));
            db().exec(QStringLiteral("UPDATE caixa SET status = 1, closecx = '', tk = 0 WHERE idcx = 44"));
            m_ui.clear();
            clearPrinted();
            m_host.stepped = 0;
            const int pid = link.scalar(QStringLiteral("SELECT pg_backend_pid()")).toInt();
            if (c.loss == CommitAnswer)
                relay.arm(LinkRelay::Fault::LostAfter, 1, LinkRelay::Counting::Commits);
            m_host.duringStep = [&] {
                if (m_host.stepped != c.step)
                    return;
                if (c.loss == Ended) { // returns once the server process has ended
                    EXPECT_TRUE(db().scalar(QStringLiteral("SELECT pg_terminate_backend(?, 30000)"), {pid}).toBool());
                }
                dm->ttpingTimer();
                // The UPDATE and the COMMIT go through; the reading after them does not, nor a link opened again.
                if (c.loss == TicketRead) {
                    server.exec(newLinks.arg(QStringLiteral("false")));
                    relay.arm(LinkRelay::Fault::LostBefore, 2, LinkRelay::Counting::Ending);
                }
            };
            m_host.answers = {choice(2)};
            cash.closeCashSession();
            m_host.duringStep = {};
            server.exec(newLinks.arg(QStringLiteral("true")));
            EXPECT_EQ(relay.disarm(), c.loss != Ended);
            ASSERT_FALSE(m_ui.texts().isEmpty());
            // Its sentence; the server's words may follow beneath.
            EXPECT_EQ(m_ui.texts().last().section(u'\n', 0, 0).toStdString(), c.told.toStdString());
            // The keep-alive's own box, when its tick met the lost link.
            EXPECT_EQ(m_ui.texts().size(), c.loss == Ended ? 2 : 1) << m_ui.texts().join(u'|').toStdString();
            EXPECT_EQ(db().scalar(QStringLiteral("SELECT status FROM caixa WHERE idcx = 44")).toInt(), c.status);
            EXPECT_EQ(db().scalar(QStringLiteral("SELECT closecx FROM caixa WHERE idcx = 44")).toString(),
                      c.status == 0 ? QStringLiteral("Ana") : QString());
            EXPECT_EQ(Money::fromSql(db().scalar(QStringLiteral("SELECT tk FROM caixa WHERE idcx = 44"))),
                      c.status == 0 ? M("10") : Money());
            EXPECT_TRUE(printed().isEmpty());
            EXPECT_FALSE(m_host.waitOpen);
        }
    }
    dm->cn = db();
    Db::remove(name);
    Db::remove(admin);
}

TEST_F(CashTillTest, QueryAndCancelWriteNothing)
{
    addSession(45, 2, M("100"));
    addDoc("TK", 1, M("10"), 0, 1, 1, 45);
    op().RightManageCash = true;

    m_host.answers = {choice(0)};
    m_cash->closeCashSession();
    EXPECT_TRUE(printed().isEmpty());

    m_host.answers = {choice(1)};
    m_cash->closeCashSession();
    const QByteArray query = printed();
    EXPECT_TRUE(query.startsWith(QByteArray(Kick + "  ** CONSULTA DE CAIXA ** \r\n")));
    EXPECT_TRUE(query.contains("TOTAL DA CAIXA   (=):     110,00\r\n"));
    EXPECT_EQ(sessions().first().value("status").toInt(), 1);
    EXPECT_TRUE(m_ui.shown().isEmpty());
}

TEST_F(CashTillTest, CashButtonsDoNothingWithoutTheRight)
{
    // The sales screen disables them; the handlers check again, whatever calls them.
    addSession(46, 2, M("100"));
    op().RightManageCash = false;
    m_host.answers = {amount("50"), amount("20"), typed("Saída"), choice(2)};
    m_cash->openCashSession();
    m_cash->moveCash();
    m_cash->closeCashSession();
    EXPECT_TRUE(m_host.opened.isEmpty());
    EXPECT_TRUE(m_ui.shown().isEmpty());
    EXPECT_EQ(sessions().first().value("status").toInt(), 1);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM saidascaixa")).toInt(), 0);
    EXPECT_TRUE(printed().isEmpty());
}

TEST_F(CashTillTest, DrawerButtonOpensOnlyForOperatorsWhoMay)
{
    settings().DrawerEnabled = false; // the button does not depend on the documents' drawer setting
    op().RightOpenDrawer = false;
    m_cash->openDrawer();
    EXPECT_TRUE(printed().isEmpty());
    op().RightOpenDrawer = true;
    m_cash->openDrawer();
    EXPECT_EQ(printed(), Kick);
}

} // namespace
