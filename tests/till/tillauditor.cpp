#include "tests/till/tillauditor.h"

#include "app/clock.h"
#include "app/dbrow.h"
#include "app/settings.h"

#include <QRegularExpression>

#include <algorithm>
#include <sstream>

// What the books must be after each step, and whether what the till told of the step is true of them.
namespace tillmodel {

void TillAuditor::reset()
{
    docs.clear();
    notes.clear();
    used.clear();
    invoices.clear();
    parked.clear();
    moved.clear();
    closed.clear();
    floats.clear();
    owed.clear();
    issued.clear();
    converted.clear();
    sales = 0;
    sessions = false;
    stock.clear();
    for (const int p : shop::Products)
        stock[p] = Money::parse(QLatin1String(shop::StartingStock)).value();
    debt.clear();
    for (const int c : shop::Customers)
        debt[c] = Money();
    for (int i = 0; i < 3; ++i)
        tills[i] = TillBook{i < 2 ? i + 1 : 0};
    sessionStation = {{100, 1}, {101, 2}};
}

void TillAuditor::seeded(const QString& doc, int numero, Money total, int cliente, int tipo, int pagamento, Money deve)
{
    Expected e;
    e.doc = doc;
    e.total = total;
    e.net = total;
    e.cliente = cliente;
    e.tipo = tipo;
    e.pagamento = pagamento;
    e.deve = deve;
    e.idcx = 100;
    e.seeded = true;
    docs[{doc, numero}] = e;
    if (doc == QStringLiteral("NC"))
        notes[numero] = -total;
    if (doc == QStringLiteral("FA")) {
        invoices[numero] = {cliente, deve};
        debt[cliente] += deve;
    }
}

std::optional<DocId> TillAuditor::standing(const DocId& sale) const
{
    const auto at = docs.find(sale);
    if (at == docs.end())
        return std::nullopt;
    if (!at->second.cancelled)
        return sale;
    const auto made = converted.find(sale.second);
    if (sale.first == QStringLiteral("TK") && made != converted.end())
        return standing({QStringLiteral("VD"), made->second});
    return std::nullopt;
}

bool TillAuditor::usable(int note) const
{
    return !used.count(note) && !docs.at({QStringLiteral("NC"), note}).cancelled;
}

bool TillAuditor::usable(const std::vector<int>& notes) const
{
    return std::all_of(notes.begin(), notes.end(), [this](int n) { return usable(n); });
}

Money TillAuditor::worth(const std::vector<int>& numbers) const
{
    Money sum;
    for (const int n : numbers)
        sum += notes.at(n);
    return sum;
}

bool TillAuditor::issuable(const DocId& sale) const
{
    return standing(sale) && !issued.count(sale);
}

Item TillAuditor::owedLine(const DocId& sale) const
{
    const Owed& o = owed.at(sale);
    Item i;
    i.codigo = 0;
    i.valor = o.valor;
    i.iva = o.vat ? o.vat : settings().CreditNoteVat;
    i.follows = sale;
    i.customer = o.customer;
    i.name = shop::nameOf(o.customer);
    return i;
}

std::optional<Item> TillAuditor::surfacing(int till, int session) const
{
    const auto self = m_runs.find(session);
    if (self == m_runs.end())
        return std::nullopt;
    // A run holds what the sales it recorded owe and what the lines of its screen carry, while it goes on; once over,
    // that passes to its station's next runs. A line of this session the screen does not show is no sale's.
    const auto ours = [&](int other) {
        const auto run = m_runs.find(other);
        return other == session || (run != m_runs.end() && run->second.passesTo(self->second));
    };
    // Any other line, of a screen or of a parked sale, holds what it carries.
    std::set<DocId> held, inherited;
    for (const QSqlRecord& r :
         m_db.rows(QStringLiteral("SELECT sessao, origemdoc, origemnum FROM consumo WHERE origemnum IS NOT NULL AND "
                                  "sessao <> ? UNION ALL SELECT NULL, origemdoc, origemnum FROM suspext WHERE "
                                  "origemnum IS NOT NULL"),
                   {session})) {
        const QVariant other = r.value(0);
        (!other.isNull() && ours(other.toInt()) ? inherited : held).insert({r.value(1).toString(), r.value(2).toInt()});
    }
    std::optional<std::pair<int, DocId>> oldest;
    for (const auto& [sale, o] : owed)
        if (((o.station == tills[till].station && ours(o.run)) || inherited.count(sale)) && issuable(sale) &&
            !held.count(sale) && (!oldest || o.order < oldest->first))
            oldest = std::pair(o.order, sale);
    if (!oldest)
        return std::nullopt;
    return owedLine(oldest->second);
}

bool TillAuditor::takes(int idcx) const
{
    return idcx != 0 && (!sessions || !closed.count(idcx));
}

int TillAuditor::filesUnder(int till) const
{
    for (const auto& [idcx, station] : sessionStation)
        if (station == tills[till].station && (!sessions || !closed.count(idcx)))
            return idcx;
    return 0;
}

CashFigures TillAuditor::closingOf(int idcx, bool office) const
{
    // Each document not cancelled filed under the session, in the cents it was paid (in the back office, only those
    // paid); the money of cash sales, tickets and receipts settled at once by its means, a split payment by its parts.
    Money vd, tk, fa, nc, ci, cash, chq, deb, crd, ncr;
    const auto take = [&](int pagamento, Money valor) {
        Money* to[] = {nullptr, &cash, &chq, &deb, &crd, nullptr, nullptr, nullptr, &ncr};
        if (pagamento >= 1 && pagamento <= 8 && to[pagamento])
            *to[pagamento] += valor;
    };
    for (const auto& [id, e] : docs) {
        if (e.seeded || e.cancelled || e.idcx != idcx)
            continue;
        const Money total = toCents(e.total);
        Money* kind = id.first == QStringLiteral("VD")   ? &vd
                      : id.first == QStringLiteral("TK") ? &tk
                      : id.first == QStringLiteral("FA") ? &fa
                      : id.first == QStringLiteral("NC") ? &nc
                                                         : nullptr;
        // The back office counts a document paid as the closing reads it: an invoice as it stood before the receipts
        // that settled it, any other as it stands.
        int pago = 0;
        asNow(id, pago);
        if (id.first == QStringLiteral("FA"))
            pago = e.tipo == 0 ? 1 : 0;
        if (kind && (!office || pago == 1))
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
    const auto was = moved.count(idcx) ? moved.at(idcx) : std::pair<Money, Money>();
    const Money opened = floats.count(idcx) ? floats.at(idcx) : Money();
    CashFigures f;
    f.saldofinal = vd + tk + fa - nc;
    f.saidascx = was.second;
    f.VD = vd;
    f.TK = tk;
    f.CC = fa;
    f.CI = ci;
    f.NC = nc;
    f.movimento = vd + tk + fa + ci - nc;
    f.num = cash + opened - was.second + was.first;
    f.chq = chq;
    f.deb = deb;
    f.crd = crd;
    f.ncr = ncr;
    f.entradascx = was.first;
    f.dataclose = Clock::now();
    return f;
}

std::vector<int> TillAuditor::freshParked() const
{
    std::vector<int> fresh;
    for (const QSqlRecord& r : m_db.rows(QStringLiteral("SELECT id FROM suspenso ORDER BY id")))
        if (!parked.count(r.value(0).toInt()))
            fresh.push_back(r.value(0).toInt());
    return fresh;
}

bool TillAuditor::stillParked(int id) const
{
    return !m_db.scalar(QStringLiteral("SELECT 1 FROM suspenso WHERE id = ?"), {id}).isNull();
}

bool TillAuditor::judge(const Op& op, std::vector<Attempt>& attempts, const Heard& heard, const Observed& seen)
{
    TillBook& t = tills[op.till];
    const QString words = heard.words();
    if (op.kind == Op::Settle)
        t.receiptNotesMayStay = heard.failed();
    // Refused for want of a session only where the till's takes nothing: then nothing was recorded.
    if (heard.noSession && filing(op.till))
        return fail("told that the cash session is not open, where session " + std::to_string(filesUnder(op.till)) +
                    " takes what the till files");
    // A stale screen may hear that its lines are gone.
    if (attempts.empty() && !seen.faulted && heard.failed() && !t.screen.stale() && op.kind != Op::Recall &&
        op.kind != Op::Close && op.kind != Op::Kill)
        return fail("told \"" + str(words) + "\" where nothing could fail");
    // A note's line that leaves the screen is told why, truly: its sale cancelled, or the note that issued its claim.
    static const QRegularExpression cancelledSale(
        QStringLiteral("A venda (\\w+) (\\d+), a que esta nota de crédito se segue, foi anulada entretanto"));
    static const QRegularExpression issuedAs(
        QStringLiteral("(?:já foi emitida|entretanto noutro ecrã): é a nota de crédito (\\d+)"));
    for (const QString& w : heard.main + heard.follow) {
        const QRegularExpressionMatch sale = cancelledSale.match(w);
        if (sale.hasMatch() && standing({sale.captured(1), sale.captured(2).toInt()}))
            return fail("told \"" + str(w) + "\" of a sale that stands");
        const QRegularExpressionMatch note = issuedAs.match(w);
        if (note.hasMatch() && std::none_of(issued.begin(), issued.end(),
                                            [&note](const auto& i) { return i.second == note.captured(1).toInt(); }))
            return fail("told \"" + str(w) + "\", where that note issued no sale's claim");
    }
    // A note on the screen that another screen issued meanwhile: the till that lost the race is told so, by the note
    // that issued it, and keeps nothing of it, unless a fault stopped the press first.
    m_lostRace = false;
    if ((op.kind == Op::Return || op.kind == Op::Bare) && !seen.met && seen.cuts == 0 && !t.screen.stale()) {
        std::vector<int> elsewhere;
        for (const Item& i : t.screen.items)
            if (i.follows && issued.count(*i.follows) && issued.at(*i.follows) != 0)
                elsewhere.push_back(issued.at(*i.follows));
        const auto namesOne = [&](const QString& w) {
            const QRegularExpressionMatch note = issuedAs.match(w);
            return note.hasMatch() && std::count(elsewhere.begin(), elsewhere.end(), note.captured(1).toInt());
        };
        const QStringList all = heard.main + heard.follow;
        if (!elsewhere.empty() && std::none_of(all.begin(), all.end(), namesOne))
            return fail("told \"" + str(words) + "\" of a note on the screen another screen issued meanwhile as note " +
                        std::to_string(elsewhere.front()) + ", without naming it");
        m_lostRace = !elsewhere.empty();
    }
    // Not known: the link was lost in or after a commit, or the screen shows lines that left the session meanwhile.
    const bool mayNotKnow = seen.cuts > 0 || t.screen.stale();
    if (!mayNotKnow && toldBy(words) == Told::Unknown)
        return fail("told \"" + str(words) + "\" with no link lost in or after a commit");

    // What was told of each attempt; the note that follows a sale is tried only once the sale was recorded.
    for (size_t i = 0; i < attempts.size(); ++i) {
        Attempt& a = attempts[i];
        const QStringList& about = i == 0 ? heard.main : heard.follow;
        a.told = about.isEmpty() ? Told::Recorded : toldBy(about.join(u'\n'));
        // A dialog given up after its own error, or a step refused for want of a session, recorded nothing, whatever
        // words it had.
        if (i == 0 && (seen.gaveUp || heard.noSession) && a.told == Told::Untold)
            a.told = Told::Nothing;
        if (i == 0 && heard.noSession && a.told == Told::Recorded && heard.main.isEmpty())
            a.told = Told::Nothing;
    }
    if (attempts.size() > 1 && attempts[0].told != Told::Recorded)
        attempts.pop_back();
    if (heard.slip && attempts.size() > 1 && attempts[1].told == Told::Recorded)
        attempts[1].told = Told::Nothing;
    if (op.expect.size() > attempts.size())
        return fail("told \"" + str(words) + "\" of " + std::to_string(attempts.size()) + " attempts where " +
                    std::to_string(op.expect.size()) + " were made");
    // What a sale owes its customer is named with its amount whenever its outcome is told.
    if (!attempts.empty() && attempts[0].valid && !attempts[0].docs.empty() && attempts[0].docs[0].owes) {
        const QString amount = attempts[0].docs[0].owes->valor.toPlain(2);
        for (const QString& w : heard.main + heard.follow)
            if ((w.startsWith(QStringLiteral("A venda")) || w.startsWith(QStringLiteral("Não se sabe se a venda"))) &&
                !w.contains(amount))
                return fail("told \"" + str(w) + "\" of a sale that owes its customer " + str(amount) +
                            ", without naming it");
    }

    // The documents written in this step, by kind, each given to the attempt that asked for one of its kind.
    m_fresh.clear();
    for (const QSqlRecord& r : m_db.rows(QStringLiteral("SELECT doc, numero FROM documentos ORDER BY numero"))) {
        const DocId id{r.value(0).toString(), r.value(1).toInt()};
        if (!docs.count(id))
            m_fresh[id.first].push_back(id.second);
    }
    for (size_t i = 0; i < attempts.size(); ++i)
        if (!present(op, attempts[i]) || !toldTruly(op, attempts, i, words, mayNotKnow, seen.faulted))
            return false;
    // The note issued for what a sale owes is issued once, whatever else holds its line.
    for (const auto& [kind, numbers] : m_fresh)
        if (!numbers.empty())
            return fail("recorded " + str(kind) + " " + std::to_string(numbers.front()) + ", which nobody asked for");

    // The receipt, the drawer and a paid display only after a commit.
    const bool committed = std::any_of(attempts.begin(), attempts.end(), [](const Attempt& a) { return a.present; });
    if (!committed && !seen.printed.isEmpty())
        return fail("printed (or opened the drawer) with nothing recorded");
    if ((op.kind == Op::Pay || op.kind == Op::Settle) && !attempts.empty() && !attempts.front().present &&
        seen.display != seen.displayBefore && !seen.display.startsWith(QStringLiteral("Total:")))
        return fail("the display shows \"" + str(seen.display) + "\" for a payment not recorded");

    // The model takes what was recorded.
    for (const Attempt& a : attempts)
        for (size_t d = 0; d < a.recorded.size(); ++d)
            apply(a.docs[d], a.recorded[d]);
    if (attempts.size() > 1 && attempts[0].present && attempts[1].givenUp)
        issued[attempts[0].recorded.front()] = 0;
    // The VAT summary of the session is the last recorded document's.
    for (const Attempt& a : attempts)
        for (size_t d = 0; d < a.recorded.size(); ++d)
            if (!a.docs[d].lines.empty())
                t.summary = a.docs[d].vat;
    return true;
}

bool TillAuditor::present(const Op& op, Attempt& a)
{
    TillBook& t = tills[op.till];
    const std::string& what = a.what;
    // Nothing is filed under a session that takes it no more, closed meanwhile included; it is opened anew.
    const int idcx = filesUnder(op.till);
    const bool took = takes(idcx);
    a.valid = a.valid && (took || a.opening);
    if (a.movement) {
        const QString table = a.movement->in ? QStringLiteral("entradascaixa") : QStringLiteral("saidascaixa");
        const QList<QSqlRecord> rows = m_db.rows(
            QStringLiteral("SELECT COALESCE(SUM(valor), 0), COUNT(*) FROM %1 WHERE idcx = ?").arg(table), {idcx});
        Money& was = a.movement->in ? moved[idcx].first : moved[idcx].second;
        const Money sum = Money::fromSql(rows.first().value(0));
        a.present = sum != was;
        if (a.present && sum - was != a.movement->amount)
            return fail(what + " moved another amount");
        was = sum;
    } else if (a.opening) {
        const QVariant opened =
            m_db.scalar(QStringLiteral("SELECT MAX(idcx) FROM caixa WHERE caixa = ? AND data = ? AND status = 1"),
                        {t.station, m_day});
        a.present = opened.isValid() && !opened.isNull() && !sessionStation.count(opened.toInt());
        if (a.present) {
            sessionStation[opened.toInt()] = t.station;
            floats[opened.toInt()] = op.amount;
        }
    } else if (a.closing) {
        // Closed now: the session's row holds this closing's moment, and then every figure the documents give.
        const QList<QSqlRecord> row = m_db.rows(QStringLiteral("SELECT * FROM caixa WHERE idcx = ?"), {idcx});
        const CashFigures got = row.isEmpty() ? CashFigures() : figuresOf(row.first());
        a.present = !row.isEmpty() && got.dataclose == Clock::now();
        if (a.present) {
            const CashFigures want = closingOf(idcx);
            if (got != want)
                return fail(what + " wrote " + figuresText(got) + " where the session's documents and movements give " +
                            figuresText(want));
            closed[idcx] = want;
        }
    } else {
        size_t matched = 0;
        for (Expected& e : a.docs) {
            std::vector<int>& kind = m_fresh[e.doc];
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
    if (a.present && !a.opening && !took)
        return fail(what + " was recorded under cash session " + std::to_string(idcx) +
                    ", closed, which takes nothing more");
    // Claims another till used or settled while this step's dialog was open are not this one's any more.
    if (!op.race.empty())
        for (const Expected& e : a.docs) {
            for (const auto& [n, valor] : e.notes)
                a.valid = a.valid && usable(n);
            for (const auto& [fa, deve] : e.settles)
                a.valid = a.valid && !invoices[fa].settled;
            if (e.claim)
                a.valid = a.valid && issuable(*e.claim);
        }
    return true;
}

bool TillAuditor::toldTruly(const Op& op, std::vector<Attempt>& attempts, size_t i, const QString& words,
                            bool mayNotKnow, bool faulted)
{
    Attempt& a = attempts[i];
    const std::string& what = a.what;
    const Screen& s = tills[op.till].screen;
    if (a.givenUp)
        return !a.present || fail(what + " was issued, where the operator gave it up");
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
        return fail(what + " was recorded with claims that are not its own: the screen showed " + describe(s.items) +
                    (s.stale() ? ", some gone" : ""));
    if (!faulted && a.valid && a.told != Told::Recorded && op.expect.empty())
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
    return true;
}

bool TillAuditor::matches(const Expected& e, const DocId& id, std::string& why) const
{
    const QList<QSqlRecord> rows = m_db.rows(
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

void TillAuditor::apply(const Expected& e, const DocId& id)
{
    docs[id] = e;
    for (const auto& [p, change] : e.stock)
        stock[p] += change;
    for (const auto& [c, change] : e.debt)
        debt[c] += change;
    for (const auto& [n, valor] : e.notes)
        used[n] = id;
    if (id.first == QStringLiteral("NC")) {
        notes[id.second] = -e.total;
        if (e.claim)
            issued[*e.claim] = id.second;
    }
    if (id.first == QStringLiteral("FA"))
        invoices[id.second] = {e.cliente, e.deve};
    if (id.first == QStringLiteral("RC") && !e.receipt)
        for (const auto& [fa, deve] : e.settles) {
            invoices[fa].settled = true;
            invoices[fa].deve = Money();
        }
    if (e.owes) {
        Owed o = *e.owes;
        o.order = ++sales;
        owed[id] = o;
    }
}

} // namespace tillmodel
