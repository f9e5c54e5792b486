#include "tests/till/tillmodel.h"

#include "app/dbrow.h"
#include "backoffice/salesdocuments.h"

#include <QScopeGuard>

#include <algorithm>
#include <tuple>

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

const char* wayName(Way w)
{
    static const char* const names[] = {"cash",  "cheque",         "debit card", "credit card", "credit notes",
                                        "split", "split invoiced", "on account", "internal use"};
    return names[int(w)];
}

bool usesNotes(const Op& op)
{
    return op.kind == Op::Pay && (op.way == Way::Notes || op.way == Way::Split || op.way == Way::SplitInvoice) &&
           !op.notes.empty();
}

// The model's own arithmetic. A value kept with four decimals is num / den rounded once, ties to even; what is paid is
// rounded to the cent, halves away from zero.
Money ratio(__int128 num, __int128 den)
{
    if (den < 0) {
        num = -num;
        den = -den;
    }
    __int128 q = num / den;
    __int128 r = num % den;
    if (r < 0) {
        r += den;
        --q;
    }
    if (2 * r > den || (2 * r == den && q % 2 != 0))
        ++q;
    return Money::fromRaw(std::int64_t(q));
}
// The value without VAT of `valor` at `iva` percent.
Money withoutVat(Money valor, int iva)
{
    return ratio(__int128(valor.raw()) * 100, 100 + iva);
}
Money toCents(Money v)
{
    const std::int64_t raw = v.raw();
    const std::int64_t cents = (raw >= 0 ? raw + 50 : raw - 50) / 100;
    return Money::fromRaw(cents * 100);
}
// The discount voucher's value: what the customer paid but for the notes, less what the shop keeps of it, rounded to
// the cent.
Money voucherOf(Money paid, Money percent)
{
    return paid -
           toCents(ratio(__int128(paid.raw()) * (Money::fromUnits(100) - percent).raw(), Money::fromUnits(100).raw()));
}

Item goodsItem(int product, Money valor, int iva)
{
    return Item{product, valor, iva, std::nullopt, 0, {}};
}

Item itemOf(const QSqlRecord& r)
{
    const DbRow row(r);
    Item i;
    i.codigo = row.toInt(QStringLiteral("codigo"));
    i.valor = row.toMoney(QStringLiteral("valor"));
    i.iva = row.toInt(QStringLiteral("iva"));
    const QVariant doc = r.value(QStringLiteral("origemdoc"));
    const QVariant numero = r.value(QStringLiteral("origemnum"));
    if (!doc.isNull() && !numero.isNull())
        i.follows = DocId{doc.toString(), numero.toInt()};
    const QVariant cliente = r.value(QStringLiteral("origemcli"));
    i.customer = cliente.isNull() ? 0 : cliente.toInt();
    i.name = r.value(QStringLiteral("origemnome")).toString().toStdString();
    return i;
}

std::multiset<Item> bag(const std::vector<Item>& items)
{
    return {items.begin(), items.end()};
}

// Whether `part` is in `whole`, each item as often as it comes.
bool within(const std::vector<Item>& part, std::multiset<Item> whole)
{
    for (const Item& i : part) {
        const auto at = whole.find(i);
        if (at == whole.end())
            return false;
        whole.erase(at);
    }
    return true;
}

} // namespace

std::string describe(const std::vector<Item>& items)
{
    std::ostringstream o;
    o << "[";
    for (size_t i = 0; i < items.size(); ++i) {
        const Item& it = items[i];
        o << (i ? "; " : "");
        if (it.isValue())
            o << "note's value " << str(it.valor) << (it.follows ? " of " + str(*it.follows) : std::string())
              << (it.customer ? " for " + std::to_string(it.customer) : std::string())
              << (it.name.empty() ? std::string() : " (" + it.name + ")");
        else
            o << it.codigo << " " << str(it.valor);
    }
    o << "]";
    return o.str();
}

std::string Op::describe() const
{
    std::ostringstream o;
    static const char* const kinds[] = {"key",
                                        "pay",
                                        "issue a note",
                                        "return on a note",
                                        "park",
                                        "recall",
                                        "settle invoices",
                                        "move cash",
                                        "empty the sale",
                                        "open the session",
                                        "close the till",
                                        "kill the till",
                                        "close the cash session",
                                        "cancel",
                                        "reactivate",
                                        "convert into a cash sale"};
    if (kind >= Cancel)
        o << "back office: " << kinds[kind] << " " << str(target);
    else if (till == 2)
        o << "the old run alive after all: " << kinds[kind];
    else
        o << "till " << till + 1 << ": " << kinds[kind];
    switch (kind) {
    case Key:
        o << " product " << product;
        break;
    case Pay:
        o << " " << wayName(way) << (cashSale ? " as a cash sale" : "");
        if (way == Way::SplitInvoice)
            o << " (" << str(amount) << " in cash)";
        if (way == Way::Notes && !issueExcess)
            o << " (no excess note)";
        if (voucher)
            o << ", the voucher on" << (onDifference ? " (on the difference)" : "");
        if (giveUpNote)
            o << ", the note that follows given up";
        if (zeroValue)
            o << ", the note's value keyed as nothing";
        if (otherValue)
            o << ", the note's value keyed as another";
        break;
    case Bare:
        o << " of " << str(amount);
        break;
    case Return:
        if (std::find(restock.begin(), restock.end(), false) != restock.end()) {
            o << ", back into stock:";
            for (const bool b : restock)
                o << (b ? " yes" : " no");
        }
        break;
    case Recall:
        o << " " << parked;
        break;
    case Kill:
        o << (soon ? ", started again at once" : ", started again long after")
          << (alive ? ", the old run alive after all" : "");
        break;
    case Cancel:
        o << (stock ? ", its goods back into stock" : ", its goods left out of stock");
        break;
    case Reactivate:
        o << (stock ? ", its goods taken out of stock again" : ", the stock left as it is");
        break;
    case Move:
        o << (in ? " in " : " out ") << str(amount);
        break;
    default:
        break;
    }
    if (customer && kind != Key && kind != Park && kind != Recall && kind != Move && kind != Empty && kind != Cancel &&
        kind != Reactivate)
        o << " for customer " << customer;
    if (!notes.empty()) {
        o << " with notes";
        for (int n : notes)
            o << " " << n;
    }
    if (tick)
        o << ", the keep-alive ticking in its dialogs";
    if (cutAt)
        o << ", the server ending the link as the keep-alive ticks in dialog " << cutAt;
    if (fault.kind != Fault::None) {
        static const char* const counted[] = {"statement ", "COMMIT ", "statement ending its transaction "};
        o << ", fault: " << name(fault.kind) << " at " << (fault.statement ? counted[int(fault.counting)] : "row ")
          << fault.at;
        if (!fault.table.isEmpty())
            o << " of " << str(fault.table);
    }
    if (!race.empty()) {
        o << ", while its dialog is open {";
        for (size_t i = 0; i < race.size(); ++i)
            o << (i ? "; " : "") << race[i].describe();
        o << "}";
    }
    return o.str();
}

void TillMoney::SetUpTestSuite()
{
    RecordingDbTest::SetUpTestSuite();
    addProductColumns();
}

std::string TillMoney::nameOf(int code)
{
    return code ? str(customer(code).name) : std::string();
}

DocumentCustomer TillMoney::customer(int code)
{
    for (size_t i = 0; i < std::size(Customers); ++i)
        if (Customers[i] == code)
            return {code, QString::fromUtf8(CustomerNames[i]), QString(), QStringLiteral("501234567")};
    return {code};
}

Money TillMoney::price(int product) const
{
    return product == 11 ? recfx::m("12.5") : product == 12 ? recfx::m("0.8") : recfx::m("4.2");
}

Money TillMoney::cost(int product) const
{
    return product == 11 ? recfx::m("8") : product == 12 ? recfx::m("0.3") : recfx::m("2.5");
}

int TillMoney::vat(int product) const
{
    return product == 11 ? 23 : product == 12 ? 6 : 13;
}

DocLine TillMoney::lineOf(int codigo, int iva, Money unit, Money valor, bool creditNote, Money stock) const
{
    const Money sign = Money::fromUnits(creditNote ? -1 : 1);
    DocLine l;
    l.codigo = codigo;
    l.iva = iva;
    l.qtd = sign;
    l.punit = unit;
    l.total = creditNote ? -valor : valor;
    l.net = creditNote ? -withoutVat(valor, iva) : withoutVat(valor, iva);
    // One of each: the discount is what the price asks beyond the value, never on a credit note.
    l.desconto = !creditNote && unit > valor ? unit - valor : Money();
    l.qtdstock = stock;
    return l;
}

void TillMoney::SetUp()
{
    RecordingDbTest::SetUp();
    if (IsSkipped())
        return;
    m_docs.clear();
    m_notes.clear();
    m_used.clear();
    m_invoices.clear();
    m_stock.clear();
    m_debt.clear();
    m_parked.clear();
    m_moved.clear();
    m_closed.clear();
    m_float.clear();
    m_owed.clear();
    m_issued.clear();
    m_turn.clear();
    m_runs.clear();
    m_converted.clear();
    m_sales = 0;
    m_nested = -1;
    m_raceFailed = false;
    for (int i = 0; i < 3; ++i) {
        m_strays[i].clear();
        m_summary[i].clear();
    }
    clearTables({"suspenso", "suspext", "ncemitida", "entradascaixa", "saidascaixa", "FAorigTemp", "FAdestTemp",
                 "sessoes", "prodtemp", "srxclientes", "idxserver", "ncdevida", "TKConvert", "pagtickets", "movstock"});
    for (const int p : Products) {
        db().exec(QStringLiteral("INSERT INTO produtos (codigo, descricao, precovenda, precocompra, iva, unidade, "
                                 "balanca, tamcor, edicoes, precovariavel, retalho) VALUES (?, ?, ?, ?, ?, 1, 0, 0, 0, "
                                 "0, 1)"),
                  {p, QStringLiteral("Artigo %1").arg(p), price(p).toVariant(), cost(p).toVariant(), vat(p)});
        setStock(p, "100");
        m_stock[p] = recfx::m("100");
    }
    // Ana owes an invoice of more than two decimals besides hers of 12,50.
    addCustomer(20, "Maria", "28.4");
    addCustomer(30, "José", "30");
    addCustomer(40, "Ana", "22.8333");
    m_debt = {{20, recfx::m("28.4")}, {30, recfx::m("30")}, {40, recfx::m("22.8333")}};
    // José owes FA 1, Maria FA 2 and 4, Ana FA 3 and 5; notes 1 to 6 are still to be used.
    const auto seed = [this](const char* doc, int numero, Money total, int cliente, int tipo, int pagamento,
                             Money deve) {
        db().exec(
            QStringLiteral("INSERT INTO documentos (data, numero, doc, cliente, total, liquido, anulado, pago, "
                           "tipo, pagamento, deve, idcx) VALUES ('2026-05-01', ?, ?, ?, ?, ?, 0, 0, ?, ?, ?, 100)"),
            {numero, QString::fromLatin1(doc), cliente, total.toVariant(), total.toVariant(), tipo, pagamento,
             deve.toVariant()});
        Expected e;
        e.doc = QString::fromLatin1(doc);
        e.total = total;
        e.net = total;
        e.cliente = cliente;
        e.tipo = tipo;
        e.pagamento = pagamento;
        e.deve = deve;
        e.idcx = 100;
        e.seeded = true;
        m_docs[{e.doc, numero}] = e;
    };
    seed("FA", 1, recfx::m("30"), 30, 1, 5, recfx::m("30"));
    seed("FA", 2, recfx::m("20"), 20, 1, 5, recfx::m("20"));
    seed("FA", 3, recfx::m("12.5"), 40, 1, 5, recfx::m("12.5"));
    seed("FA", 4, recfx::m("8.4"), 20, 1, 5, recfx::m("8.4"));
    seed("FA", 5, recfx::m("10.3333"), 40, 1, 5, recfx::m("10.3333"));
    m_invoices = {{1, {30, recfx::m("30")}},
                  {2, {20, recfx::m("20")}},
                  {3, {40, recfx::m("12.5")}},
                  {4, {20, recfx::m("8.4")}},
                  {5, {40, recfx::m("10.3333")}}};
    const char* const notes[] = {"50", "60", "20", "15", "7.5", "3.3333"};
    for (int n = 1; n <= 6; ++n) {
        seed("NC", n, -recfx::m(notes[n - 1]), 0, 1, 7, Money());
        m_notes[n] = recfx::m(notes[n - 1]);
    }
    db().exec(QStringLiteral("UPDATE numdoc SET fa = 5, nc = 6"));
    db().exec(QStringLiteral("INSERT INTO caixa (data, idcx, caixa, empid, status, saldoinicial) "
                             "VALUES (?, 101, 2, 3, 1, 0)"),
              {Day});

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
    for (int i = 0; i < 2; ++i) {
        Till& t = m_tills[i];
        t.number = i + 1;
        t.idcx = 100 + i;
        t.screen = Screen();
        startRun(t, false);
    }
}

void TillMoney::startRun(Till& t, bool open)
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
    // A start that cannot reach the server, or that the server refuses, ends there; the operator starts the program
    // again.
    t.connection = QStringLiteral("caixa%1-%2").arg(t.number).arg(++m_started);
    for (int tries = 0;; ++tries) {
        try {
            t.db = Db::open(m_relay->params(databaseName()), t.connection);
            t.tdm = std::make_unique<Tdm>();
            t.tdm->cn = t.db;
            use(t);
            t.session = t.tdm->RegisterSession(0, QStringLiteral("caixa%1").arg(t.number), t.number);
            m_runs[t.session] = t.number;
            // The clean-up of runs that are over, a statement a table, holds none of the faults looked for here.
            m_relay->hold(true);
            const auto counted = qScopeGuard([this] { m_relay->hold(false); });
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

void TillMoney::endRun(Till& t)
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
}

void TillMoney::TearDown()
{
    for (Till& t : m_tills)
        endRun(t);
    m_relay.reset();
    m_display.close();
    if (TestDb::server())
        db().scalar(QStringLiteral("SELECT pg_advisory_unlock_all()"));
    RecordingDbTest::TearDown();
}

void TillMoney::use(Till& t)
{
    sale() = t.sale;
    run().SessionId = t.session;
    settings().StationNumber = t.number;
}

void TillMoney::leave(Till& t)
{
    t.sale = sale();
}

void TillMoney::arm(Till& t, const FaultPlan& f)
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

bool TillMoney::disarm(Till& t, const FaultPlan& f)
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

QByteArray TillMoney::printed() const
{
    QFile f(settings().PosPrinterName);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void TillMoney::endLink(int till)
{
    // Named by its run's session, which runs of other tests' databases may share.
    db().exec(QStringLiteral("SELECT pg_terminate_backend(pid, 5000) FROM pg_stat_activity WHERE application_name = ? "
                             "AND datname = current_database()"),
              {Tdm::SessionName(m_tills[till].session)});
}

bool TillMoney::fail(const std::string& what)
{
    std::string story;
    for (const std::string& s : m_story)
        story += "  " + s + "\n";
    ADD_FAILURE() << m_where << ": " << what << "\nsteps:\n" << story;
    return false;
}

std::vector<Item> TillMoney::shown(const Till& t) const
{
    std::vector<Item> out;
    for (const QSqlRecord& r : t.engine->lines())
        out.push_back(itemOf(r));
    return out;
}

std::vector<std::pair<int, Item>> TillMoney::sessionLines(int session) const
{
    std::vector<std::pair<int, Item>> out;
    for (const QSqlRecord& r :
         db().rows(QStringLiteral("SELECT * FROM consumo WHERE sessao = ? ORDER BY id"), {session}))
        out.emplace_back(r.value(QStringLiteral("id")).toInt(), itemOf(r));
    return out;
}

std::optional<DocId> TillMoney::standing(const DocId& sale) const
{
    const auto at = m_docs.find(sale);
    if (at == m_docs.end())
        return std::nullopt;
    if (!at->second.cancelled)
        return sale;
    const auto made = m_converted.find(sale.second);
    if (sale.first == QStringLiteral("TK") && made != m_converted.end())
        return standing({QStringLiteral("VD"), made->second});
    return std::nullopt;
}

bool TillMoney::usable(int note) const
{
    return !m_used.count(note) && !m_docs.at({QStringLiteral("NC"), note}).cancelled;
}

bool TillMoney::issuable(const DocId& sale) const
{
    return standing(sale) && !m_issued.count(sale);
}

Item TillMoney::owedLine(const DocId& sale) const
{
    const Owed& o = m_owed.at(sale);
    Item i;
    i.codigo = 0;
    i.valor = o.valor;
    i.iva = o.vat ? o.vat : settings().CreditNoteVat;
    i.follows = sale;
    i.customer = o.customer;
    i.name = nameOf(o.customer);
    return i;
}

int TillMoney::seedNote(Money value)
{
    const int numero = db().scalar(QStringLiteral("UPDATE numdoc SET nc = nc + 1 RETURNING nc")).toInt();
    db().exec(QStringLiteral("INSERT INTO documentos (data, numero, doc, cliente, total, liquido, anulado, pago, tipo, "
                             "pagamento, deve, idcx) VALUES ('2026-05-01', ?, 'NC', 0, ?, ?, 0, 0, 1, 7, 0, 100)"),
              {numero, (-value).toVariant(), (-value).toVariant()});
    Expected e;
    e.doc = QStringLiteral("NC");
    e.total = -value;
    e.net = -value;
    e.tipo = 1;
    e.pagamento = 7;
    e.idcx = 100;
    e.seeded = true;
    m_docs[{e.doc, numero}] = e;
    m_notes[numero] = value;
    return numero;
}

void TillMoney::seedInvoice(int customer, Money value)
{
    const int numero = db().scalar(QStringLiteral("UPDATE numdoc SET fa = fa + 1 RETURNING fa")).toInt();
    db().exec(QStringLiteral("INSERT INTO documentos (data, numero, doc, cliente, total, liquido, anulado, pago, tipo, "
                             "pagamento, deve, idcx) VALUES ('2026-05-01', ?, 'FA', ?, ?, ?, 0, 0, 1, 5, ?, 100)"),
              {numero, customer, value.toVariant(), value.toVariant(), value.toVariant()});
    db().exec(QStringLiteral("UPDATE clientes SET valordivida = valordivida + ? WHERE codigo = ?"),
              {value.toVariant(), customer});
    Expected e;
    e.doc = QStringLiteral("FA");
    e.total = value;
    e.net = value;
    e.cliente = customer;
    e.tipo = 1;
    e.pagamento = 5;
    e.deve = value;
    e.idcx = 100;
    e.seeded = true;
    m_docs[{e.doc, numero}] = e;
    m_invoices[numero] = {customer, value};
    m_debt[customer] += value;
}

std::optional<Item> TillMoney::surfacing(int till) const
{
    const Till& t = m_tills[till];
    // A station runs once: the lines of its earlier runs are this run's, and hold nothing against it, whatever station
    // owes them; a line of this session the screen does not show is no sale's. Any other line, of a screen or of a
    // parked sale, holds what it carries.
    std::set<DocId> held, inherited;
    for (const QSqlRecord& r :
         db().rows(QStringLiteral("SELECT sessao, origemdoc, origemnum FROM consumo WHERE origemnum IS NOT NULL AND "
                                  "sessao <> ? UNION ALL SELECT NULL, origemdoc, origemnum FROM suspext WHERE "
                                  "origemnum IS NOT NULL"),
                   {t.session})) {
        const QVariant session = r.value(0);
        const auto run = session.isNull() ? m_runs.end() : m_runs.find(session.toInt());
        const bool earlier = run != m_runs.end() && run->second == t.number && run->first < t.session;
        (earlier ? inherited : held).insert({r.value(1).toString(), r.value(2).toInt()});
    }
    std::optional<std::pair<int, DocId>> oldest;
    for (const auto& [sale, o] : m_owed)
        if ((o.station == t.number || inherited.count(sale)) && issuable(sale) && !held.count(sale) &&
            (!oldest || o.order < oldest->first))
            oldest = std::pair(o.order, sale);
    if (!oldest)
        return std::nullopt;
    return owedLine(oldest->second);
}

void TillMoney::race(Till& t, const Op& op)
{
    if (op.race.empty())
        return;
    // The other till's steps run now, while this one waits in its dialog: nothing of them is this step's fault.
    leave(t);
    const Settings kept = settings();
    const std::string where = m_where;
    const qsizetype ui = m_ui.shown().size();
    m_relay->hold(true);
    m_nested = op.till;
    {
        // The other till is another program: nothing it records is this till's operation's.
        const DbOperationAside otherRun;
        for (const Op& other : op.race) {
            if (!step(other)) {
                m_raceFailed = true;
                break;
            }
        }
    }
    m_nested = -1;
    m_relay->hold(false);
    m_ui.truncate(ui);
    m_printMark = printed().size();
    m_displayBefore = m_display.lower();
    m_where = where;
    settings() = kept;
    use(t);
}

std::vector<Attempt> TillMoney::plan(Till& t, const Op& op)
{
    std::vector<Attempt> out;
    const Screen& s = t.screen;
    const auto unused = [this](const std::vector<int>& notes) {
        return std::all_of(notes.begin(), notes.end(), [this](int n) { return usable(n); });
    };
    Money named;
    for (const int n : op.notes)
        named += m_notes.at(n);
    std::vector<Item> goods, values;
    for (const Item& i : s.items)
        (i.isValue() ? values : goods).push_back(i);
    switch (op.kind) {
    case Op::Pay: {
        Attempt a;
        a.what = "the sale";
        Expected e;
        e.doc = op.cashSale ? QStringLiteral("VD") : QStringLiteral("TK");
        e.idcx = t.idcx;
        e.cliente = op.cashSale ? op.customer : 0;
        Money total;
        for (const Item& g : goods) {
            const Money valor = op.way == Way::Internal ? cost(g.codigo) : g.valor;
            total += valor;
            e.stock[g.codigo] -= Money::fromUnits(1);
            e.lines.insert(lineOf(g.codigo, g.iva, op.way == Way::Internal ? valor : price(g.codigo), valor, false,
                                  -Money::fromUnits(1)));
            e.vat[g.iva] += valor;
            e.net += withoutVat(valor, g.iva);
        }
        e.total = total;
        a.valid = !s.stale() && !goods.empty() && values.empty() && unused(op.notes);
        // What the sale owes its customer beside it: the excess of its notes, or the voucher for the next purchase.
        std::optional<Owed> owes;
        switch (op.way) {
        case Way::Cash:
        case Way::Cheque:
        case Way::DebitCard:
        case Way::CreditCard:
            e.pagamento = int(op.way) + 1;
            if (op.voucher)
                owes = Owed{2, voucherOf(total, recfx::m("10")), 23, e.cliente, t.number};
            break;
        case Way::Notes:
            e.pagamento = 8;
            for (const int n : op.notes)
                e.notes[n] = m_notes.at(n);
            a.valid = a.valid && named >= total;
            if (named > total && op.issueExcess)
                owes = Owed{1, named - total, 0, e.cliente, t.number};
            break;
        case Way::Split:
            e.pagamento = 9;
            for (const int n : op.notes)
                e.notes[n] = m_notes.at(n);
            if (toCents(total) != named)
                e.parts.insert({1, toCents(total) - named});
            if (named > Money())
                e.parts.insert({8, named});
            a.valid = a.valid && named <= toCents(total);
            if (op.voucher && (named.isZero() || op.onDifference))
                owes = Owed{2, voucherOf(total - named, recfx::m("10")), 23, e.cliente, t.number};
            break;
        case Way::SplitInvoice: {
            e.doc = QStringLiteral("FA");
            e.cliente = op.customer;
            e.pagamento = 9;
            e.tipo = 1;
            e.deve = toCents(total) - op.amount - named;
            e.debt[op.customer] = e.deve;
            a.valid = a.valid && e.deve > Money();
            a.docs.push_back(e);
            if (op.amount + named > Money()) {
                Expected r;
                r.doc = QStringLiteral("RC");
                r.total = op.amount + named;
                r.net = r.total;
                r.cliente = op.customer;
                r.pagamento = 9;
                r.idcx = t.idcx;
                r.receipt = true;
                for (const int n : op.notes)
                    r.notes[n] = m_notes.at(n);
                if (op.amount != Money())
                    r.parts.insert({1, op.amount});
                if (named > Money())
                    r.parts.insert({8, named});
                a.docs.push_back(r);
            }
            out.push_back(a);
            return out;
        }
        case Way::Account:
            e.doc = QStringLiteral("FA");
            e.cliente = op.customer;
            e.pagamento = 5;
            e.tipo = 1;
            e.deve = total;
            e.debt[op.customer] = total;
            break;
        case Way::Internal:
            e.pagamento = 6;
            e.tipo = 1;
            e.deve = total;
            break;
        }
        // A voucher of nothing is issued all the same, as the percentage gives it; but nobody is owed it.
        if (owes && owes->valor > Money())
            e.owes = owes;
        a.docs.push_back(e);
        out.push_back(a);
        if (owes) {
            // The note that issues it: its customer is the sale's, or the one picked for it.
            Attempt x;
            x.what = owes->tipo == 1 ? "the note of the excess" : "the discount voucher";
            x.givenUp = op.giveUpNote;
            // A value keyed as nothing, or as other than what the sale owes, issues nothing.
            x.valid = !op.zeroValue && !op.otherValue;
            Expected n;
            n.doc = QStringLiteral("NC");
            n.total = -owes->valor;
            n.net = -withoutVat(owes->valor, 23);
            n.cliente = op.customer;
            n.pagamento = 7;
            n.tipo = 1;
            n.idcx = t.idcx;
            n.followUp = true;
            n.lines.insert(lineOf(0, 23, owes->valor, owes->valor, true, Money()));
            n.vat[23] = owes->valor;
            x.docs.push_back(n);
            out.push_back(x);
        }
        break;
    }
    case Op::Bare:
    case Op::Return: {
        Attempt a;
        a.what = op.kind == Op::Bare ? "the credit note" : "the credit note of the goods returned";
        Expected e;
        e.doc = QStringLiteral("NC");
        e.cliente = op.customer;
        e.pagamento = 7;
        e.tipo = 1;
        e.idcx = t.idcx;
        std::vector<Item> lines = s.items;
        if (op.kind == Op::Bare) {
            lines = {Item{0, op.amount, 23, std::nullopt, op.customer, nameOf(op.customer)}};
            a.valid = s.empty();
        }
        Money total;
        bool excess = false;
        bool theirs = true;
        size_t asked = 0;
        for (const Item& i : lines) {
            total += i.valor;
            if (i.isValue()) {
                excess = excess || i.follows.has_value();
                theirs = theirs && (i.customer == 0 || i.customer == op.customer);
                // What a sale owes is issued once, while its sale stands: by the document it stands as now.
                if (i.follows) {
                    e.claim = i.follows;
                    e.follows = standing(*i.follows);
                    theirs = theirs && issuable(*i.follows);
                }
                e.lines.insert(lineOf(0, i.iva, i.valor, i.valor, true, Money()));
            } else {
                // Each product asks whether its goods go back; a no leaves its stock as it is.
                const bool back = asked < op.restock.size() ? op.restock[asked] : true;
                ++asked;
                if (back)
                    e.stock[i.codigo] += Money::fromUnits(1);
                e.lines.insert(lineOf(i.codigo, i.iva, i.valor, i.valor, true, back ? Money::fromUnits(1) : Money()));
            }
            e.vat[i.iva] += i.valor;
            e.net -= withoutVat(i.valor, i.iva);
        }
        e.total = -total;
        if (op.kind == Op::Return)
            // An excess goes on a note of its own; every value is the customer's it was keyed for.
            a.valid = !s.stale() && !s.empty() && theirs && (!excess || (goods.empty() && values.size() == 1));
        out.push_back(a);
        out.back().docs.push_back(e);
        break;
    }
    case Op::Settle: {
        Attempt a;
        a.what = "the receipt";
        Expected e;
        e.doc = QStringLiteral("RC");
        e.cliente = op.customer;
        e.pagamento = 9;
        e.idcx = t.idcx;
        // Each invoice is asked for in its cents; the debt goes down by what it owed.
        Money due;
        for (const auto& [numero, invoice] : m_invoices)
            if (invoice.customer == op.customer && !invoice.settled) {
                e.settles[numero] = invoice.deve;
                due += toCents(invoice.deve);
                e.debt[op.customer] -= invoice.deve;
            }
        e.total = due;
        e.net = due;
        for (const int n : op.notes)
            e.notes[n] = m_notes.at(n);
        if (due != named)
            e.parts.insert({1, due - named});
        if (named > Money())
            e.parts.insert({8, named});
        a.valid = !e.settles.empty() && unused(op.notes) && named <= due;
        a.docs.push_back(e);
        out.push_back(a);
        break;
    }
    case Op::Move: {
        Attempt a;
        a.what = "the cash movement";
        a.movement = CashMovement{op.in, op.amount, QString()};
        out.push_back(a);
        break;
    }
    case Op::Open:
    case Op::Closing: {
        Attempt a;
        a.what = op.kind == Op::Open ? "the cash session's opening" : "the cash closing";
        (op.kind == Op::Open ? a.opening : a.closing) = true;
        out.push_back(a);
        break;
    }
    default:
        break;
    }
    return out;
}

void TillMoney::perform(Till& t, const Op& op)
{
    Host& h = *t.host;
    h.plan = Host::Plan();
    h.gaveUp = false;
    h.handed = false;
    // The keep-alive ticks inside the step's dialogs; at the dialog `cutAt` the server has just ended the till's link
    // (a restart), and the tick is the first to find it lost.
    if (op.tick || op.cutAt)
        h.plan.duringDialog = [this, &t, op, dialogs = 0]() mutable {
            if (++dialogs == op.cutAt)
                endLink(op.till);
            t.tdm->ttpingTimer();
        };
    // The credit notes handed over, listed as the dialogs list them; then the other till does what races this step.
    const auto hand = [this, &t, &h, op](Money amount, NotesFor f) -> std::optional<Money> {
        try {
            CreditNoteSelection listed(t.db, t.session, f);
            listed.start(amount);
            for (const int n : op.notes) {
                const QString refusal = listed.add(n);
                EXPECT_EQ(str(refusal), "") << "note " << n;
                if (!refusal.isEmpty()) {
                    h.failed(refusal);
                    return std::nullopt;
                }
            }
            const Money sum = listed.sum();
            h.handed = true;
            race(t, op);
            return sum;
        } catch (const DbError& e) {
            h.failed(e.message());
            return std::nullopt;
        }
    };
    Settings& st = settings();
    switch (op.kind) {
    case Op::Key:
        t.engine->AddProductByCode(op.product);
        break;
    case Op::Pay:
        st.CreditNoteMode = op.voucher ? 1 : 0;
        st.DiscountOnDifference = op.onDifference;
        if (op.cashSale) {
            t.engine->makeCashSale();
            h.plan.customers << customer(op.customer);
        } else {
            t.engine->makeTicket();
        }
        // The note that follows the sale goes to the customer picked for it, unless the operator gives it up.
        if (!op.giveUpNote && (op.way == Way::Notes || (op.voucher && !op.cashSale)))
            h.plan.customers << customer(op.customer);
        h.plan.proposedValue = !op.zeroValue && !op.otherValue;
        if (op.zeroValue)
            h.plan.noteValue = CreditNoteAmount{Money(), 23};
        if (op.otherValue) // more than any sale here owes
            h.plan.noteValue = CreditNoteAmount{recfx::m("999.99"), 23};
        switch (op.way) {
        case Way::Cash:
            t.payments->payCash();
            break;
        case Way::Cheque:
            t.payments->payByCheque();
            break;
        case Way::DebitCard:
            t.payments->payByDebitCard();
            break;
        case Way::CreditCard:
            t.payments->payByCreditCard();
            break;
        case Way::Notes:
            h.plan.creditNotes = [hand, op](Money due) -> std::optional<CreditNotesPayment> {
                const std::optional<Money> sum = hand(due, NotesFor::Sale);
                if (!sum)
                    return std::nullopt;
                return CreditNotesPayment{*sum, *sum > due ? *sum - due : Money(), op.issueExcess && *sum > due};
            };
            t.payments->payWithCreditNotes();
            break;
        case Way::Split:
        case Way::SplitInvoice:
            h.plan.split = [hand, op](Money due) -> std::optional<Payment> {
                Payment p;
                p.PaymentCode = PaymentKind::Split;
                Money named;
                if (!op.notes.empty()) {
                    const std::optional<Money> sum = hand(due, NotesFor::Sale);
                    if (!sum)
                        return std::nullopt;
                    named = *sum;
                }
                p.SplitCreditNotes = named;
                if (op.way == Way::SplitInvoice) {
                    sale().setCustomer(customer(op.customer));
                    p.SplitCash = op.amount;
                    p.SplitInvoice = due - op.amount - named;
                    p.AmountTendered = op.amount + named;
                    p.DocPending = 1;
                } else {
                    p.SplitCash = due - named;
                    p.AmountTendered = due;
                }
                return p;
            };
            t.payments->paySplit();
            break;
        case Way::Account:
            h.plan.customers << customer(op.customer);
            t.payments->chargeToAccount();
            break;
        case Way::Internal:
            t.payments->recordInternalUse();
            break;
        }
        st.CreditNoteMode = 0;
        st.DiscountOnDifference = false;
        break;
    case Op::Bare:
    case Op::Return:
        h.plan.customers << customer(op.customer);
        h.plan.whileCustomerAsked = [this, &t, op] { race(t, op); };
        h.plan.noteValue = CreditNoteAmount{op.amount, 23};
        h.plan.restock = std::deque<bool>(op.restock.begin(), op.restock.end());
        t.payments->refundWithCreditNote();
        break;
    case Op::Park:
        t.suspension->suspendSale();
        break;
    case Op::Recall:
        h.plan.recover = [this, &t, &h, op]() -> std::optional<RecoveredSale> {
            race(t, op);
            try {
                const std::optional<RecoveredSale> d = SuspendedSales(t.db).recover(op.parked, t.session);
                if (!d)
                    h.failed(QStringLiteral("Esta venda já foi recuperada noutro posto!"));
                return d;
            } catch (const DbError& e) {
                h.failed(e.message());
                return std::nullopt;
            }
        };
        t.suspension->recallSuspendedSale();
        break;
    case Op::Settle:
        h.plan.customers << customer(op.customer);
        h.plan.invoices = [&t, &h](int c) {
            try {
                InvoiceSelection chosen(t.db, t.session);
                chosen.load(c);
                chosen.addAll();
                return true;
            } catch (const DbError& e) {
                h.failed(e.message());
                return false;
            }
        };
        h.plan.settleSplit = [this, &t, hand, op](Money due) -> std::optional<Payment> {
            Payment p;
            p.PaymentCode = PaymentKind::Split;
            if (!op.notes.empty()) {
                const std::optional<Money> sum = hand(due, NotesFor::Settlement);
                if (!sum)
                    return std::nullopt;
                p.SplitCreditNotes = *sum;
            } else {
                race(t, op);
            }
            p.SplitCash = due - p.SplitCreditNotes;
            p.AmountTendered = due;
            return p;
        };
        t.settlement->settleInvoices();
        break;
    case Op::Move:
        h.plan.movement = CashMovement{op.in, op.amount, QString()};
        t.cash->moveCash();
        break;
    case Op::Empty:
        t.engine->emptySale();
        break;
    case Op::Closing:
        h.plan.closing = true;
        t.cash->closeCashSession();
        break;
    case Op::Open:
        h.plan.openingFloat = op.amount;
        dm = t.tdm.get();
        t.cash->openCashSession();
        break;
    case Op::Close:
        // The screen closes with its sale on it, the run ends; a new one starts on the till, but for a run alive after
        // all, whose station runs already.
        t.engine->closeSale();
        t.engine->guarded([&t] { t.tdm->DeleteSession(); });
        leave(t);
        if (op.till == Ghost)
            break;
        endRun(t);
        startRun(t, true);
        use(t);
        break;
    case Op::Kill: {
        // The program dies, its link with it. Started again long after, its run is found over (its session's row gone
        // with no sign of life); started again at once, its run still looks alive, and the station's new run owns
        // what it held. Or the old run was only frozen: it goes on beside the new one.
        leave(t);
        if (!op.soon)
            db().exec(QStringLiteral("DELETE FROM sessoes WHERE sessao = ?"), {t.session});
        if (op.alive) {
            endRun(m_tills[Ghost]);
            m_tills[Ghost] = std::move(t);
            m_strays[Ghost] = std::exchange(m_strays[op.till], {});
            m_summary[Ghost] = std::exchange(m_summary[op.till], {});
            Till next;
            next.number = m_tills[Ghost].number;
            next.idcx = m_tills[Ghost].idcx;
            t = std::move(next);
        } else {
            endRun(t);
        }
        startRun(t, true);
        use(t);
        break;
    }
    case Op::Cancel:
    case Op::Reactivate:
    case Op::Convert:
        break; // the back office's, played by office()
    }
}

bool TillMoney::step(const Op& op)
{
    // A recall of no sale named takes back the newest one parked.
    if (op.kind == Op::Recall && op.parked == 0 && !m_parked.empty()) {
        Op newest = op;
        newest.parked = m_parked.rbegin()->first;
        return step(newest);
    }
    Till& t = m_tills[op.till];
    ++m_step;
    Clock::set(Now.addSecs(m_step));
    m_where = "step " + std::to_string(m_step) + " (" + op.describe() + ")";
    m_story.push_back(std::to_string(m_step) + ". " + op.describe());
    if (op.kind >= Op::Cancel) {
        m_met = false; // the back office meets no fault
        return office(op) && (m_quiet || consistent(m_where));
    }
    use(t);
    std::vector<Attempt> attempts = plan(t, op);
    t.host->told.clear();
    t.host->dialogs.clear();
    const qsizetype uiBefore = m_ui.shown().size();
    const int cuts = m_relay->cuts();
    const int losses = m_relay->losses();
    m_printMark = printed().size();
    m_displayBefore = m_display.lower();
    const int session = t.session;
    const bool parkedBefore = m_parked.count(op.parked) != 0;
    if (op.fault.kind != Fault::None)
        arm(t, op.fault);
    perform(t, op);
    bool met = true;
    if (op.fault.kind != Fault::None)
        met = disarm(t, op.fault);
    m_met = met;
    leave(t);
    if (m_raceFailed)
        return false;
    // The next statement in turn for the next fault of this kind of step; past the last, the first again.
    if (op.fault.statement && op.fault.counting == LinkRelay::Counting::Every) {
        const int kind = int(op.kind) * 16 + int(op.way);
        m_turn[kind] = met ? op.fault.at + 1 : 1;
    }
    QList<Notice> told = t.host->told;
    for (const Ui::Message& shown : m_ui.shown().mid(uiBefore))
        told << Notice::error(shown.text);
    // A recall's parked sale another till took meanwhile is no longer this one's to take.
    Op played = op;
    if (op.kind == Op::Recall && parkedBefore && !m_parked.count(op.parked))
        played.parked = -1;
    if ((op.kind == Op::Close || op.kind == Op::Kill) && !op.alive) {
        // What the old run left in its session is no till's: it goes with that run.
        const auto left = sessionLines(session);
        std::vector<Item> items;
        for (const auto& [id, item] : left)
            items.push_back(item);
        std::vector<Item> had = t.screen.items;
        had.insert(had.end(), m_strays[op.till].begin(), m_strays[op.till].end());
        if (!within(items, bag(had)))
            return fail("the run that ended left lines its sale never held: " + describe(items));
        if (op.kind == Op::Kill && !op.soon && !left.empty())
            return fail("the clean-up after a run that died left its lines: " + describe(items));
        t.screen = Screen();
        m_strays[op.till].clear();
        m_summary[op.till].clear();
    }
    const bool ok = resolve(t, played, attempts, told, m_relay->cuts() - cuts, m_relay->losses() - losses,
                            printed().mid(m_printMark));
    // The run alive after all, closed, is over.
    if (op.kind == Op::Close && op.till == Ghost)
        endRun(t);
    return ok && (m_quiet || consistent(m_where));
}

bool TillMoney::resolve(Till& t, const Op& op, std::vector<Attempt>& attempts, const QList<Notice>& told, int cuts,
                        int losses, const QByteArray& printedNow)
{
    // What was told, by what it speaks of: the note that follows a sale, or the operation itself. A receipt or stock
    // of the invoicing database that failed after a commit says that it was recorded.
    QStringList main, follow;
    bool slip = false; // the note's value keyed as nothing or as another, refused by its dialog
    for (const Notice& n : told) {
        if (n.kind != Notice::Kind::Error && n.kind != Notice::Kind::Warning)
            continue;
        if (n.text.contains(QStringLiteral("deve ser superior a zero"))) {
            if (!op.zeroValue)
                return fail("told \"" + str(n.text) + "\" of a value nobody keyed as nothing");
            slip = true;
            continue;
        }
        if (n.text.contains(QStringLiteral("O valor da nota de crédito é o que a venda"))) {
            if (!op.otherValue)
                return fail("told \"" + str(n.text) + "\" of a value nobody keyed as another");
            slip = true;
            continue;
        }
        if (toldBy(n.text) == Told::Contradicting)
            return fail("told \"" + str(n.text) +
                        "\", which says both that nothing was recorded and that nobody knows");
        if (n.text.contains(QStringLiteral("não foi impresso")) ||
            n.text.contains(QStringLiteral("stock da facturação")) || n.text.contains(QStringLiteral("sinal de vida")))
            continue;
        (n.text.contains(QStringLiteral("que se lhe segue")) ? follow : main) << n.text;
    }
    const QString words = (main + follow).join(u'\n');
    const bool failed = !(main.isEmpty() && follow.isEmpty());
    if (op.kind == Op::Settle)
        t.receiptNotesMayStay = failed;
    // A stale screen may hear that its lines are gone.
    if (attempts.empty() && op.fault.kind == Fault::None && failed && !t.screen.stale() && op.kind != Op::Recall &&
        op.kind != Op::Close && op.kind != Op::Kill)
        return fail("told \"" + str(words) + "\" where nothing could fail");
    // Not known: the link was lost in or after a commit, or the screen shows lines that left the session meanwhile.
    const bool mayNotKnow = cuts > 0 || t.screen.stale();
    if (!mayNotKnow && toldBy(words) == Told::Unknown)
        return fail("told \"" + str(words) + "\" with no link lost in or after a commit");

    // What was told of each attempt; the note that follows a sale is tried only once the sale was recorded.
    for (size_t i = 0; i < attempts.size(); ++i) {
        Attempt& a = attempts[i];
        const QStringList& about = i == 0 ? main : follow;
        a.told = about.isEmpty() ? Told::Recorded : toldBy(about.join(u'\n'));
        // A dialog given up after its own error recorded nothing, whatever words the error had.
        if (i == 0 && t.host->gaveUp && a.told == Told::Untold)
            a.told = Told::Nothing;
    }
    if (attempts.size() > 1 && attempts[0].told != Told::Recorded)
        attempts.pop_back();
    if (slip && attempts.size() > 1 && attempts[1].told == Told::Recorded)
        attempts[1].told = Told::Nothing;
    if (op.expect.size() > attempts.size())
        return fail("told \"" + str(words) + "\" of " + std::to_string(attempts.size()) + " attempts where " +
                    std::to_string(op.expect.size()) + " were made");
    // What a sale owes its customer is named with its amount whenever its outcome is told.
    if (!attempts.empty() && attempts[0].valid && !attempts[0].docs.empty() && attempts[0].docs[0].owes) {
        const QString amount = attempts[0].docs[0].owes->valor.toPlain(2);
        for (const QString& w : main + follow)
            if ((w.startsWith(QStringLiteral("A venda")) || w.startsWith(QStringLiteral("Não se sabe se a venda"))) &&
                !w.contains(amount))
                return fail("told \"" + str(w) + "\" of a sale that owes its customer " + str(amount) +
                            ", without naming it");
    }

    // The documents written in this step, by kind, each given to the attempt that asked for one of its kind.
    std::map<QString, std::vector<int>> fresh;
    for (const QSqlRecord& r : db().rows(QStringLiteral("SELECT doc, numero FROM documentos ORDER BY numero"))) {
        const DocId id{r.value(0).toString(), r.value(1).toInt()};
        if (!m_docs.count(id))
            fresh[id.first].push_back(id.second);
    }
    for (size_t i = 0; i < attempts.size(); ++i) {
        Attempt& a = attempts[i];
        const std::string what = a.what;
        if (a.movement) {
            const QString table = a.movement->in ? QStringLiteral("entradascaixa") : QStringLiteral("saidascaixa");
            const QList<QSqlRecord> rows = db().rows(
                QStringLiteral("SELECT COALESCE(SUM(valor), 0), COUNT(*) FROM %1 WHERE idcx = ?").arg(table), {t.idcx});
            const auto& was = m_moved[t.idcx];
            const Money sum = Money::fromSql(rows.first().value(0));
            a.present = sum != (a.movement->in ? was.first : was.second);
            if (a.present && sum - (a.movement->in ? was.first : was.second) != a.movement->amount)
                return fail(what + " moved another amount");
            if (a.present)
                (a.movement->in ? m_moved[t.idcx].first : m_moved[t.idcx].second) = sum;
        } else if (a.opening) {
            const QVariant idcx =
                db().scalar(QStringLiteral("SELECT MAX(idcx) FROM caixa WHERE caixa = ? AND data = ? AND status = 1"),
                            {t.number, Day});
            a.present = idcx.isValid() && !idcx.isNull();
            if (a.present) {
                t.idcx = idcx.toInt();
                m_float[t.idcx] = op.amount;
            }
        } else if (a.closing) {
            // Closed now: the session's row holds this closing's moment, and then every figure the documents give.
            const CashFigures got = figuresOf(
                db().rows(QStringLiteral("SELECT * FROM caixa WHERE idcx = ?"), {t.idcx}).value(0, QSqlRecord()));
            a.present = got.dataclose == Clock::now();
            if (a.present) {
                const CashFigures want = closingOf(t.idcx);
                if (got != want)
                    return fail(what + " wrote " + figuresText(got) +
                                " where the session's documents and movements give " + figuresText(want));
                m_closed[t.idcx] = want;
            }
        } else {
            size_t matched = 0;
            for (Expected& e : a.docs) {
                std::vector<int>& kind = fresh[e.doc];
                if (kind.empty())
                    continue;
                const DocId id{e.doc, kind.front()};
                kind.erase(kind.begin());
                a.recorded.push_back(id);
                ++matched;
            }
            if (matched != 0 && matched != a.docs.size())
                return fail(what + " was recorded in part");
            a.present = matched != 0;
        }
        // Claims another till used or settled while this step's dialog was open are not this one's any more.
        if (!op.race.empty())
            for (const Expected& e : a.docs) {
                for (const auto& [n, valor] : e.notes)
                    a.valid = a.valid && usable(n);
                for (const auto& [fa, deve] : e.settles)
                    a.valid = a.valid && !m_invoices[fa].settled;
                if (e.claim)
                    a.valid = a.valid && issuable(*e.claim);
            }
        if (a.givenUp) {
            if (a.present)
                return fail(what + " was issued, where the operator gave it up");
            continue;
        }
        // Told truly, in one of the three ways.
        switch (a.told) {
        case Told::Recorded:
            if (!a.present)
                return fail(what + " was told recorded, and is not");
            break;
        case Told::Nothing:
            if (a.present)
                return fail(what + " was told not recorded (\"" + str(words) + "\"), and is");
            break;
        case Told::Unknown:
            if (!mayNotKnow)
                return fail(what + " was told not known (\"" + str(words) + "\") with no link lost after a commit");
            break;
        case Told::Contradicting:
        case Told::Untold:
            return fail(what + " was told \"" + str(words) + "\": " + name(a.told));
        }
        if (!a.valid && a.present)
            return fail(what + " was recorded with claims that are not its own: the screen showed " +
                        describe(t.screen.items) + (t.screen.stale() ? ", some gone" : ""));
        if (op.fault.kind == Fault::None && a.valid && a.told != Told::Recorded && op.expect.empty())
            return fail(what + " holds only its own claims, and was refused: \"" + str(words) + "\"");
        if (i < op.expect.size() && a.told != op.expect[i])
            return fail(what + " was told " + name(a.told) + " (\"" + str(words) + "\"), not " + name(op.expect[i]));
        // Each document holds what its sale charged, and what its payment named.
        for (size_t d = 0; d < a.recorded.size(); ++d) {
            Expected& e = a.docs[d];
            if (e.followUp)
                e.follows = e.claim = attempts[0].recorded.front();
            if (e.receipt)
                e.settles[a.recorded.front().second] = e.total;
            std::string why;
            if (!matches(e, a.recorded[d], why))
                return fail(what + " recorded as " + str(a.recorded[d]) + ": " + why);
        }
    }
    // The note issued for what a sale owes is issued once, whatever else holds its line.
    for (const auto& [kind, numbers] : fresh)
        if (!numbers.empty())
            return fail("recorded " + str(kind) + " " + std::to_string(numbers.front()) + ", which nobody asked for");

    // The receipt, the drawer and a paid display only after a commit.
    const bool committed = std::any_of(attempts.begin(), attempts.end(), [](const Attempt& a) { return a.present; });
    if (!committed && !printedNow.isEmpty())
        return fail("printed (or opened the drawer) with nothing recorded");
    if ((op.kind == Op::Pay || op.kind == Op::Settle) && !attempts.empty() && !attempts.front().present &&
        m_display.lower() != m_displayBefore && !m_display.lower().startsWith(QStringLiteral("Total:")))
        return fail("the display shows \"" + str(m_display.lower()) + "\" for a payment not recorded");

    // The model takes what was recorded.
    for (const Attempt& a : attempts)
        for (size_t d = 0; d < a.recorded.size(); ++d)
            apply(a.docs[d], a.recorded[d]);
    if (attempts.size() > 1 && attempts[0].present && attempts[1].givenUp)
        m_issued[attempts[0].recorded.front()] = 0;
    return screenAfter(t, op, attempts, failed, losses);
}

bool TillMoney::screenAfter(Till& t, const Op& op, const std::vector<Attempt>& attempts, bool failed, int losses)
{
    const int till = op.till;
    Screen& s = t.screen;
    const std::vector<Item> before = s.items;
    const std::vector<Item> now = shown(t);
    const auto lines = sessionLines(t.session);
    const bool present = !attempts.empty() && attempts.front().present;
    // The screens the step may leave, the lines it may have written to the session, and whether what it did took every
    // line of the session with it (the strays too).
    std::vector<std::vector<Item>> allowed;
    std::vector<Item> inserted;
    bool clears = false;
    bool mustSurface = false;
    bool mayStale = false;
    switch (op.kind) {
    case Op::Key: {
        const Item g = goodsItem(op.product, price(op.product), vat(op.product));
        inserted = {g};
        std::vector<Item> with = before;
        with.push_back(g);
        allowed = {with};
        if (failed)
            allowed.push_back(before);
        break;
    }
    case Op::Pay:
        if (present) {
            clears = true;
            allowed = {{}};
            // What the sale owes, not issued: its line stays, to be issued later, keyed for the customer picked for it.
            if (attempts.size() > 1) {
                const Money valor = -attempts[1].docs[0].total;
                Item line{0, valor, 23, attempts[0].recorded.front(), op.customer, nameOf(op.customer)};
                inserted.push_back(line);
                // Refused, its outcome not known, or its value keyed as nothing or another (a slip), the note comes
                // back at once: its own line, or the claim read from where the sale keeps it.
                if (!attempts[1].present && !attempts[1].givenUp) {
                    allowed.push_back({line});
                    mustSurface = true;
                }
            } else if (attempts[0].told == Told::Unknown && attempts[0].docs[0].owes) {
                // Gone in though nobody knew: what it owes is on the screen at once.
                inserted.push_back(owedLine(attempts[0].recorded.front()));
                mustSurface = true;
            }
        } else {
            allowed = {before};
            if (s.stale())
                allowed.push_back({});
        }
        break;
    case Op::Bare: {
        const Item v{0, op.amount, 23, std::nullopt, op.customer, nameOf(op.customer)};
        inserted = {v};
        if (present) {
            clears = true;
            allowed = {{}};
        } else {
            std::vector<Item> with = before;
            with.push_back(v);
            allowed = {with};
            if (failed)
                allowed.push_back(before);
        }
        break;
    }
    case Op::Return:
        if (present) {
            clears = true;
            allowed = {{}};
        } else {
            allowed = {before};
            if (s.stale())
                allowed.push_back({});
            // Refused for a claim another screen issued or its customer gave up since, the line of it goes.
            std::vector<Item> kept;
            for (const Item& i : before)
                if (!i.follows || !m_issued.count(*i.follows))
                    kept.push_back(i);
            if (kept.size() != before.size())
                allowed.push_back(kept);
        }
        break;
    case Op::Park: {
        // Parked, with exactly what the screen showed and its total.
        std::set<int> known;
        for (const auto& [id, items] : m_parked)
            known.insert(id);
        std::vector<int> fresh;
        for (const QSqlRecord& r : db().rows(QStringLiteral("SELECT id FROM suspenso ORDER BY id")))
            if (!known.count(r.value(0).toInt()))
                fresh.push_back(r.value(0).toInt());
        if (fresh.size() > 1)
            return fail("parked " + std::to_string(fresh.size()) + " sales at once");
        if (!fresh.empty()) {
            m_parked[fresh.front()] = before;
            clears = true;
            allowed = {{}};
            if (failed) {
                allowed.push_back(before);
                mayStale = true;
            }
        } else {
            if (!failed && !before.empty())
                return fail("the sale was not parked, and nothing was told");
            allowed = {before};
        }
        break;
    }
    case Op::Recall: {
        const bool gone = op.parked > 0 && m_parked.count(op.parked) &&
                          db().scalar(QStringLiteral("SELECT 1 FROM suspenso WHERE id = ?"), {op.parked}).isNull();
        // A parked sale comes back only into an empty sale.
        if (gone && !before.empty())
            return fail("parked sale " + std::to_string(op.parked) + " was taken back over the sale on the screen");
        if (gone) {
            const std::vector<Item> back = m_parked[op.parked];
            m_parked.erase(op.parked);
            clears = true;
            inserted = back;
            // Taken back, its lines are shown; unless the answer was lost, and they are lines the screen never heard
            // of.
            allowed = {back};
            if (failed)
                allowed.push_back({});
        } else {
            if (!failed && op.parked > 0 && m_parked.count(op.parked) && before.empty())
                return fail("parked sale " + std::to_string(op.parked) + " was not taken back, and nothing was told");
            allowed = {before};
        }
        break;
    }
    case Op::Empty: {
        // The goods, the values keyed and the notes listed go; the line of a note a recorded sale still owes stays.
        std::vector<Item> kept;
        for (const Item& i : before)
            if (i.follows && m_owed.count(*i.follows) && issuable(*i.follows))
                kept.push_back(i);
        allowed = {kept};
        if (failed) {
            allowed.push_back(before);
            mayStale = true;
        }
        // An empty screen has nothing to empty: the lines it never heard of may stay.
        clears = !failed && !before.empty();
        mustSurface = !failed && !before.empty();
        break;
    }
    case Op::Close:
    case Op::Kill:
        // A new run shows at once what its station's sales owe, its dead run's included.
        allowed = {{}};
        clears = true;
        mustSurface = !failed;
        break;
    default:
        allowed = {before};
        break;
    }
    // A stale screen read again shows its lines that are still the session's.
    if (s.stale())
        for (size_t i = 0, n = allowed.size(); i < n; ++i) {
            std::multiset<Item> left = bag(allowed[i]);
            if (!within(s.gone, left))
                continue;
            for (const Item& g : s.gone)
                left.erase(left.find(g));
            allowed.push_back(std::vector<Item>(left.begin(), left.end()));
        }
    // A screen left empty may show the oldest claim owed by its station that no line holds; after emptying or a new
    // run, it does.
    const std::optional<Item> up = op.kind == Op::Close && till == Ghost ? std::nullopt : surfacing(till);
    if (up) {
        inserted.push_back(*up);
        for (size_t i = 0, n = allowed.size(); i < n; ++i)
            if (allowed[i].empty())
                allowed.push_back({*up});
        if (mustSurface)
            std::erase_if(allowed, [](const std::vector<Item>& a) { return a.empty(); });
    }
    if (std::none_of(allowed.begin(), allowed.end(), [&](const std::vector<Item>& a) { return bag(a) == bag(now); })) {
        std::string may;
        for (const auto& a : allowed)
            may += " " + describe(a);
        return fail("till " + std::to_string(till + 1) + " shows " + describe(now) + " where it may show only" + may);
    }
    // The lines shown are the session's, unless a parking or an emptying whose answer was lost took them.
    std::set<int> stored;
    for (const auto& [id, item] : lines)
        stored.insert(id);
    std::set<int> ids;
    std::vector<Item> gone;
    for (const QSqlRecord& r : t.engine->lines()) {
        const int id = r.value(QStringLiteral("id")).toInt();
        ids.insert(id);
        if (!stored.count(id))
            gone.push_back(itemOf(r));
    }
    std::vector<Item> strays;
    for (const auto& [id, item] : lines)
        if (!ids.count(id))
            strays.push_back(item);
    std::vector<Item> mayBeGone = s.gone;
    if (mayStale)
        mayBeGone.insert(mayBeGone.end(), before.begin(), before.end());
    if (!within(gone, bag(mayBeGone)))
        return fail("till " + std::to_string(till + 1) + " shows lines its session does not hold: " + describe(gone));
    s.items = now;
    s.gone = gone;
    // The total shown is that of the lines shown; on a stale screen, maybe of those still the session's.
    Money total;
    for (const Item& i : now)
        total += i.valor;
    Money held = total;
    for (const Item& g : gone)
        held -= g.valor;
    const bool over = op.kind == Op::Close && till == Ghost; // a run that ended shows nothing more
    if (!over && t.sale.TillTotal != total && t.sale.TillTotal != held)
        return fail("till " + std::to_string(till + 1) + " shows a total of " + str4(t.sale.TillTotal) + " for " +
                    describe(now));
    // A stray line comes only from an insert whose answer was lost; what takes every line of the session takes it.
    std::multiset<Item> may;
    if (!clears)
        may.insert(m_strays[till].begin(), m_strays[till].end());
    if (losses > 0)
        may.insert(inserted.begin(), inserted.end());
    if (!within(strays, may))
        return fail("till " + std::to_string(till + 1) + "'s session holds " + describe(strays) +
                    " that its screen does not show, where it may hold only " +
                    describe(std::vector<Item>(may.begin(), may.end())));
    m_strays[till] = strays;

    // The notes listed for the sale: taken with it, kept with it when refused, let go when it is emptied or the dialog
    // given up.
    switch (op.kind) {
    case Op::Pay:
        if (present) {
            s.listed.clear();
        } else if (t.host->gaveUp) {
            s.listed.clear();
        } else if (usesNotes(op) && t.host->handed) {
            s.listed.clear();
            for (const int n : op.notes)
                s.listed[n] = m_notes.at(n);
        }
        break;
    case Op::Bare:
    case Op::Return:
    case Op::Park:
    case Op::Recall:
        if (clears)
            s.listed.clear();
        break;
    case Op::Empty:
        // Refused, the notes stay listed; a refusal after the emptying, or its answer lost, may have let them go.
        if (!failed) {
            s.listed.clear();
        } else {
            std::map<int, Money> listed;
            for (const QSqlRecord& r : db().rows(
                     QStringLiteral("SELECT numero, valor FROM ncpag WHERE sessao = ? AND doc IS NULL"), {t.session}))
                listed[r.value(0).toInt()] = Money::fromSql(r.value(1));
            if (!listed.empty() && listed != s.listed)
                return fail("till " + std::to_string(till + 1) + " lists other credit notes after emptying its sale");
            s.listed = listed;
        }
        break;
    case Op::Close:
    case Op::Kill:
        s.listed.clear();
        break;
    default:
        break;
    }
    // The VAT summary of the session is the last recorded document's.
    for (const Attempt& a : attempts)
        for (size_t d = 0; d < a.recorded.size(); ++d)
            if (!a.docs[d].lines.empty())
                m_summary[till] = a.docs[d].vat;
    return true;
}

CashFigures TillMoney::closingOf(int idcx) const
{
    // Each document not cancelled filed under the session, in the cents it was paid; the money of cash sales, tickets
    // and receipts settled at once by its means, a split payment by its parts.
    Money vd, tk, fa, nc, ci, cash, chq, deb, crd, ncr;
    const auto take = [&](int pagamento, Money valor) {
        Money* to[] = {nullptr, &cash, &chq, &deb, &crd, nullptr, nullptr, nullptr, &ncr};
        if (pagamento >= 1 && pagamento <= 8 && to[pagamento])
            *to[pagamento] += valor;
    };
    for (const auto& [id, e] : m_docs) {
        if (e.seeded || e.cancelled || e.idcx != idcx)
            continue;
        const Money total = toCents(e.total);
        Money* kind = id.first == QStringLiteral("VD")   ? &vd
                      : id.first == QStringLiteral("TK") ? &tk
                      : id.first == QStringLiteral("FA") ? &fa
                      : id.first == QStringLiteral("NC") ? &nc
                                                         : nullptr;
        if (kind)
            *kind += total;
        if (e.tipo == 1 && e.pagamento == 6)
            ci += total;
        if (e.tipo != 0 || id.first == QStringLiteral("FA") || id.first == QStringLiteral("NC"))
            continue;
        if (e.pagamento == 9)
            for (const auto& [tipo, valor] : e.parts)
                take(tipo, toCents(valor));
        else
            take(e.pagamento, total);
    }
    const auto moved = m_moved.count(idcx) ? m_moved.at(idcx) : std::pair<Money, Money>();
    const Money opened = m_float.count(idcx) ? m_float.at(idcx) : Money();
    CashFigures f;
    f.saldofinal = vd + tk + fa - nc;
    f.saidascx = moved.second;
    f.VD = vd;
    f.TK = tk;
    f.CC = fa;
    f.CI = ci;
    f.NC = nc;
    f.movimento = vd + tk + fa + ci - nc;
    f.num = cash + opened - moved.second + moved.first;
    f.chq = chq;
    f.deb = deb;
    f.crd = crd;
    f.ncr = ncr;
    f.entradascx = moved.first;
    f.dataclose = Clock::now();
    return f;
}

CashFigures TillMoney::figuresOf(const QSqlRecord& caixa)
{
    const DbRow r(caixa);
    const auto money = [&r](const char* column) {
        const QVariant v = r.value(QLatin1String(column));
        return v.isNull() ? Money() : Money::fromSql(v);
    };
    CashFigures f;
    f.saldofinal = money("saldofinal");
    f.saidascx = money("saidascx");
    f.VD = money("vd");
    f.TK = money("tk");
    f.CC = money("cc");
    f.CI = money("ci");
    f.NC = money("nc");
    f.movimento = money("movimento");
    f.num = money("num");
    f.chq = money("chq");
    f.deb = money("deb");
    f.crd = money("crd");
    f.ncr = money("ncr");
    f.entradascx = money("entradascx");
    f.dataclose = caixa.isEmpty() ? QDateTime() : r.value(QStringLiteral("dataclose")).toDateTime();
    return f;
}

std::string TillMoney::figuresText(const CashFigures& f)
{
    std::ostringstream o;
    o << "[VD " << str4(f.VD) << ", TK " << str4(f.TK) << ", FA " << str4(f.CC) << ", NC " << str4(f.NC) << ", CI "
      << str4(f.CI) << ", final " << str4(f.saldofinal) << ", movement " << str4(f.movimento) << ", cash "
      << str4(f.num) << ", cheques " << str4(f.chq) << ", debit " << str4(f.deb) << ", credit " << str4(f.crd)
      << ", notes " << str4(f.ncr) << ", in " << str4(f.entradascx) << ", out " << str4(f.saidascx) << ", closed "
      << str(f.dataclose.toString(Qt::ISODate)) << "]";
    return o.str();
}

bool TillMoney::office(const Op& op)
{
    const DocId d = op.target;
    const auto at = m_docs.find(d);
    if (at == m_docs.end())
        return fail("the model has no " + str(d));
    Expected& e = at->second;
    const QString nc = QStringLiteral("NC");
    const bool ticket = d.first == QStringLiteral("TK");
    // The notes the sale issued.
    std::vector<int> issued;
    for (const auto& [id, note] : m_docs)
        if (id.first == nc && note.follows == d)
            issued.push_back(id.second);
    // Undoing a document never leaves credit it did not keep, nor takes a note twice.
    std::string refusal;
    switch (op.kind) {
    case Op::Cancel:
        if (e.cancelled)
            refusal = "it is cancelled already";
        for (const int n : issued)
            if (!m_docs.at({nc, n}).cancelled && m_used.count(n))
                refusal = "note " + std::to_string(n) + ", which it issued, was used";
        break;
    case Op::Reactivate:
        if (!e.cancelled)
            refusal = "it is not cancelled";
        else if (ticket && m_converted.count(d.second))
            refusal = "it became a cash sale";
        for (const auto& [n, valor] : e.notes)
            if (m_used.count(n) || m_docs.at({nc, n}).cancelled)
                refusal = "note " + std::to_string(n) + ", which paid it, was used or cancelled meanwhile";
        break;
    case Op::Convert:
        if (!ticket || e.cancelled || e.tipo != 0 || m_converted.count(d.second))
            refusal = "it may not become a cash sale";
        break;
    default:
        break;
    }
    QString told;
    int made = 0;
    const DocKind kind = DocKind::fromSql(d.first);
    try {
        if (op.kind == Op::Cancel)
            CancelDocument(db(), kind, d.second, op.stock, Day);
        else if (op.kind == Op::Reactivate)
            ReactivateDocument(db(), kind, d.second, op.stock);
        else
            made = ConvertTicket(db(), d.second, customer(op.customer), Day, Clock::now());
    } catch (const DocumentRefused& r) {
        told = r.message();
    } catch (const DbError& r) {
        told = r.message();
    }
    if (told.isEmpty() != refusal.empty())
        return fail(refusal.empty() ? "refused: \"" + str(told) + "\"" : "done, where " + refusal);
    if (!told.isEmpty())
        return true;

    // What the sale's lines moved in stock: given back, or taken out again as the till took it. A cash sale a ticket
    // became answers for the ticket's lines, which took the stock out; its own moved none.
    const auto restate = [this, &e, &d](bool back) {
        const auto lines = [this](Expected& of, bool moved, bool back) {
            std::multiset<DocLine> now;
            for (DocLine l : of.lines) {
                const Money out = back || !moved ? Money() : -l.qtd;
                m_stock[l.codigo] += out - l.qtdstock;
                l.qtdstock = out;
                now.insert(l);
            }
            of.lines = now;
        };
        const auto ticket = std::find_if(m_converted.begin(), m_converted.end(), [&d](const auto& c) {
            return d.first == QStringLiteral("VD") && c.second == d.second;
        });
        lines(e, ticket == m_converted.end(), back);
        if (ticket != m_converted.end())
            lines(m_docs.at({QStringLiteral("TK"), ticket->first}), true, back);
    };
    switch (op.kind) {
    case Op::Cancel:
        e.cancelled = true;
        for (const auto& [n, valor] : e.notes)
            if (m_used.count(n) && m_used.at(n) == d)
                m_used.erase(n);
        for (const int n : issued) {
            Expected& note = m_docs.at({nc, n});
            if (!note.cancelled) {
                note.cancelled = true;
                note.cancelledWith = d;
            }
        }
        if (op.stock)
            restate(true);
        break;
    case Op::Reactivate:
        e.cancelled = false;
        for (const auto& [n, valor] : e.notes)
            m_used[n] = d;
        for (auto& [id, note] : m_docs)
            if (note.cancelledWith == d) {
                note.cancelled = false;
                note.cancelledWith.reset();
            }
        if (op.stock)
            restate(false);
        break;
    default: {
        // A cash sale of the ticket's lines, its payment and its notes, moving no stock; the ticket cancelled.
        Expected v;
        v.doc = QStringLiteral("VD");
        v.total = e.total;
        v.cliente = op.customer;
        v.pagamento = e.pagamento;
        v.idcx = e.idcx;
        for (DocLine l : e.lines) {
            v.net += l.net;
            l.qtdstock = Money();
            v.lines.insert(l);
        }
        v.parts = e.parts;
        v.notes = e.notes;
        const DocId sale{v.doc, made};
        std::string why;
        if (m_docs.count(sale) || !matches(v, sale, why))
            return fail("the ticket became " + str(sale) + ": " + why);
        for (const auto& [n, valor] : v.notes)
            m_used[n] = sale;
        for (const int n : issued)
            m_docs.at({nc, n}).follows = sale;
        e.notes.clear();
        e.cancelled = true;
        m_converted[d.second] = made;
        m_docs[sale] = v;
        break;
    }
    }
    return true;
}

bool TillMoney::matches(const Expected& e, const DocId& id, std::string& why)
{
    const QList<QSqlRecord> rows = db().rows(
        QStringLiteral("SELECT total, liquido, cliente, pagamento, tipo, deve, idcx, anulado FROM documentos WHERE "
                       "doc = ? AND numero = ?"),
        {id.first, id.second});
    const DbRow r(rows.first());
    std::ostringstream o;
    if (r.toMoney(QStringLiteral("total")) != e.total)
        o << "total " << str4(r.toMoney(QStringLiteral("total"))) << " where its sale charged " << str4(e.total)
          << "; ";
    if (r.toMoney(QStringLiteral("liquido")) != e.net)
        o << "without VAT " << str4(r.toMoney(QStringLiteral("liquido"))) << ", not " << str4(e.net) << "; ";
    if (r.toInt(QStringLiteral("cliente")) != e.cliente)
        o << "customer " << r.toInt(QStringLiteral("cliente")) << ", not " << e.cliente << "; ";
    if (r.toInt(QStringLiteral("pagamento")) != e.pagamento || r.toInt(QStringLiteral("tipo")) != e.tipo)
        o << "payment " << r.toInt(QStringLiteral("pagamento")) << "/" << r.toInt(QStringLiteral("tipo")) << ", not "
          << e.pagamento << "/" << e.tipo << "; ";
    if (r.toMoney(QStringLiteral("deve")) != e.deve)
        o << "owing " << str4(r.toMoney(QStringLiteral("deve"))) << ", not " << str4(e.deve) << "; ";
    if (r.toInt(QStringLiteral("idcx")) != e.idcx)
        o << "cash session " << r.toInt(QStringLiteral("idcx")) << ", not " << e.idcx << "; ";
    why = o.str();
    return why.empty();
}

void TillMoney::apply(const Expected& e, const DocId& id)
{
    m_docs[id] = e;
    for (const auto& [p, change] : e.stock)
        m_stock[p] += change;
    for (const auto& [c, change] : e.debt)
        m_debt[c] += change;
    for (const auto& [n, valor] : e.notes)
        m_used[n] = id;
    if (id.first == QStringLiteral("NC")) {
        m_notes[id.second] = -e.total;
        if (e.claim)
            m_issued[*e.claim] = id.second;
    }
    if (id.first == QStringLiteral("FA"))
        m_invoices[id.second] = {e.cliente, e.deve};
    if (id.first == QStringLiteral("RC") && !e.receipt)
        for (const auto& [fa, deve] : e.settles) {
            m_invoices[fa].settled = true;
            m_invoices[fa].deve = Money();
        }
    if (e.owes) {
        Owed o = *e.owes;
        o.order = ++m_sales;
        m_owed[id] = o;
    }
}

bool TillMoney::consistent(const std::string& where)
{
    m_where = where;
    // Every document as its sale charged it and as its second lives left it.
    std::set<DocId> stored;
    for (const QSqlRecord& row : db().rows(QStringLiteral("SELECT doc, numero, total, cliente, pagamento, tipo, deve, "
                                                          "pago, anulado FROM documentos ORDER BY doc, numero"))) {
        const DbRow r(row);
        const DocId id{r.toString(QStringLiteral("doc")), r.toInt(QStringLiteral("numero"))};
        stored.insert(id);
        const auto at = m_docs.find(id);
        if (at == m_docs.end())
            return fail(str(id) + " is stored and the model has no such document");
        Expected e = at->second;
        int pago = e.tipo == 0 ? 1 : 0;
        if (id.first == QStringLiteral("NC") && m_used.count(id.second)) {
            pago = 1;
            e.tipo = 0;
        }
        if (id.first == QStringLiteral("FA") && m_invoices[id.second].settled) {
            pago = 1;
            e.tipo = 0;
            e.pagamento = 9;
            e.deve = Money();
        }
        // A ticket cancelled is paid no more, unless it became a cash sale.
        if (id.first == QStringLiteral("TK") && e.cancelled && !m_converted.count(id.second))
            pago = 0;
        if (r.toInt(QStringLiteral("anulado")) != int(e.cancelled) || r.toInt(QStringLiteral("pago")) != pago ||
            r.toInt(QStringLiteral("tipo")) != e.tipo || r.toInt(QStringLiteral("pagamento")) != e.pagamento ||
            r.toMoney(QStringLiteral("deve")) != e.deve || r.toMoney(QStringLiteral("total")) != e.total)
            return fail(str(id) + " reads cancelled " + std::to_string(r.toInt(QStringLiteral("anulado"))) +
                        ", total " + str4(r.toMoney(QStringLiteral("total"))) + ", payment " +
                        std::to_string(r.toInt(QStringLiteral("pagamento"))) + ", paid " +
                        std::to_string(r.toInt(QStringLiteral("pago"))) + ", owing " +
                        str4(r.toMoney(QStringLiteral("deve"))) + "; the model: " + std::to_string(int(e.cancelled)) +
                        ", " + str4(e.total) + ", " + std::to_string(e.pagamento) + ", " + std::to_string(pago) + ", " +
                        str4(e.deve));
    }
    if (stored.size() != m_docs.size())
        return fail("a document of the model is not stored");

    // Each document's lines whole: product, rate, quantity, price, value with and without VAT, discount and what
    // it moved in stock, signed as the document.
    std::map<DocId, std::multiset<DocLine>> lines;
    for (const QSqlRecord& row :
         db().rows(QStringLiteral("SELECT doc, numero, codigo, iva, qtd, punit, total, valor, desconto, qtdstock "
                                  "FROM vendas"))) {
        const DbRow r(row);
        DocLine l;
        l.codigo = r.toInt(QStringLiteral("codigo"));
        l.iva = r.toInt(QStringLiteral("iva"));
        l.qtd = r.toMoney(QStringLiteral("qtd"));
        l.punit = r.toMoney(QStringLiteral("punit"));
        l.total = r.toMoney(QStringLiteral("total"));
        l.net = r.toMoney(QStringLiteral("valor"));
        l.desconto = r.toMoney(QStringLiteral("desconto"));
        l.qtdstock = r.toMoney(QStringLiteral("qtdstock"));
        lines[{r.toString(QStringLiteral("doc")), r.toInt(QStringLiteral("numero"))}].insert(l);
    }
    const auto lineText = [](const std::multiset<DocLine>& ls) {
        std::ostringstream o;
        for (const DocLine& l : ls)
            o << "[" << l.codigo << " at " << l.iva << "%: " << str4(l.qtd) << " x " << str4(l.punit) << " = "
              << str4(l.total) << " (" << str4(l.net) << " without VAT), discount " << str4(l.desconto) << ", stock "
              << str4(l.qtdstock) << "] ";
        return o.str();
    };
    for (const auto& [id, e] : m_docs) {
        if (e.seeded)
            continue;
        const std::multiset<DocLine>& got = lines[id];
        if (got != e.lines)
            return fail(str(id) + " holds the lines " + lineText(got) + "where its sale held " + lineText(e.lines));
    }
    for (const auto& [id, got] : lines)
        if (!m_docs.count(id) && !got.empty())
            return fail("lines of " + str(id) + " are stored with no such document");

    // Each note used at most once, by the document whose payment named it; the payment parts as paid, in the cash
    // session that took them.
    std::multiset<std::tuple<QString, int, int, QString>> notes, wantNotes;
    for (const QSqlRecord& r : db().rows(QStringLiteral("SELECT doc, numero, nc, valor FROM ncpagdoc")))
        notes.insert(
            {r.value(0).toString(), r.value(1).toInt(), r.value(2).toInt(), Money::fromSql(r.value(3)).toPlain(4)});
    std::multiset<std::tuple<QString, int, int, QString>> parts, wantParts;
    for (const QSqlRecord& r : db().rows(QStringLiteral("SELECT doc, numero, tipo, valor, idcx FROM docpag")))
        parts.insert({r.value(0).toString(), r.value(1).toInt(), r.value(2).toInt(),
                      Money::fromSql(r.value(3)).toPlain(4) + QStringLiteral(" in ") + r.value(4).toString()});
    std::set<std::tuple<QString, int, int>> issued, wantIssued;
    for (const QSqlRecord& r : db().rows(QStringLiteral("SELECT doc, numero, nc FROM ncemitida")))
        issued.insert({r.value(0).toString(), r.value(1).toInt(), r.value(2).toInt()});
    std::multiset<std::tuple<int, int, QString>> settled, wantSettled;
    for (const QSqlRecord& r : db().rows(QStringLiteral("SELECT rc, fa, valor FROM compensacoes")))
        settled.insert({r.value(0).toInt(), r.value(1).toInt(), Money::fromSql(r.value(2)).toPlain(4)});
    for (const auto& [id, e] : m_docs) {
        for (const auto& [n, valor] : e.notes)
            wantNotes.insert({id.first, id.second, n, valor.toPlain(4)});
        for (const auto& [tipo, valor] : e.parts)
            wantParts.insert(
                {id.first, id.second, tipo, valor.toPlain(4) + QStringLiteral(" in ") + QString::number(e.idcx)});
        if (e.follows)
            wantIssued.insert({e.follows->first, e.follows->second, id.second});
        for (const auto& [fa, valor] : e.settles)
            wantSettled.insert({id.second, fa, valor.toPlain(4)});
    }
    const auto listing = [](const auto& set) {
        std::ostringstream o;
        for (const auto& row : set) {
            std::apply([&o](const auto&... v) { ((o << v << ' '), ...); }, row);
            o << "| ";
        }
        return o.str();
    };
    const auto qlisting = [&listing](const std::multiset<std::tuple<QString, int, int, QString>>& set) {
        std::multiset<std::tuple<std::string, int, int, std::string>> plain;
        for (const auto& [a, b, c, d] : set)
            plain.insert({str(a), b, c, str(d)});
        return listing(plain);
    };
    if (notes != wantNotes)
        return fail("the notes that paid documents are " + qlisting(notes) + " where the payments named " +
                    qlisting(wantNotes));
    if (parts != wantParts)
        return fail("the payment parts are " + qlisting(parts) + " where the payments were " + qlisting(wantParts));
    if (issued != wantIssued)
        return fail("the notes issued after sales do not follow the sales whose excess or voucher they are");
    if (settled != wantSettled)
        return fail("the invoices settled are not those the receipts paid");

    // What each recorded sale owes its customer is recorded with it, and issued once or still owed; nothing else is.
    std::map<DocId, std::tuple<int, Money, int, int, int, int>> owed; // tipo, valor, iva, cliente, caixa, nc (-1 NULL)
    for (const QSqlRecord& row :
         db().rows(QStringLiteral("SELECT doc, numero, tipo, valor, COALESCE(iva, 0) AS iva, cliente, caixa, "
                                  "COALESCE(nc, -1) AS nc FROM ncdevida"))) {
        const DbRow r(row);
        const DocId id{r.toString(QStringLiteral("doc")), r.toInt(QStringLiteral("numero"))};
        if (owed.count(id))
            return fail(str(id) + " owes its customer twice");
        owed[id] = {r.toInt(QStringLiteral("tipo")),  r.toMoney(QStringLiteral("valor")),
                    r.toInt(QStringLiteral("iva")),   r.toInt(QStringLiteral("cliente")),
                    r.toInt(QStringLiteral("caixa")), r.toInt(QStringLiteral("nc"))};
    }
    for (const auto& [sale, o] : m_owed) {
        const auto at = owed.find(sale);
        if (at == owed.end())
            return fail(str(sale) + " owes its customer " + str(o.valor) + ", which is kept nowhere");
        const auto& [tipo, valor, iva, cliente, caixa, nc] = at->second;
        if (tipo != o.tipo || valor != o.valor || iva != o.vat || cliente != o.customer || caixa != o.station)
            return fail(str(sale) + " is kept owing " + str4(valor) + " (kind " + std::to_string(tipo) + ", VAT " +
                        std::to_string(iva) + ", customer " + std::to_string(cliente) + ", till " +
                        std::to_string(caixa) + ") where it owes " + str4(o.valor) + " (kind " +
                        std::to_string(o.tipo) + ", VAT " + std::to_string(o.vat) + ", customer " +
                        std::to_string(o.customer) + ", till " + std::to_string(o.station) + ")");
        const auto done = m_issued.find(sale);
        const int want = done == m_issued.end() ? -1 : done->second;
        // Let go by the operator: best effort, so a fault may have kept it owed.
        if (want == 0 && nc == -1)
            m_issued.erase(sale);
        else if (nc != want)
            return fail(str(sale) + "'s claim reads issued by " + std::to_string(nc) + " where the model has " +
                        std::to_string(want));
        if (nc > 0) {
            const Expected& note = m_docs.at({QStringLiteral("NC"), nc});
            if (note.total != -o.valor || (o.customer && note.cliente != o.customer))
                return fail("NC " + std::to_string(nc) + " issued what " + str(sale) + " owed as " + str(-note.total) +
                            " to " + std::to_string(note.cliente));
        }
        owed.erase(at);
    }
    if (!owed.empty())
        return fail(str(owed.begin()->first) + " is kept owing its customer what no recorded sale owes");

    for (const auto& [p, want] : m_stock) {
        const Money stock =
            Money::fromSql(db().scalar(QStringLiteral("SELECT existencia FROM existencias WHERE codigo = ?"), {p}));
        if (stock != want)
            return fail("product " + std::to_string(p) + " has " + str(stock) + " in stock, the model " + str(want));
    }
    for (const auto& [c, want] : m_debt) {
        const Money debt =
            Money::fromSql(db().scalar(QStringLiteral("SELECT valordivida FROM clientes WHERE codigo = ?"), {c}));
        if (debt != want)
            return fail("customer " + std::to_string(c) + " owes " + str4(debt) + ", the model " + str4(want));
    }
    for (const auto& [idcx, moved] : m_moved) {
        const Money in = Money::fromSql(
            db().scalar(QStringLiteral("SELECT COALESCE(SUM(valor), 0) FROM entradascaixa WHERE idcx = ?"), {idcx}));
        const Money out = Money::fromSql(
            db().scalar(QStringLiteral("SELECT COALESCE(SUM(valor), 0) FROM saidascaixa WHERE idcx = ?"), {idcx}));
        if (in != moved.first || out != moved.second)
            return fail("the cash moved in session " + std::to_string(idcx) + " is not what was moved");
    }

    // A refusal leaves every claim with its sale; emptying it releases them. The session's VAT summary is the last
    // recorded document's.
    for (int i = 0; i < 3; ++i) {
        if (i == m_nested || !live(i))
            continue;
        const Till& t = m_tills[i];
        std::map<int, Money> listed;
        for (const QSqlRecord& r :
             db().rows(QStringLiteral("SELECT numero, valor FROM ncpag WHERE sessao = ? AND doc IS NULL"), {t.session}))
            listed[r.value(0).toInt()] = Money::fromSql(r.value(1));
        if (listed != t.screen.listed)
            return fail("till " + std::to_string(i + 1) + " lists " + std::to_string(listed.size()) +
                        " credit notes where its sale holds " + std::to_string(t.screen.listed.size()));
        if (!t.receiptNotesMayStay &&
            db().scalar(QStringLiteral("SELECT COUNT(*) FROM ncpag WHERE sessao = ? AND doc IS NOT NULL"), {t.session})
                    .toInt() != 0)
            return fail("till " + std::to_string(i + 1) + " still lists credit notes for a receipt");
        std::multiset<Item> shownStill = bag(t.screen.items);
        for (const Item& g : t.screen.gone)
            shownStill.erase(shownStill.find(g));
        std::vector<Item> held(shownStill.begin(), shownStill.end());
        held.insert(held.end(), m_strays[i].begin(), m_strays[i].end());
        std::vector<Item> stored;
        for (const auto& [id, item] : sessionLines(t.session))
            stored.push_back(item);
        if (bag(stored) != bag(held))
            return fail("till " + std::to_string(i + 1) + "'s session holds " + describe(stored) +
                        " where its sale and the lines it never heard of are " + describe(held));
        std::map<int, Money> summary;
        for (const QSqlRecord& row :
             db().rows(QStringLiteral("SELECT ivacod, incidencia, ivaval, total FROM incidtemp WHERE sessao = ?"),
                       {t.session})) {
            const DbRow r(row);
            const int rate = r.toInt(QStringLiteral("ivacod"));
            const Money total = r.toMoney(QStringLiteral("total"));
            if (summary.count(rate) || r.toMoney(QStringLiteral("incidencia")) != withoutVat(total, rate) ||
                r.toMoney(QStringLiteral("ivaval")) != total - withoutVat(total, rate))
                return fail("till " + std::to_string(i + 1) + "'s VAT summary at " + std::to_string(rate) + "% reads " +
                            str4(r.toMoney(QStringLiteral("incidencia"))) + " + " +
                            str4(r.toMoney(QStringLiteral("ivaval"))) + " = " + str4(total));
            summary[rate] = total;
        }
        if (summary != m_summary[i])
            return fail("till " + std::to_string(i + 1) +
                        "'s VAT summary is not that of the last document it recorded");
    }

    // Every cash session as its last closing found it, or open.
    for (const QSqlRecord& row : db().rows(QStringLiteral("SELECT * FROM caixa ORDER BY idcx"))) {
        const int idcx = DbRow(row).toInt(QStringLiteral("idcx"));
        const int status = DbRow(row).toInt(QStringLiteral("status"));
        const auto closed = m_closed.find(idcx);
        if (closed == m_closed.end() ? status != 1 : status != 0 || figuresOf(row) != closed->second)
            return fail("cash session " + std::to_string(idcx) + " reads status " + std::to_string(status) + ", " +
                        figuresText(figuresOf(row)) +
                        (closed == m_closed.end() ? std::string(" where it was never closed")
                                                  : " where its last closing found " + figuresText(closed->second)));
    }

    // Every parked sale whole: its lines as its screen showed them, its total theirs.
    std::map<int, std::vector<Item>> parked;
    std::map<int, Money> parkedTotal;
    for (const QSqlRecord& r : db().rows(QStringLiteral("SELECT id, valor FROM suspenso")))
        parkedTotal[r.value(0).toInt()] = Money::fromSql(r.value(1));
    for (const QSqlRecord& r : db().rows(QStringLiteral("SELECT * FROM suspext ORDER BY idx")))
        parked[r.value(QStringLiteral("id")).toInt()].push_back(itemOf(r));
    if (parkedTotal.size() != m_parked.size())
        return fail(std::to_string(parkedTotal.size()) + " sales are parked, the model " +
                    std::to_string(m_parked.size()));
    for (const auto& [id, items] : m_parked) {
        Money total;
        for (const Item& i : items)
            total += i.valor;
        if (!parkedTotal.count(id) || parkedTotal[id] != total || bag(parked[id]) != bag(items))
            return fail("parked sale " + std::to_string(id) + " holds " + describe(parked[id]) + " at " +
                        str(parkedTotal[id]) + " where its screen showed " + describe(items));
    }
    for (const auto& [id, items] : parked)
        if (!m_parked.count(id))
            return fail("lines of parked sale " + std::to_string(id) + " are kept with no such sale");
    return true;
}

Op TillMoney::randomOp(std::mt19937& random)
{
    const auto pick = [&random](int n) { return int(random() % unsigned(n)); };
    Op op;
    // A run alive after all issues the note on its screen, empties its sale, or is closed at last.
    if (live(Ghost) && pick(3) == 0) {
        const Screen& g = m_tills[Ghost].screen;
        op.till = Ghost;
        const int r = g.empty() ? 2 : pick(3);
        op.kind = r == 0 ? Op::Return : r == 1 ? Op::Empty : Op::Close;
        for (const Item& i : g.items)
            if (i.follows)
                op.customer = i.customer ? i.customer : Customers[pick(3)];
        return op;
    }
    // Notes a refused sale holds meet what most often takes them: a settlement at its till, the other till paid with
    // them, emptying the sale, or a step of that till's.
    const int holder = !m_tills[0].screen.listed.empty() ? 0 : !m_tills[1].screen.listed.empty() ? 1 : -1;
    static const int biases[] = {0, 0, 1, 2, 5, -1};
    int bias = holder >= 0 && pick(2) == 0 ? biases[pick(6)] : -1;
    op.till = bias == 1 ? 1 - holder : bias >= 0 ? holder : pick(2);
    // So do a credit note's value left on the screen and the next customer's goods returned.
    const auto valued = [this](int till) {
        const auto& items = m_tills[till].screen.items;
        return std::any_of(items.begin(), items.end(), [](const Item& i) { return i.isValue(); });
    };
    if (bias < 0 && (valued(0) || valued(1)) && pick(2) == 0) {
        op.till = valued(0) ? 0 : 1;
        bias = 3;
    }
    // And a line the till never heard of: the note done again, a recall or a park over it.
    if (bias < 0 && !(m_strays[0].empty() && m_strays[1].empty()) && pick(2) == 0) {
        op.till = m_strays[0].empty() ? 1 : 0;
        bias = 4;
    }
    // A till whose screen shows what a sale owes its customer is now and then killed, and started again at once.
    const auto owing = [this](int till) {
        const auto& items = m_tills[till].screen.items;
        return std::any_of(items.begin(), items.end(), [](const Item& i) { return i.follows.has_value(); });
    };
    if (bias < 0 && (owing(0) || owing(1)) && pick(6) == 0) {
        op.till = owing(0) ? 0 : 1;
        bias = 6;
    }
    // Now and then the back office cancels, reactivates or converts a sale of the tills', or a till closes its cash
    // session.
    if (bias < 0 && pick(100) < 8)
        bias = 7;
    else if (bias < 0 && pick(100) < 3)
        bias = 8;
    const Screen& s = m_tills[op.till].screen;
    std::vector<int> unused;
    for (const auto& [n, valor] : m_notes)
        if (usable(n))
            unused.push_back(n);
    std::shuffle(unused.begin(), unused.end(), random);
    const auto total = [&s] {
        Money t;
        for (const Item& g : s.items)
            if (!g.isValue())
                t += g.valor;
        return t;
    };
    const auto goods = [&s] {
        return std::count_if(s.items.begin(), s.items.end(), [](const Item& i) { return !i.isValue(); });
    };
    // Notes that cover `amount` (at least), or that stay within it (at most).
    const auto notesFor = [&](Money amount, bool cover) {
        std::vector<int> out;
        Money sum;
        for (const int n : unused) {
            if (cover && sum >= amount)
                break;
            if (!cover && (sum + m_notes.at(n) > amount || pick(2) == 0))
                continue;
            out.push_back(n);
            sum += m_notes.at(n);
        }
        if (cover && sum < amount)
            out.clear();
        return out;
    };
    op.customer = Customers[pick(3)];
    op.tick = pick(4) == 0;
    // The other till, its sale empty, sells goods paid with the first note listed here while this step's dialog is
    // open.
    const auto noteUsedMeanwhile = [this](Op& op) {
        Op other;
        other.kind = Op::Pay;
        other.till = 1 - op.till;
        other.customer = op.customer;
        const Money valor = m_notes.at(op.notes.front());
        if (!m_tills[other.till].screen.empty())
            return;
        Op key;
        key.till = other.till;
        key.product = valor >= price(11) ? 11 : valor >= price(13) ? 13 : 12;
        op.race.push_back(key);
        // A note worth less than the goods pays a part of them.
        other.way = valor >= price(key.product) ? Way::Notes : Way::Split;
        other.notes = {op.notes.front()};
        op.race.push_back(other);
    };

    for (;;) {
        int r = pick(100);
        // Goods keyed are paid for more often than not: the sales make the claims.
        if (bias < 0 && goods() > 0 && pick(2) == 0)
            r = 22 + pick(28);
        if (bias == 0) {
            r = 80; // a settlement
        } else if (bias == 1) {
            const int note = m_tills[holder].screen.listed.begin()->first;
            if (goods() && goods() == std::ssize(s.items) && usable(note) && m_notes.at(note) >= total()) {
                op.kind = Op::Pay;
                op.way = Way::Notes;
                op.notes = {note};
                break;
            }
            r = 10; // goods first
        } else if (bias == 2) {
            r = 95; // empty it
        } else if (bias == 3) {
            // Goods returned below a value; an excess, which goes on a note of its own, issued as it stands.
            const bool follows = std::any_of(s.items.begin(), s.items.end(), [](const Item& i) { return i.follows; });
            // A note a sale owes, left on the screen, is issued, or the sale emptied around it, parked, or the till
            // killed and started again at once.
            static const int withNote[] = {55, 55, 55, 96, 62, 90};
            r = goods() == 0 && !follows ? 10 : follows ? withNote[pick(6)] : 55;
            op.soon = true;
        } else if (bias == 4) {
            static const int over[] = {55, 64, 70, 96};
            r = over[pick(4)]; // the note again, a park, a recall, the sale emptied
        } else if (bias == 5) {
            r = 62; // parked, its notes listed
        } else if (bias == 6) {
            op.kind = Op::Kill;
            op.soon = true;
            op.alive = pick(3) == 0;
            break;
        } else if (bias == 7) {
            bias = -1;
            if (officeOp(op, random))
                break;
            continue;
        } else if (bias == 8) {
            op.kind = Op::Closing;
            op.tick = true;
            break;
        }
        bias = -1;
        if (r < 22) {
            if (s.items.size() >= 4)
                continue;
            op.kind = Op::Key;
            op.product = Products[pick(3)];
            op.tick = false;
            break;
        }
        if (r < 50) {
            if (s.empty())
                continue;
            op.kind = Op::Pay;
            // Credit notes and split payments the most: they hold most claims.
            static const Way ways[] = {
                Way::Cash,         Way::Cash,         Way::Cheque,  Way::DebitCard, Way::CreditCard, Way::Notes,
                Way::Notes,        Way::Notes,        Way::Notes,   Way::Split,     Way::Split,      Way::Split,
                Way::SplitInvoice, Way::SplitInvoice, Way::Account, Way::Account,   Way::Internal};
            op.way = ways[pick(int(std::size(ways)))];
            op.cashSale = pick(4) == 0 && op.way <= Way::Split;
            if (op.way == Way::Notes) {
                op.notes = notesFor(total(), true);
                op.issueExcess = pick(5) != 0;
                const int slip = pick(6);
                op.zeroValue = slip == 0;
                op.otherValue = slip == 1;
                if (op.notes.empty())
                    op.way = Way::Cash;
            } else if (op.way == Way::Split || op.way == Way::SplitInvoice) {
                op.notes = notesFor(toCents(total()) - Money::fromCents(op.way == Way::SplitInvoice ? 1 : 0), false);
                if (op.way == Way::SplitInvoice) {
                    Money named;
                    for (const int n : op.notes)
                        named += m_notes.at(n);
                    const Money left = toCents(total()) - named;
                    op.amount = left > Money::fromUnits(1) && pick(2) ? Money::fromUnits(1) : Money();
                }
            } else if (op.way == Way::Internal) {
                op.cashSale = false;
            }
            // The voucher for the next purchase after a sale settled at once; now and then its note given up.
            op.voucher = op.way <= Way::Split && op.way != Way::Notes && pick(3) == 0;
            op.onDifference = op.voucher && pick(2) == 0;
            // A cash sale's voucher goes to its customer, with no list to cancel.
            op.giveUpNote = ((op.voucher && !op.cashSale) || op.way == Way::Notes) && pick(8) == 0;
            // Now and then the notes listed are used, or the invoices settled, at the other till while the dialog is
            // open.
            if (!op.notes.empty() && pick(4) == 0)
                noteUsedMeanwhile(op);
        } else if (r < 60) {
            op.kind = s.empty() ? Op::Bare : Op::Return;
            static const char* const values[] = {"5", "10", "15", "7.5"};
            op.amount = recfx::m(values[pick(4)]);
            for (long g = 0; g < goods(); ++g)
                op.restock.push_back(pick(3) != 0);
        } else if (r < 66) {
            if (s.empty())
                continue;
            op.kind = Op::Park;
            op.tick = false;
            break;
        } else if (r < 72) {
            // Now and then over a sale being keyed, which it must not join.
            if ((!s.empty() && pick(2) != 0) || m_parked.empty())
                continue;
            op.kind = Op::Recall;
            auto at = m_parked.begin();
            std::advance(at, pick(int(m_parked.size())));
            op.parked = at->first;
            op.tick = false;
            // Now and then the other till takes the same parked sale first.
            if (s.empty() && m_tills[1 - op.till].screen.empty() && pick(4) == 0) {
                Op other;
                other.kind = Op::Recall;
                other.till = 1 - op.till;
                other.parked = op.parked;
                op.race.push_back(other);
            }
            break;
        } else if (r < 84) {
            std::vector<int> owing;
            for (const auto& [numero, invoice] : m_invoices)
                if (!invoice.settled && std::find(owing.begin(), owing.end(), invoice.customer) == owing.end())
                    owing.push_back(invoice.customer);
            if (owing.empty())
                continue;
            op.kind = Op::Settle;
            op.customer = owing[size_t(pick(int(owing.size())))];
            Money due;
            for (const auto& [numero, invoice] : m_invoices)
                if (invoice.customer == op.customer && !invoice.settled)
                    due += toCents(invoice.deve);
            if (pick(2) == 0)
                op.notes = notesFor(due, false);
            // Now and then the other till settles them first, or pays with a note listed here.
            if (!op.notes.empty() && pick(4) == 0) {
                noteUsedMeanwhile(op);
            } else if (pick(4) == 0) {
                Op other;
                other.kind = Op::Settle;
                other.till = 1 - op.till;
                other.customer = op.customer;
                op.race.push_back(other);
            }
        } else if (r < 88) {
            op.kind = Op::Move;
            op.in = pick(2) == 0;
            op.amount = Money::fromUnits(5 + pick(20));
        } else if (r < 94) {
            op.kind = pick(2) == 0 ? Op::Close : Op::Kill;
            op.soon = op.soon || pick(2) == 0;
            op.alive = op.kind == Op::Kill && op.soon && pick(4) == 0;
            op.tick = false;
            break;
        } else {
            if (s.empty() && m_strays[op.till].empty())
                continue;
            op.kind = Op::Empty;
            op.tick = false;
            break;
        }
        break;
    }
    const bool forCustomer = op.kind == Op::Bare || op.kind == Op::Return || op.kind == Op::Settle ||
                             (op.kind == Op::Pay && (op.cashSale || op.voucher || op.way == Way::Notes ||
                                                     op.way == Way::Account || op.way == Way::SplitInvoice));
    if (!forCustomer && op.kind != Op::Convert)
        op.customer = 0;
    // The back office cancels the sale whose note the till is issuing while the note's customer list is open.
    if (op.kind == Op::Return && pick(5) == 0)
        for (const Item& i : s.items)
            if (i.follows && standing(*i.follows)) {
                Op cancel;
                cancel.kind = Op::Cancel;
                cancel.target = *standing(*i.follows);
                cancel.stock = pick(2) == 0;
                op.race = {cancel};
                break;
            }
    // Now and then the server ends the till's link as the keep-alive ticks in one of the step's dialogs.
    if (op.tick && pick(3) == 0)
        op.cutAt = 1 + pick(op.kind == Op::Closing ? 10 : 2);
    if (op.kind >= Op::Cancel)
        return op;
    // A sale paid with notes, or with a voucher, meets a row fault most often: the sale refused with its notes listed,
    // or the note it owes refused, or its answer lost, after the sale.
    if (op.kind == Op::Pay && (!op.notes.empty() || op.voucher) && pick(3) == 0) {
        op.fault = {Fault(1 + pick(4)), 1, !op.notes.empty() && pick(2) == 0 ? QString() : QStringLiteral("ncemitida")};
        // Or the answer to the line of the note lost, once the sale took its own lines: the till never heard of it.
        if (pick(4) == 0)
            op.fault = {Fault::LostAfter, int(goods()) + 1, QStringLiteral("consumo")};
        return op;
    }
    // Steps that leave claims behind when refused meet a fault more often. Most faults go to the next statement in
    // turn for the kind of step; some to a row of the books.
    const bool leaves = (op.kind == Op::Pay && (!op.notes.empty() || op.voucher)) || op.kind == Op::Bare;
    if (pick(100) < (leaves ? 60 : 40)) {
        op.fault.kind = Fault(1 + pick(4));
        if (op.kind == Op::Kill) {
            op.fault.statement = true;
            op.fault.at = 1 + pick(8);
        } else if (pick(4) != 0) {
            op.fault.statement = true;
            const int kind = int(op.kind) * 16 + int(op.way);
            if (!m_turn.count(kind))
                m_turn[kind] = 1 + pick(6);
            op.fault.at = m_turn[kind];
        } else {
            op.fault.at = 1 + pick(3);
            // Now and then at a row of one table, which reaches further into a step (the note after a sale).
            static const char* const tables[] = {"documentos", "ncemitida", "ncpagdoc",    "docpag",
                                                 "vendas",     "clientes",  "compensacoes"};
            if (pick(3) == 0)
                op.fault.table = QString::fromLatin1(tables[pick(int(std::size(tables)))]);
            else if (op.kind == Op::Pay && !op.notes.empty() && pick(2) == 0)
                op.fault.at = 1; // the notes' own row: the sale refused, its notes listed
            else if (op.kind == Op::Bare && pick(2) == 0)
                op.fault = {Fault::LostAfter, 1, QStringLiteral("consumo")}; // the value's line, the till never told
        }
    }
    return op;
}

bool TillMoney::officeOp(Op& op, std::mt19937& random) const
{
    const auto pick = [&random](int n) { return int(random() % unsigned(n)); };
    // The tills' sales; most often one whose note is still owed, as it stands now.
    std::vector<DocId> sales, owing;
    for (const auto& [id, e] : m_docs)
        if (!e.seeded && (id.first == QStringLiteral("TK") || id.first == QStringLiteral("VD")))
            sales.push_back(id);
    for (const auto& [sale, o] : m_owed)
        if (!m_issued.count(sale))
            owing.push_back(standing(sale).value_or(sale));
    if (sales.empty())
        return false;
    const std::vector<DocId>& from = !owing.empty() && pick(3) != 0 ? owing : sales;
    op.target = from[size_t(pick(int(from.size())))];
    const Expected& e = m_docs.at(op.target);
    op.stock = pick(2) == 0;
    op.customer = Customers[pick(3)];
    op.tick = false;
    // Now and then what is refused: a cancel of a sale cancelled, a reactivation of one that stands.
    if (e.cancelled)
        op.kind = pick(5) == 0 ? Op::Cancel : Op::Reactivate;
    else if (op.target.first == QStringLiteral("TK") && pick(2) == 0)
        op.kind = Op::Convert;
    else
        op.kind = pick(8) == 0 ? Op::Reactivate : Op::Cancel;
    return true;
}

void TillMoney::play(unsigned seed, int steps)
{
    std::mt19937 random(seed);
    m_story.clear();
    m_step = 0;
    m_story.push_back("seed " + std::to_string(seed));
    if (!consistent("seed " + std::to_string(seed) + ", the shop as it starts"))
        return;
    for (int i = 0; i < steps; ++i) {
        const Op op = randomOp(random);
        if (!step(op)) {
            ADD_FAILURE() << "seed " << seed << ", step " << m_step;
            return;
        }
    }
}

bool TillMoney::sweep(const std::function<void()>& prepare, const std::function<std::vector<Op>()>& setUp,
                      const std::function<Op()>& make, int offset, Sweep how)
{
    using Counting = LinkRelay::Counting;
    // One turn: the step after its set-up, the fault at `at` of the statements counted; whether the fault was met.
    const auto turn = [&](Fault f, int at, Counting counting, bool& met) {
        if (prepare)
            prepare();
        m_quiet = true;
        if (setUp)
            for (const Op& s : setUp())
                if (!step(s))
                    return false;
        m_quiet = false;
        Op op = make();
        op.fault = {f, at, QString(), true, counting};
        if (!step(op))
            return false;
        met = m_met;
        m_quiet = true;
        const bool tidied = tidy();
        m_quiet = false;
        return tidied;
    };
    // Faults in turn at every statement counted, from the first to the last the step sends.
    const auto each = [&](std::vector<Fault> faults, Counting counting) {
        bool met = true;
        for (int at = 1; met; ++at)
            if (!turn(faults[size_t(at + offset) % faults.size()], at, counting, met))
                return false;
        return true;
    };
    const std::vector<Fault> refusals{Fault::DiskFull, Fault::LockTimeout};
    const std::vector<Fault> losses{Fault::LostBefore, Fault::LostAfter};
    if (how == Sweep::Every) {
        for (const Fault f : {Fault::DiskFull, Fault::LockTimeout, Fault::LostBefore, Fault::LostAfter})
            if (!each({f}, Counting::Every))
                return false;
        return true;
    }
    return (how == Sweep::Commits || (each(refusals, Counting::Every) && each(losses, Counting::Ending))) &&
           each({Fault::DiskFull}, Counting::Commits) && each({Fault::LockTimeout}, Counting::Commits) &&
           each({Fault::LostBefore}, Counting::Commits) && each({Fault::LostAfter}, Counting::Commits);
}

bool TillMoney::tidy()
{
    for (int till = 0; till < 3; ++till) {
        if (!live(till))
            continue;
        for (int tries = 0; tries < 4; ++tries) {
            const Screen& s = m_tills[till].screen;
            if (s.empty() && m_strays[till].empty() && s.listed.empty())
                break;
            Op op;
            op.till = till;
            op.kind = Op::Empty;
            // What a sale owes its customer is issued on a note of its own: emptied, it would come back.
            if (s.items.size() == 1 && s.items.front().follows && issuable(*s.items.front().follows) && !s.stale()) {
                op.kind = Op::Return;
                op.customer = s.items.front().customer ? s.items.front().customer : Customers[0];
            }
            if (!step(op))
                return false;
        }
    }
    // A run alive after all is closed at last.
    if (live(Ghost)) {
        Op close;
        close.kind = Op::Close;
        close.till = Ghost;
        return step(close);
    }
    return true;
}

} // namespace tillmodel
