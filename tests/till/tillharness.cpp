#include "tests/till/tillharness.h"

#include "app/clock.h"
#include "app/globals.h"
#include "app/settings.h"
#include "backoffice/salesdocuments.h"
#include "till/cashclosing.h"

#include <QFile>
#include <QScopeGuard>
#include <QThread>

namespace tillmodel {

namespace {

// The tables of the books a row fault may meet; the till's own lines and the cash sessions only when a row names
// them.
const char* const FaultTables[] = {"documentos",   "vendas",      "docpag",   "ncpagdoc", "ncemitida",
                                   "compensacoes", "existencias", "clientes", "numdoc",   "entradascaixa",
                                   "saidascaixa",  "consumo",     "caixa",    "ncpag"};

const char* const FaultFunction = R"(
CREATE OR REPLACE FUNCTION falha() RETURNS trigger AS $$
DECLARE
    f text := coalesce(current_setting('tavix.falha', true), '');
    t text := coalesce(current_setting('tavix.falha_tabela', true), '');
BEGIN
    IF f <> '' AND (t = TG_TABLE_NAME OR (t = '' AND TG_TABLE_NAME NOT IN ('consumo', 'caixa', 'ncpag'))) THEN
        IF nextval('falha_contagem') = current_setting('tavix.falha_em')::bigint THEN
            IF f = 'disco' THEN
                RAISE EXCEPTION USING ERRCODE = '53100',
                    MESSAGE = 'could not extend file "base/16384/2619": No space left on device',
                    HINT = 'Check free disk space.';
            ELSIF f = 'bloqueio' THEN
                PERFORM set_config('lock_timeout', '20ms', true);
                PERFORM pg_advisory_xact_lock(4242);
            ELSIF f = 'antes' THEN
                PERFORM pg_terminate_backend(pg_backend_pid());
                PERFORM pg_sleep(5);
            ELSIF f = 'depois' THEN
                RAISE NOTICE 'tavix: corte da ligacao';
            END IF;
        END IF;
    END IF;
    IF TG_OP = 'DELETE' THEN
        RETURN OLD;
    END IF;
    RETURN NEW;
END $$ LANGUAGE plpgsql)";

const char* faultWord(Fault f)
{
    switch (f) {
    case Fault::DiskFull:
        return "disco";
    case Fault::LockTimeout:
        return "bloqueio";
    case Fault::LostBefore:
        return "antes";
    case Fault::LostAfter:
        return "depois";
    case Fault::None:
        break;
    }
    return "";
}

LinkRelay::Fault relayFault(Fault f)
{
    switch (f) {
    case Fault::DiskFull:
        return LinkRelay::Fault::DiskFull;
    case Fault::LockTimeout:
        return LinkRelay::Fault::LockTimeout;
    case Fault::LostBefore:
        return LinkRelay::Fault::LostBefore;
    case Fault::LostAfter:
        return LinkRelay::Fault::LostAfter;
    case Fault::None:
        break;
    }
    return LinkRelay::Fault::None;
}

} // namespace

void TillHarness::SetUpTestSuite()
{
    RecordingDbTest::SetUpTestSuite();
    addProductColumns();
}

void TillHarness::openShop()
{
    clearTables({"suspenso", "suspext", "ncemitida", "entradascaixa", "saidascaixa", "FAorigTemp", "FAdestTemp",
                 "sessoes", "prodtemp", "srxclientes", "idxserver", "ncdevida", "TKConvert", "pagtickets", "movstock"});
    for (const int p : shop::Products) {
        db().exec(QStringLiteral("INSERT INTO produtos (codigo, descricao, precovenda, precocompra, iva, unidade, "
                                 "balanca, tamcor, edicoes, precovariavel, retalho) VALUES (?, ?, ?, ?, ?, 1, 0, 0, 0, "
                                 "0, 1)"),
                  {p, QStringLiteral("Artigo %1").arg(p), shop::price(p).toVariant(), shop::cost(p).toVariant(),
                   shop::vat(p)});
        setStock(p, shop::StartingStock);
    }
    for (const int c : shop::Customers)
        addCustomer(c, shop::nameOf(c).c_str());
    db().exec(QStringLiteral("INSERT INTO caixa (data, idcx, caixa, empid, status, saldoinicial) "
                             "VALUES (?, 101, 2, 3, 1, 0)"),
              {Day});
}

void TillHarness::insertDocument(const QString& doc, int numero, Money total, int cliente, int tipo, int pagamento,
                                 Money deve)
{
    db().exec(QStringLiteral("INSERT INTO documentos (data, numero, doc, cliente, total, liquido, anulado, pago, tipo, "
                             "pagamento, deve, idcx) VALUES ('2026-05-01', ?, ?, ?, ?, ?, 0, 0, ?, ?, ?, 100)"),
              {numero, doc, cliente, total.toVariant(), total.toVariant(), tipo, pagamento, deve.toVariant()});
    // An invoice is owed by its customer.
    if (deve != Money())
        db().exec(QStringLiteral("UPDATE clientes SET valordivida = valordivida + ? WHERE codigo = ?"),
                  {deve.toVariant(), cliente});
}

void TillHarness::startTills()
{
    // The row faults, each armed on one till's link for one step.
    db().exec(QStringLiteral("CREATE SEQUENCE IF NOT EXISTS falha_contagem"));
    db().exec(QString::fromUtf8(FaultFunction));
    for (const char* table : FaultTables)
        db().exec(QStringLiteral("CREATE OR REPLACE TRIGGER falha BEFORE INSERT OR UPDATE OR DELETE ON %1 FOR EACH ROW "
                                 "EXECUTE FUNCTION falha()")
                      .arg(QLatin1String(table)));
    // The lock another workstation holds too long.
    db().scalar(QStringLiteral("SELECT pg_advisory_lock(4242)"));

    op().RightManageCash = true;
    op().RightOpenDrawer = true;
    Settings& s = settings();
    s.PosPrinterType = 1;
    s.DrawerEnabled = true;
    s.PosPrinterName = path(QStringLiteral("printer.out"));
    s.CreditNoteDiscount = recfx::m("10");
    s.CreditNoteVat = 23;
    QFile(s.PosPrinterName).open(QIODevice::WriteOnly);
    ASSERT_TRUE(m_display.open());

    m_relay = std::make_unique<LinkRelay>();
    m_runs.clear();
    m_lives = 0;
    for (int i = 0; i < 2; ++i) {
        m_tills[i].number = i + 1;
        startRun(m_tills[i], false);
    }
}

void TillHarness::startRun(Till& t, bool open, int lapsing)
{
    // A run of the program, started as the program starts: its link, its session registered, the work left by runs
    // that are over cleared, its sales screen.
    t.suspension.reset();
    t.cash.reset();
    t.settlement.reset();
    t.payments.reset();
    t.engine.reset();
    if (dm == t.tdm.get())
        dm = nullptr;
    t.tdm.reset();
    // A program takes longer to start than the other tills' keep-alive to open a link the server lost: they are live.
    // Held already where the run starts inside another till's step.
    const bool held = m_relay->hold(true);
    for (Till& other : m_tills)
        if (&other != &t && other.tdm && (lapsing < 0 || &other != &m_tills[lapsing])) {
            use(other);
            other.tdm->ttpingTimer();
        }
    m_relay->hold(held);
    // A start that cannot reach the server, or that the server refuses, ends there; the operator starts the program
    // again.
    t.connection = QStringLiteral("caixa%1-%2").arg(t.number).arg(++m_started);
    for (int tries = 0;; ++tries) {
        try {
            t.db = Db::open(m_relay->params(databaseName()), t.connection);
            t.tdm = std::make_unique<Tdm>();
            t.tdm->cn = t.db;
            use(t);
            const std::optional<int> station = t.lastRelease ? std::nullopt : std::optional(t.number);
            t.session = t.tdm->RegisterSession(0, QStringLiteral("caixa%1").arg(t.number), station);
            t.liveAtStart = run().RunsLiveAtStart;
            // The last release warned of nothing.
            const std::optional<Notice> inUse =
                station ? StationInUse(t.number, run().RunsLiveAtStart, Tdm::ThisMachine()) : std::nullopt;
            t.inUse = inUse ? inUse->text : QString();
            m_runs[t.session] = TillRun{station, ++m_lives};
            // The clean-up of runs that are over, a statement a table, holds none of the faults looked for here.
            m_relay->hold(true);
            const auto counted = qScopeGuard([this, held] { m_relay->hold(held); });
            t.tdm->ClearLeftWork();
            break;
        } catch (const DbError&) {
            if (tries == 2)
                throw;
        }
    }
    t.host = std::make_unique<Host>();
    t.engine = std::make_unique<TillEngine>(t.host.get(), t.db);
    t.payments = std::make_unique<TillPayments>(*t.engine, *t.host, t.db);
    t.settlement = std::make_unique<TillSettlement>(*t.engine, *t.host, t.db);
    t.cash = std::make_unique<CashTill>(*t.engine, *t.host, t.db);
    t.suspension = std::make_unique<TillSuspension>(*t.engine, *t.host, t.db);
    t.sale = TillSale();
    use(t);
    t.engine->guarded([&t, open] {
        t.engine->CheckCashSession();
        if (open)
            t.engine->openSale();
    });
    leave(t);
}

void TillHarness::startBeside(const Op& op)
{
    Till& second = m_tills[Ghost];
    if (live(Ghost))
        endRun(second);
    second = Till();
    second.number = m_tills[op.beside].number;
    second.lastRelease = op.lastRelease;
    // The server lost the till's link, and its keep-alive has not found it yet: the new run finds it over. It ticks
    // once the new run has started.
    Till& lapsing = m_tills[op.beside];
    if (op.lapse) {
        endLink(op.beside);
        m_runs[lapsing.session].lapsed = ++m_lives;
    }
    startRun(second, true, op.lapse ? op.beside : -1);
    if (op.lapse) {
        m_runs[lapsing.session].back = ++m_lives;
        use(lapsing);
        lapsing.tdm->ttpingTimer();
    }
}

void TillHarness::endRun(Till& t)
{
    if (dm == t.tdm.get())
        dm = nullptr;
    t.suspension.reset();
    t.cash.reset();
    t.settlement.reset();
    t.payments.reset();
    t.engine.reset();
    t.tdm.reset();
    t.host.reset();
    t.db = Db();
    if (!t.connection.isEmpty())
        Db::remove(t.connection);
    const auto ran = m_runs.find(t.session);
    if (ran == m_runs.end() || ran->second.ended)
        return;
    // The run is over once the server has let its link go; a program started again takes longer than that.
    for (int i = 0; i < 500 && TestDb::server() &&
                    db().scalar(QStringLiteral("SELECT 1 FROM pg_stat_activity WHERE application_name = ? AND datname "
                                               "= current_database()"),
                                {Tdm::SessionName(t.session)})
                        .isValid();
         ++i)
        QThread::msleep(10);
    ran->second.ended = ++m_lives;
}

void TillHarness::TearDown()
{
    for (Till& t : m_tills)
        endRun(t);
    m_relay.reset();
    m_display.close();
    if (TestDb::server())
        db().scalar(QStringLiteral("SELECT pg_advisory_unlock_all()"));
    RecordingDbTest::TearDown();
}

void TillHarness::use(Till& t)
{
    sale() = t.sale;
    run().SessionId = t.session;
    run().RunsLiveAtStart = t.liveAtStart;
    settings().StationNumber = t.number;
}

void TillHarness::leave(Till& t)
{
    t.sale = sale();
}

void TillHarness::arm(Till& t, const FaultPlan& f)
{
    if (f.statement) {
        m_relay->arm(relayFault(f.kind), f.at, f.counting);
        return;
    }
    db().scalar(QStringLiteral("SELECT setval('falha_contagem', 1, false)"));
    t.db.scalar(QStringLiteral("SELECT set_config('tavix.falha', ?, false), set_config('tavix.falha_em', ?, false), "
                               "set_config('tavix.falha_tabela', ?, false)"),
                {QString::fromLatin1(faultWord(f.kind)), QString::number(f.at), f.table});
}

bool TillHarness::disarm(Till& t, const FaultPlan& f)
{
    if (f.statement)
        return m_relay->disarm();
    try {
        t.db.scalar(QStringLiteral("SELECT set_config('tavix.falha', '', false)"));
    } catch (const DbError&) {
        // A link that is gone took its fault with it.
    }
    return true;
}

QByteArray TillHarness::printed() const
{
    QFile f(settings().PosPrinterName);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void TillHarness::endLink(int till)
{
    // Named by its run's session, which runs of other tests' databases may share.
    db().exec(QStringLiteral("SELECT pg_terminate_backend(pid, 5000) FROM pg_stat_activity WHERE application_name = ? "
                             "AND datname = current_database()"),
              {Tdm::SessionName(m_tills[till].session)});
}

void TillHarness::useSessions(bool on)
{
    settings().UseCashSessions = on;
}

QString TillHarness::booksMark(const Db& db)
{
    return db
        .scalar(QStringLiteral("SELECT (SELECT count(*) FROM documentos) || '/' || (SELECT count(*) FROM "
                               "saidascaixa) || '/' || (SELECT count(*) FROM entradascaixa)"))
        .toString();
}

std::optional<QString> TillHarness::shutElsewhere(int idcx, const QString& mark)
{
    // Another workstation waits for a row a till holds no longer than a moment.
    const QString name = QStringLiteral("retaguarda");
    std::optional<QString> told;
    {
        const Db office = TestDb::open(databaseName(), name);
        office.exec(QStringLiteral("SET lock_timeout = '300ms'"));
        if (booksMark(office) == mark) {
            told = QString();
            try {
                CashClosing(office, idcx, Day, CashDesk::BackOffice)
                    .close(::op().CurrentOperatorName, Clock::now(), CashClosing::WhenClosed::Recompute);
            } catch (const DbError& e) {
                told = e.message();
            }
        }
    }
    Db::remove(name);
    return told;
}

std::pair<QString, int> TillHarness::office(const Op& op)
{
    try {
        if (op.kind == Op::Shut) {
            // "Fechar" in the back office's list of cash closings: the session recomputed from what it filed, and
            // closed, whoever still has it open.
            const CashClosing closing(db(), op.idcx, Day, CashDesk::BackOffice);
            const CashClosing::Result r =
                closing.close(::op().CurrentOperatorName, Clock::now(), CashClosing::WhenClosed::Recompute);
            return {r == CashClosing::Result::Closed ? QString() : QStringLiteral("sessão não encontrada"), 0};
        }
        const DocKind kind = DocKind::fromSql(op.target.first);
        if (op.kind == Op::Cancel)
            CancelDocument(db(), kind, op.target.second, op.stock, Day);
        else if (op.kind == Op::Reactivate)
            ReactivateDocument(db(), kind, op.target.second, op.stock);
        else
            return {QString(), ConvertTicket(db(), op.target.second, shop::customer(op.customer), Day, Clock::now())};
    } catch (const DocumentRefused& r) {
        return {r.message(), 0};
    } catch (const DbError& r) {
        return {r.message(), 0};
    }
    return {QString(), 0};
}

} // namespace tillmodel
