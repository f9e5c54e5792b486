#include "tests/till/tillmodel.h"

#include "app/dbrow.h"

#include <algorithm>
#include <tuple>

namespace tillmodel {

namespace {

// The tables of the books a fault may meet; the till's own lines and the cash sessions only when a row names them.
const char* const FaultTables[] = {"documentos",   "vendas",      "docpag",   "ncpagdoc", "ncemitida",
                                   "compensacoes", "existencias", "clientes", "numdoc",   "entradascaixa",
                                   "saidascaixa",  "consumo",     "caixa"};

const char* const FaultFunction = R"(
CREATE OR REPLACE FUNCTION falha() RETURNS trigger AS $$
DECLARE
    f text := coalesce(current_setting('tavix.falha', true), '');
    t text := coalesce(current_setting('tavix.falha_tabela', true), '');
BEGIN
    IF f <> '' AND (t = TG_TABLE_NAME OR (t = '' AND TG_TABLE_NAME NOT IN ('consumo', 'caixa'))) THEN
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

} // namespace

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
                                        "open the session"};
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
        break;
    case Bare:
        o << " of " << str(amount);
        break;
    case Recall:
        o << " " << parked;
        break;
    case Move:
        o << (in ? " in " : " out ") << str(amount);
        break;
    default:
        break;
    }
    if (customer && kind != Key && kind != Park && kind != Recall && kind != Move && kind != Empty)
        o << " for customer " << customer;
    if (!notes.empty()) {
        o << " with notes";
        for (int n : notes)
            o << " " << n;
    }
    if (tick)
        o << ", the keep-alive ticking in its dialogs";
    if (fault.kind != Fault::None)
        o << ", fault: " << name(fault.kind) << " at row " << fault.at
          << (fault.table.isEmpty() ? std::string() : " of " + str(fault.table));
    return o.str();
}

void TillMoney::SetUpTestSuite()
{
    RecordingDbTest::SetUpTestSuite();
    addProductColumns();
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
    m_strays[0].clear();
    m_strays[1].clear();
    clearTables({"suspenso", "suspext", "ncemitida", "entradascaixa", "saidascaixa", "FAorigTemp", "FAdestTemp",
                 "sessoes", "prodtemp", "srxclientes", "idxserver"});
    for (const int p : Products) {
        db().exec(
            QStringLiteral("INSERT INTO produtos (codigo, descricao, precovenda, precocompra, iva, unidade, "
                           "balanca, tamcor, edicoes, precovariavel, retalho) VALUES (?, ?, ?, ?, 23, 1, 0, 0, 0, "
                           "0, 1)"),
            {p, QStringLiteral("Artigo %1").arg(p), price(p).toVariant(), cost(p).toVariant()});
        setStock(p, "100");
        m_stock[p] = recfx::m("100");
    }
    addCustomer(20, "Maria", "28.4");
    addCustomer(30, "José", "30");
    addCustomer(40, "Ana", "12.5");
    m_debt = {{20, recfx::m("28.4")}, {30, recfx::m("30")}, {40, recfx::m("12.5")}};
    // José owes FA 1, Maria FA 2 and 4, Ana FA 3; notes 1 to 5 are still to be used.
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
        e.cliente = cliente;
        e.tipo = tipo;
        e.pagamento = pagamento;
        e.deve = deve;
        e.idcx = 100;
        m_docs[{e.doc, numero}] = e;
    };
    seed("FA", 1, recfx::m("30"), 30, 1, 5, recfx::m("30"));
    seed("FA", 2, recfx::m("20"), 20, 1, 5, recfx::m("20"));
    seed("FA", 3, recfx::m("12.5"), 40, 1, 5, recfx::m("12.5"));
    seed("FA", 4, recfx::m("8.4"), 20, 1, 5, recfx::m("8.4"));
    m_invoices = {
        {1, {30, recfx::m("30")}}, {2, {20, recfx::m("20")}}, {3, {40, recfx::m("12.5")}}, {4, {20, recfx::m("8.4")}}};
    const char* const notes[] = {"50", "60", "20", "15", "7.5"};
    for (int n = 1; n <= 5; ++n) {
        seed("NC", n, -recfx::m(notes[n - 1]), 0, 1, 7, Money());
        m_notes[n] = recfx::m(notes[n - 1]);
    }
    db().exec(QStringLiteral("UPDATE numdoc SET fa = 4, nc = 5"));
    db().exec(QStringLiteral("INSERT INTO caixa (data, idcx, caixa, empid, status, saldoinicial) "
                             "VALUES (?, 101, 2, 3, 1, 0)"),
              {Day});
    db().exec(QStringLiteral("INSERT INTO sessoes (sessao, entrada, userid, username) VALUES (5, now(), 0, 'caixa1'), "
                             "(6, now(), 0, 'caixa2')"));

    // The faults, each armed on one till's link for one step.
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
    QFile(s.PosPrinterName).open(QIODevice::WriteOnly);
    ASSERT_TRUE(m_display.open());

    m_relay = std::make_unique<LinkRelay>();
    for (int i = 0; i < 2; ++i) {
        Till& t = m_tills[i];
        t.number = i + 1;
        t.session = Session + i;
        t.idcx = 100 + i;
        t.connection = QStringLiteral("caixa%1").arg(i + 1);
        t.db = Db::open(m_relay->params(databaseName()), t.connection);
        t.host = std::make_unique<Host>();
        t.tdm = std::make_unique<Tdm>();
        t.tdm->cn = t.db;
        t.engine = std::make_unique<TillEngine>(t.host.get(), t.db);
        t.payments = std::make_unique<TillPayments>(*t.engine, *t.host, t.db);
        t.settlement = std::make_unique<TillSettlement>(*t.engine, *t.host, t.db);
        t.cash = std::make_unique<CashTill>(*t.engine, *t.host, t.db);
        t.suspension = std::make_unique<TillSuspension>(*t.engine, *t.host, t.db);
        t.sale = TillSale();
        t.screen = Screen();
        use(t);
        t.engine->CheckCashSession();
        leave(t);
    }
}

void TillMoney::TearDown()
{
    if (dm == m_tills[0].tdm.get() || dm == m_tills[1].tdm.get())
        dm = nullptr;
    for (Till& t : m_tills) {
        t.suspension.reset();
        t.cash.reset();
        t.settlement.reset();
        t.payments.reset();
        t.engine.reset();
        t.tdm.reset();
        t.host.reset();
        t.db = Db();
        Db::remove(t.connection);
    }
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
    db().scalar(QStringLiteral("SELECT setval('falha_contagem', 1, false)"));
    t.db.scalar(QStringLiteral("SELECT set_config('tavix.falha', ?, false), set_config('tavix.falha_em', ?, false), "
                               "set_config('tavix.falha_tabela', ?, false)"),
                {QString::fromLatin1(faultWord(f.kind)), QString::number(f.at), f.table});
}

void TillMoney::disarm(Till& t)
{
    try {
        t.db.scalar(QStringLiteral("SELECT set_config('tavix.falha', '', false)"));
    } catch (const DbError&) {
        // A link that is gone took its fault with it.
    }
}

QByteArray TillMoney::printed() const
{
    QFile f(settings().PosPrinterName);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool TillMoney::fail(const std::string& what)
{
    std::string story;
    for (const std::string& s : m_story)
        story += "  " + s + "\n";
    ADD_FAILURE() << m_where << ": " << what << "\nsteps:\n" << story;
    return false;
}

std::vector<Attempt> TillMoney::plan(Till& t, const Op& op)
{
    std::vector<Attempt> out;
    const Screen& s = t.screen;
    const auto unused = [this](const std::vector<int>& notes) {
        return std::all_of(notes.begin(), notes.end(), [this](int n) { return !m_used.count(n); });
    };
    Money named;
    for (const int n : op.notes)
        named += m_notes.at(n);
    switch (op.kind) {
    case Op::Pay: {
        Attempt a;
        a.what = "the sale";
        Expected e;
        e.doc = op.cashSale ? QStringLiteral("VD") : QStringLiteral("TK");
        e.idcx = t.idcx;
        e.cliente = op.cashSale ? op.customer : 0;
        Money total;
        for (const Goods& g : s.goods) {
            total += op.way == Way::Internal ? cost(g.product) : g.valor;
            e.stock[g.product] -= Money::fromUnits(1);
        }
        e.total = total;
        a.valid = !s.goods.empty() && s.values.empty() && unused(op.notes);
        switch (op.way) {
        case Way::Cash:
        case Way::Cheque:
        case Way::DebitCard:
        case Way::CreditCard:
            e.pagamento = int(op.way) + 1;
            break;
        case Way::Notes: {
            e.pagamento = 8;
            for (const int n : op.notes)
                e.notes[n] = m_notes.at(n);
            a.valid = a.valid && named >= total;
            out.push_back(a);
            out.back().docs.push_back(e);
            if (named > total && op.issueExcess) {
                Attempt x;
                x.what = "the note of the excess";
                Expected n;
                n.doc = QStringLiteral("NC");
                n.total = total - named;
                n.cliente = op.customer;
                n.pagamento = 7;
                n.tipo = 1;
                n.idcx = t.idcx;
                n.excess = true;
                x.docs.push_back(n);
                out.push_back(x);
            }
            return out;
        }
        case Way::Split:
            e.pagamento = 9;
            for (const int n : op.notes)
                e.notes[n] = m_notes.at(n);
            if (total != named)
                e.parts.insert({1, total - named});
            if (named > Money())
                e.parts.insert({8, named});
            a.valid = a.valid && named <= total;
            break;
        case Way::SplitInvoice: {
            e.doc = QStringLiteral("FA");
            e.cliente = op.customer;
            e.pagamento = 9;
            e.tipo = 1;
            e.deve = total - op.amount - named;
            e.debt[op.customer] = e.deve;
            a.valid = a.valid && e.deve > Money();
            a.docs.push_back(e);
            if (op.amount + named > Money()) {
                Expected r;
                r.doc = QStringLiteral("RC");
                r.total = op.amount + named;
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
        a.docs.push_back(e);
        out.push_back(a);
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
        if (op.kind == Op::Bare) {
            e.total = -op.amount;
            a.valid = s.empty();
        } else {
            Money total;
            for (const Goods& g : s.goods) {
                total += g.valor;
                e.stock[g.product] += Money::fromUnits(1);
            }
            bool excess = false;
            bool theirs = true;
            for (const Value& v : s.values) {
                total += v.valor;
                excess = excess || v.follows.has_value();
                theirs = theirs && (v.customer == 0 || v.customer == op.customer);
                if (v.follows)
                    e.follows = v.follows;
            }
            e.total = -total;
            // An excess goes on a note of its own; every value is the customer's it was keyed for.
            a.valid = !s.empty() && theirs && (!excess || (s.goods.empty() && s.values.size() == 1));
        }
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
        Money due;
        for (const auto& [numero, invoice] : m_invoices)
            if (invoice.customer == op.customer && !invoice.settled) {
                e.settles[numero] = invoice.deve;
                due += invoice.deve.cents();
                e.debt[op.customer] -= invoice.deve;
            }
        e.total = due;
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
    case Op::Open: {
        Attempt a;
        a.what = "the cash session's opening";
        a.opening = true;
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
    if (op.tick)
        h.plan.duringDialog = [&t] { t.tdm->ttpingTimer(); };
    const std::vector<int> notes = op.notes;
    // The credit notes handed over, listed as the dialogs list them.
    const auto hand = [&t, notes](Money amount, NotesFor f) {
        CreditNoteSelection listed(t.db, t.session, f);
        listed.start(amount);
        for (const int n : notes)
            EXPECT_EQ(str(listed.add(n)), "") << "note " << n;
        return listed.sum();
    };
    switch (op.kind) {
    case Op::Key:
        t.engine->AddProductByCode(op.product);
        break;
    case Op::Pay:
        if (op.cashSale) {
            t.engine->makeCashSale();
            h.plan.customers << customer(op.customer);
        } else {
            t.engine->makeTicket();
        }
        h.plan.proposedValue = true;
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
            h.plan.customers << customer(op.customer); // the excess note's
            h.plan.creditNotes = [hand, op](Money due) {
                const Money sum = hand(due, NotesFor::Sale);
                return std::optional(
                    CreditNotesPayment{sum, sum > due ? sum - due : Money(), op.issueExcess && sum > due});
            };
            t.payments->payWithCreditNotes();
            break;
        case Way::Split:
        case Way::SplitInvoice:
            h.plan.split = [hand, op, notes](Money due) {
                Payment p;
                p.PaymentCode = PaymentKind::Split;
                const Money named = notes.empty() ? Money() : hand(due, NotesFor::Sale);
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
                return std::optional(p);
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
        break;
    case Op::Bare:
    case Op::Return:
        h.plan.customers << customer(op.customer);
        h.plan.noteValue = CreditNoteAmount{op.amount, 23};
        t.payments->refundWithCreditNote();
        break;
    case Op::Park:
        t.suspension->suspendSale();
        break;
    case Op::Recall:
        h.plan.recover = [&t, op] { return SuspendedSales(t.db).recover(op.parked, t.session); };
        t.suspension->recallSuspendedSale();
        break;
    case Op::Settle:
        h.plan.customers << customer(op.customer);
        h.plan.invoices = [&t](int c) {
            InvoiceSelection chosen(t.db, t.session);
            chosen.load(c);
            chosen.addAll();
            return true;
        };
        h.plan.settleSplit = [hand, notes](Money due) {
            Payment p;
            p.PaymentCode = PaymentKind::Split;
            p.SplitCreditNotes = notes.empty() ? Money() : hand(due, NotesFor::Settlement);
            p.SplitCash = due - p.SplitCreditNotes;
            p.AmountTendered = due;
            return std::optional(p);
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
    case Op::Open:
        h.plan.openingFloat = op.amount;
        dm = t.tdm.get();
        t.cash->openCashSession();
        break;
    }
}

bool TillMoney::step(const Op& op)
{
    Till& t = m_tills[op.till];
    ++m_step;
    m_where = "step " + std::to_string(m_step) + " (" + op.describe() + ")";
    m_story.push_back(std::to_string(m_step) + ". " + op.describe());
    use(t);
    std::vector<Attempt> attempts = plan(t, op);
    t.host->told.clear();
    t.host->dialogs.clear();
    m_ui.clear();
    const int cuts = m_relay->cuts();
    const QByteArray before = printed();
    if (op.fault.kind != Fault::None)
        arm(t, op.fault);
    perform(t, op);
    if (op.fault.kind != Fault::None)
        disarm(t);
    leave(t);
    QList<Notice> told = t.host->told;
    for (const Ui::Message& shown : m_ui.shown())
        told << Notice::error(shown.text);
    const bool ok = resolve(t, op, attempts, told, m_relay->cuts() - cuts, printed().mid(before.size()));
    return ok && consistent(m_where);
}

bool TillMoney::resolve(Till& t, const Op& op, std::vector<Attempt>& attempts, const QList<Notice>& told, int cuts,
                        const QByteArray& printedNow)
{
    QStringList failures;
    for (const Notice& n : told)
        if (n.kind == Notice::Kind::Error || n.kind == Notice::Kind::Warning)
            failures << n.text;
    const QString words = failures.join(u'\n');
    if (attempts.empty()) {
        if (!failures.isEmpty())
            return fail("told \"" + str(words) + "\" where nothing could fail");
        if (!printedNow.isEmpty())
            return fail("printed (or opened the drawer) with nothing recorded");
    }

    // What was told of each attempt: a sale recorded may be followed by its note's refusal.
    const QString after = QStringLiteral("A venda foi registada, mas ");
    for (size_t i = 0; i < attempts.size(); ++i) {
        Attempt& a = attempts[i];
        if (failures.isEmpty())
            a.told = Told::Recorded;
        else if (i == 0)
            a.told = words.startsWith(after) ? Told::Recorded : toldBy(words);
        else
            a.told = words.startsWith(after) ? toldBy(words.mid(after.size())) : Told::Untold;
    }
    // No word of the note that follows a sale refused: it was never tried.
    if (attempts.size() > 1 && !failures.isEmpty() && !words.startsWith(after))
        attempts.pop_back();
    if (op.expect.size() > attempts.size())
        return fail("told \"" + str(words) + "\" of " + std::to_string(attempts.size()) + " attempts where " +
                    std::to_string(op.expect.size()) + " were made");

    // The documents written in this step, by kind, each given to the attempt that asked for one of its kind.
    std::map<QString, std::vector<int>> fresh;
    for (const QSqlRecord& r : db().rows(QStringLiteral("SELECT doc, numero FROM documentos ORDER BY numero"))) {
        const DocId id{r.value(0).toString(), r.value(1).toInt()};
        if (!m_docs.count(id))
            fresh[id.first].push_back(id.second);
    }
    bool ok = true;
    for (size_t i = 0; i < attempts.size() && ok; ++i) {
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
            if (a.present)
                t.idcx = idcx.toInt();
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
            if (cuts == 0)
                return fail(what + " was told not known (\"" + str(words) + "\") with no link lost after a commit");
            break;
        case Told::Contradicting:
        case Told::Untold:
            return fail(what + " was told \"" + str(words) + "\": " + name(a.told));
        }
        if (!a.valid && a.present)
            return fail(what + " was recorded with claims that are not its own");
        if (op.fault.kind == Fault::None && a.valid && a.told != Told::Recorded && op.expect.empty())
            return fail(what + " holds only its own claims, and was refused: \"" + str(words) + "\"");
        if (i < op.expect.size() && a.told != op.expect[i])
            return fail(what + " was told " + name(a.told) + " (\"" + str(words) + "\"), not " + name(op.expect[i]));
        // Each document holds what its sale charged, and what its payment named.
        for (size_t d = 0; d < a.recorded.size(); ++d) {
            Expected& e = a.docs[d];
            if (e.excess)
                e.follows = attempts[0].recorded.front();
            if (e.receipt)
                e.settles[a.recorded.front().second] = e.total;
            std::string why;
            if (!matches(e, a.recorded[d], why))
                return fail(what + " recorded as " + str(a.recorded[d]) + ": " + why);
        }
    }
    for (const auto& [kind, numbers] : fresh)
        if (!numbers.empty())
            return fail("recorded " + str(kind) + " " + std::to_string(numbers.front()) + ", which nobody asked for");

    // The receipt, the drawer and a paid display only after a commit.
    const bool committed = std::any_of(attempts.begin(), attempts.end(), [](const Attempt& a) { return a.present; });
    if (!committed && !printedNow.isEmpty())
        return fail("printed (or opened the drawer) with nothing recorded");
    if ((op.kind == Op::Pay || op.kind == Op::Settle) && !attempts.empty() && !attempts.front().present &&
        !m_display.lower().startsWith(QStringLiteral("Total:")))
        return fail("the display shows \"" + str(m_display.lower()) + "\" for a payment not recorded");

    // The model takes what was recorded.
    for (const Attempt& a : attempts)
        for (size_t d = 0; d < a.recorded.size(); ++d)
            apply(a.docs[d], a.recorded[d]);

    // The claims on the screen: recorded, they go with their document; refused, they stay with their sale. A line the
    // screen never showed belongs to no sale: a commit, a parking or a recovery takes it out of the session.
    Screen& s = t.screen;
    if (committed && (op.kind == Op::Pay || op.kind == Op::Bare || op.kind == Op::Return))
        m_strays[op.till].clear();
    switch (op.kind) {
    case Op::Key:
        s.goods.push_back({op.product, price(op.product)});
        break;
    case Op::Pay:
        if (attempts.front().present) {
            s.goods.clear();
            s.listed.clear();
            // The excess not issued stays on the screen as the note still to issue for that sale; one never tried
            // (the sale's answer lost) comes onto it from where the sale keeps it, for whoever it is issued to.
            if (attempts.size() > 1 && !attempts[1].present)
                s.values.push_back({-attempts[1].docs[0].total, op.customer, attempts[0].recorded.front()});
            else if (attempts.size() == 1 && op.way == Way::Notes && op.issueExcess) {
                Money named;
                for (const int n : op.notes)
                    named += m_notes.at(n);
                // The sale's customer's, or anyone's after a ticket.
                const Expected& sold = attempts[0].docs[0];
                if (named > sold.total)
                    s.values.push_back({named - sold.total, sold.cliente, attempts[0].recorded.front()});
            }
        } else if (usesNotes(op)) {
            s.listed.clear();
            for (const int n : op.notes)
                s.listed[n] = m_notes.at(n);
        }
        break;
    case Op::Bare:
        // A line whose answer the link lost is none the till shows: the session holds it, no sale on the screen.
        if (op.fault.table == QLatin1String("consumo") && cuts > 0)
            m_strays[op.till].push_back({op.amount, op.customer, std::nullopt});
        else if (!attempts.front().present)
            s.values.push_back({op.amount, op.customer, std::nullopt});
        else
            s.listed.clear();
        break;
    case Op::Return:
        if (attempts.front().present)
            s = Screen();
        break;
    case Op::Park:
        if (!s.empty()) {
            const int id = db().scalar(QStringLiteral("SELECT MAX(id) FROM suspenso")).toInt();
            // The sale on the screen goes; a line the till never heard of goes with no sale.
            Screen parked = s;
            parked.listed.clear();
            m_strays[op.till].clear();
            m_parked[id] = parked;
            s = Screen();
        }
        break;
    case Op::Recall:
        if (s.empty() && m_parked.count(op.parked)) {
            const std::map<int, Money> listed = s.listed;
            s = m_parked[op.parked];
            s.listed = listed;
            m_parked.erase(op.parked);
            m_strays[op.till].clear();
        }
        break;
    case Op::Empty: {
        // A credit note a recorded sale still owes stays, to be issued.
        std::vector<Value> owed;
        for (const Value& v : s.values)
            if (v.follows)
                owed.push_back(v);
        s = Screen();
        s.values = owed;
        m_strays[op.till].clear();
        break;
    }
    default:
        break;
    }
    return ok;
}

bool TillMoney::matches(const Expected& e, const DocId& id, std::string& why)
{
    const QList<QSqlRecord> rows = db().rows(
        QStringLiteral("SELECT total, cliente, pagamento, tipo, deve, idcx, anulado FROM documentos WHERE doc = ? AND "
                       "numero = ?"),
        {id.first, id.second});
    const DbRow r(rows.first());
    std::ostringstream o;
    if (r.toMoney(QStringLiteral("total")) != e.total)
        o << "total " << str(r.toMoney(QStringLiteral("total"))) << " where its sale charged " << str(e.total) << "; ";
    if (r.toInt(QStringLiteral("cliente")) != e.cliente)
        o << "customer " << r.toInt(QStringLiteral("cliente")) << ", not " << e.cliente << "; ";
    if (r.toInt(QStringLiteral("pagamento")) != e.pagamento || r.toInt(QStringLiteral("tipo")) != e.tipo)
        o << "payment " << r.toInt(QStringLiteral("pagamento")) << "/" << r.toInt(QStringLiteral("tipo")) << ", not "
          << e.pagamento << "/" << e.tipo << "; ";
    if (r.toMoney(QStringLiteral("deve")) != e.deve)
        o << "owing " << str(r.toMoney(QStringLiteral("deve"))) << ", not " << str(e.deve) << "; ";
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
    if (id.first == QStringLiteral("NC"))
        m_notes[id.second] = -e.total;
    if (id.first == QStringLiteral("FA"))
        m_invoices[id.second] = {e.cliente, e.deve};
    if (id.first == QStringLiteral("RC") && !e.receipt)
        for (const auto& [fa, deve] : e.settles) {
            m_invoices[fa].settled = true;
            m_invoices[fa].deve = Money();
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
        std::string why;
        if (r.toInt(QStringLiteral("anulado")) != 0 || r.toInt(QStringLiteral("pago")) != pago ||
            r.toInt(QStringLiteral("tipo")) != e.tipo || r.toInt(QStringLiteral("pagamento")) != e.pagamento ||
            r.toMoney(QStringLiteral("deve")) != e.deve || r.toMoney(QStringLiteral("total")) != e.total)
            return fail(str(id) + " reads total " + str(r.toMoney(QStringLiteral("total"))) + ", payment " +
                        std::to_string(r.toInt(QStringLiteral("pagamento"))) + ", paid " +
                        std::to_string(r.toInt(QStringLiteral("pago"))) + ", owing " +
                        str(r.toMoney(QStringLiteral("deve"))) + "; the model: " + str(e.total) + ", " +
                        std::to_string(e.pagamento) + ", " + std::to_string(pago) + ", " + str(e.deve));
    }
    if (stored.size() != m_docs.size())
        return fail("a document of the model is not stored");

    // Each note used at most once, by the document whose payment named it; the payment parts as paid.
    std::multiset<std::tuple<QString, int, int, QString>> notes, wantNotes;
    for (const QSqlRecord& r : db().rows(QStringLiteral("SELECT doc, numero, nc, valor FROM ncpagdoc")))
        notes.insert(
            {r.value(0).toString(), r.value(1).toInt(), r.value(2).toInt(), Money::fromSql(r.value(3)).toPlain(4)});
    std::multiset<std::tuple<QString, int, int, QString>> parts, wantParts;
    for (const QSqlRecord& r : db().rows(QStringLiteral("SELECT doc, numero, tipo, valor FROM docpag")))
        parts.insert(
            {r.value(0).toString(), r.value(1).toInt(), r.value(2).toInt(), Money::fromSql(r.value(3)).toPlain(4)});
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
            wantParts.insert({id.first, id.second, tipo, valor.toPlain(4)});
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
        return fail("the notes issued after sales do not follow the sales whose excess they are");
    if (settled != wantSettled)
        return fail("the invoices settled are not those the receipts paid");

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
            return fail("customer " + std::to_string(c) + " owes " + str(debt) + ", the model " + str(want));
    }
    for (const auto& [idcx, moved] : m_moved) {
        const Money in = Money::fromSql(
            db().scalar(QStringLiteral("SELECT COALESCE(SUM(valor), 0) FROM entradascaixa WHERE idcx = ?"), {idcx}));
        const Money out = Money::fromSql(
            db().scalar(QStringLiteral("SELECT COALESCE(SUM(valor), 0) FROM saidascaixa WHERE idcx = ?"), {idcx}));
        if (in != moved.first || out != moved.second)
            return fail("the cash moved in session " + std::to_string(idcx) + " is not what was moved");
    }

    // A refusal leaves every claim with its sale; emptying it releases them.
    for (int i = 0; i < 2; ++i) {
        const Till& t = m_tills[i];
        std::map<int, Money> listed;
        for (const QSqlRecord& r :
             db().rows(QStringLiteral("SELECT numero, valor FROM ncpag WHERE sessao = ?"), {t.session}))
            listed[r.value(0).toInt()] = Money::fromSql(r.value(1));
        if (listed != t.screen.listed)
            return fail("till " + std::to_string(i + 1) + " lists " + std::to_string(listed.size()) +
                        " credit notes where its sale holds " + std::to_string(t.screen.listed.size()));
        Money total;
        size_t held = t.screen.goods.size() + t.screen.values.size() + m_strays[i].size();
        for (const Goods& g : t.screen.goods)
            total += g.valor;
        for (const Value& v : t.screen.values)
            total += v.valor;
        for (const Value& v : m_strays[i])
            total += v.valor;
        const QList<QSqlRecord> lines = db().rows(
            QStringLiteral("SELECT COUNT(*), COALESCE(SUM(valor), 0) FROM consumo WHERE sessao = ?"), {t.session});
        const int count = lines.first().value(0).toInt();
        if (count != int(held) || Money::fromSql(lines.first().value(1)) != total)
            return fail("till " + std::to_string(i + 1) + " holds " + std::to_string(count) +
                        " lines where its sale has " + std::to_string(held));
    }
    const int parked = db().scalar(QStringLiteral("SELECT COUNT(*) FROM suspenso")).toInt();
    if (parked != int(m_parked.size()))
        return fail(std::to_string(parked) + " sales are parked, the model " + std::to_string(m_parked.size()));
    return true;
}

Op TillMoney::randomOp(std::mt19937& random)
{
    const auto pick = [&random](int n) { return int(random() % unsigned(n)); };
    Op op;
    // Notes a refused sale holds meet what most often takes them: a settlement at its till, the other till paid with
    // them, emptying the sale, or a step of that till's.
    const int holder = !m_tills[0].screen.listed.empty() ? 0 : !m_tills[1].screen.listed.empty() ? 1 : -1;
    static const int biases[] = {0, 0, 1, 2, -1};
    int bias = holder >= 0 && pick(2) == 0 ? biases[pick(5)] : -1;
    op.till = bias == 1 ? 1 - holder : bias >= 0 ? holder : pick(2);
    // So do a credit note's value left on the screen and the next customer's goods returned.
    const auto valued = [this](int till) { return !m_tills[till].screen.values.empty(); };
    if (bias < 0 && (valued(0) || valued(1)) && pick(2) == 0) {
        op.till = valued(0) ? 0 : 1;
        bias = 3;
    }
    // And a line the till never heard of, and the note done again.
    if (bias < 0 && !(m_strays[0].empty() && m_strays[1].empty()) && pick(2) == 0) {
        op.till = m_strays[0].empty() ? 1 : 0;
        bias = 4;
    }
    const Screen& s = m_tills[op.till].screen;
    std::vector<int> unused;
    for (const auto& [n, valor] : m_notes)
        if (!m_used.count(n))
            unused.push_back(n);
    std::shuffle(unused.begin(), unused.end(), random);
    const auto total = [&s] {
        Money t;
        for (const Goods& g : s.goods)
            t += g.valor;
        return t;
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

    for (;;) {
        int r = pick(100);
        if (bias == 0) {
            r = 80; // a settlement
        } else if (bias == 1) {
            const int note = m_tills[holder].screen.listed.begin()->first;
            if (!s.goods.empty() && s.values.empty() && !m_used.count(note) && m_notes.at(note) >= total()) {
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
            r = s.goods.empty() && !s.values.front().follows ? 10 : 55;
        } else if (bias == 4) {
            r = 55; // the note again, or the goods on the screen returned
        }
        bias = -1;
        if (r < 25) {
            if (s.goods.size() >= 4)
                continue;
            op.kind = Op::Key;
            op.product = Products[pick(3)];
            op.tick = false;
            return op;
        }
        if (r < 52) {
            if (s.goods.empty() && s.values.empty())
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
                if (op.notes.empty())
                    op.way = Way::Cash;
            } else if (op.way == Way::Split || op.way == Way::SplitInvoice) {
                op.notes = notesFor(total() - Money::fromCents(op.way == Way::SplitInvoice ? 1 : 0), false);
                if (op.way == Way::SplitInvoice) {
                    Money named;
                    for (const int n : op.notes)
                        named += m_notes.at(n);
                    const Money left = total() - named;
                    op.amount = left > Money::fromUnits(1) && pick(2) ? Money::fromUnits(1) : Money();
                }
            } else if (op.way == Way::Internal) {
                op.cashSale = false;
            }
        } else if (r < 62) {
            op.kind = s.empty() ? Op::Bare : Op::Return;
            static const char* const values[] = {"5", "10", "15", "7.5"};
            op.amount = recfx::m(values[pick(4)]);
        } else if (r < 68) {
            if (s.empty())
                continue;
            op.kind = Op::Park;
            op.tick = false;
            return op;
        } else if (r < 74) {
            if (!s.empty() || m_parked.empty())
                continue;
            op.kind = Op::Recall;
            auto at = m_parked.begin();
            std::advance(at, pick(int(m_parked.size())));
            op.parked = at->first;
            op.tick = false;
            return op;
        } else if (r < 86) {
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
                    due += invoice.deve.cents();
            if (pick(2) == 0)
                op.notes = notesFor(due, false);
        } else if (r < 91) {
            op.kind = Op::Move;
            op.in = pick(2) == 0;
            op.amount = Money::fromUnits(5 + pick(20));
        } else {
            if (s.empty())
                continue;
            op.kind = Op::Empty;
            op.tick = false;
            return op;
        }
        break;
    }
    const bool forCustomer = op.kind == Op::Bare || op.kind == Op::Return || op.kind == Op::Settle ||
                             (op.kind == Op::Pay && (op.cashSale || op.way == Way::Notes || op.way == Way::Account ||
                                                     op.way == Way::SplitInvoice));
    if (!forCustomer)
        op.customer = 0;
    // Steps that leave claims behind when refused meet a fault more often.
    const bool leaves = (op.kind == Op::Pay && !op.notes.empty()) || op.kind == Op::Bare;
    if (pick(100) < (leaves ? 55 : 35)) {
        op.fault.kind = Fault(1 + pick(4));
        op.fault.at = 1 + pick(3);
        // Now and then at a row of one table, which reaches further into a step (the note after a sale).
        static const char* const tables[] = {"documentos", "ncemitida", "ncpagdoc",    "docpag",
                                             "vendas",     "clientes",  "compensacoes"};
        if (pick(3) == 0)
            op.fault.table = QString::fromLatin1(tables[pick(int(std::size(tables)))]);
        else if (op.kind == Op::Pay && op.way == Way::Notes && pick(2) == 0)
            op.fault = {op.fault.kind, 1, QStringLiteral("ncemitida")}; // the excess's note
        else if (op.kind == Op::Pay && !op.notes.empty() && pick(2) == 0)
            op.fault.at = 1; // the notes' own row: the sale refused, its notes listed
        else if (op.kind == Op::Bare && pick(2) == 0)
            op.fault = {Fault::LostAfter, 1, QStringLiteral("consumo")}; // the value's line, the till never told
    }
    return op;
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

} // namespace tillmodel
