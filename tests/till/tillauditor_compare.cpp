/*
 * Holds the database against the auditor's books after a step, table by table, stopping at the
 * first difference it reports through `fail`. `consistent` runs the checks in a fixed order:
 * documents, their lines, payments, owed claims, stock, debt and cash balances, then each live
 * till's session, cash sessions and parked sales. Each check reads its rows into ordered sets or
 * multisets and builds the same shape from the model, so row order never matters but repeated rows
 * do. `claims` is the one check that changes the books: it drops a letting-go that a fault kept
 * from being recorded. The helpers in the anonymous namespace only render sets for the failure
 * message.
 */
#include "tests/till/tillauditor.h"

#include "app/dbrow.h"

#include <sstream>
#include <tuple>

// The database held against the books, whole, after every step.
namespace tillmodel {

namespace {

// Renders every line with its money at four places, for a failure message; the multiset's order
// makes two equal bags print alike.
std::string lineText(const std::multiset<DocLine>& ls)
{
    std::ostringstream o;
    for (const DocLine& l : ls)
        o << "[" << l.codigo << " at " << l.iva << "%: " << str4(l.qtd) << " x " << str4(l.punit) << " = "
          << str4(l.total) << " (" << str4(l.net) << " without VAT), discount " << str4(l.desconto) << ", stock "
          << str4(l.qtdstock) << "] ";
    return o.str();
}

// Prints each tuple's fields separated by spaces, with "| " after each row; the fold expression
// streams the fields in tuple order.
template <typename Set> std::string listing(const Set& set)
{
    std::ostringstream o;
    for (const auto& row : set) {
        std::apply([&o](const auto&... v) { ((o << v << ' '), ...); }, row);
        o << "| ";
    }
    return o.str();
}

using Rows = std::multiset<std::tuple<QString, int, int, QString>>;

// QString fields are turned into std::string first so the generic listing can stream them.
std::string listing(const Rows& set)
{
    std::multiset<std::tuple<std::string, int, int, std::string>> plain;
    for (const auto& [a, b, c, d] : set)
        plain.insert({str(a), b, c, str(d)});
    return listing(plain);
}

} // namespace

// The checks short-circuit, so a later one runs only when every earlier one held. `runs` is
// indexed by till and must hold at least three entries. `nested` is the till whose step is under
// way: its session is skipped because its screen is still changing.
bool TillAuditor::consistent(const std::vector<RunSeen>& runs, int nested)
{
    if (!documents() || !documentLines() || !payments() || !claims() || !balances())
        return false;
    // A refusal leaves every claim with its sale; emptying it releases them. The session's VAT summary is the last
    // recorded document's.
    for (int i = 0; i < 3; ++i)
        if (i != nested && runs[size_t(i)].live && !session(i, runs[size_t(i)].session))
            return false;
    return cashSessions() && parkedSales();
}

// Starts from the document as its sale charged it; it reads paid only when `tipo` is 0. The later
// changes apply in order, and the settled-invoice case overrides everything before it.
Expected TillAuditor::asNow(const DocId& id, int& pago) const
{
    Expected e = docs.at(id);
    pago = e.tipo == 0 ? 1 : 0;
    // A credit note that paid a later sale reads paid and as kind 0.
    if (id.first == QStringLiteral("NC") && used.count(id.second)) {
        pago = 1;
        e.tipo = 0;
    }
    // `invoices` is keyed by number alone, so only an FA document takes the settlement.
    const auto invoice = invoices.find(id.second);
    // A settled invoice reads paid, kind 0, payment 9 and owing nothing; an invoice charged with
    // 50 owing reads 0 owing once a receipt settled it.
    if (id.first == QStringLiteral("FA") && invoice != invoices.end() && invoice->second.settled) {
        pago = 1;
        e.tipo = 0;
        e.pagamento = 9;
        e.deve = Money();
    }
    // A ticket cancelled is paid no more, unless it became a cash sale.
    if (id.first == QStringLiteral("TK") && e.cancelled && !converted.count(id.second))
        pago = 0;
    return e;
}

// Matches every stored row field by field against `asNow`. Every stored id has already been found
// in `docs`, so equal counts afterwards mean no model document is missing.
bool TillAuditor::documents() const
{
    // Every document as its sale charged it and as its second lives left it.
    std::set<DocId> stored;
    for (const QSqlRecord& row : m_db.rows(QStringLiteral("SELECT doc, numero, total, cliente, pagamento, tipo, deve, "
                                                          "pago, anulado FROM documentos ORDER BY doc, numero"))) {
        const DbRow r(row);
        const DocId id{r.toString(QStringLiteral("doc")), r.toInt(QStringLiteral("numero"))};
        stored.insert(id);
        if (!docs.count(id))
            return fail(str(id) + " is stored and the model has no such document");
        int pago = 0;
        const Expected e = asNow(id, pago);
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
    if (stored.size() != docs.size())
        return fail("a document of the model is not stored");
    return true;
}

// Lines are compared as multisets, so two identical lines on one document must both be stored.
bool TillAuditor::documentLines() const
{
    // Each document's lines whole: product, rate, quantity, price, value with and without VAT, discount and what
    // it moved in stock, signed as the document.
    std::map<DocId, std::multiset<DocLine>> lines;
    for (const QSqlRecord& row :
         m_db.rows(QStringLiteral("SELECT doc, numero, codigo, iva, qtd, punit, total, valor, desconto, qtdstock "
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
    // Documents seeded before the tills started are not compared, because the model never held
    // their lines.
    for (const auto& [id, e] : docs) {
        if (e.seeded)
            continue;
        // `operator[]` gives an empty set to a model document with no stored lines, so a document
        // whose lines were lost fails here.
        const std::multiset<DocLine>& got = lines[id];
        if (got != e.lines)
            return fail(str(id) + " holds the lines " + lineText(got) + "where its sale held " + lineText(e.lines));
    }
    // Only non-empty sets can come from stored rows here; the empty ones were created by the
    // lookup above.
    for (const auto& [id, got] : lines)
        if (!docs.count(id) && !got.empty())
            return fail("lines of " + str(id) + " are stored with no such document");
    return true;
}

// Reads four tables and builds the four sets the model's documents imply. Money is compared as
// text at four places, so equal amounts written differently still match.
bool TillAuditor::payments() const
{
    // Each note used at most once, by the document whose payment named it; the payment parts as paid, in the cash
    // session that took them.
    Rows notesPaid, wantNotes;
    for (const QSqlRecord& r : m_db.rows(QStringLiteral("SELECT doc, numero, nc, valor FROM ncpagdoc")))
        notesPaid.insert(
            {r.value(0).toString(), r.value(1).toInt(), r.value(2).toInt(), Money::fromSql(r.value(3)).toPlain(4)});
    Rows parts, wantParts;
    // The cash session is appended to each part's value, so the right amount filed in the wrong
    // session still differs.
    for (const QSqlRecord& r : m_db.rows(QStringLiteral("SELECT doc, numero, tipo, valor, idcx FROM docpag")))
        parts.insert({r.value(0).toString(), r.value(1).toInt(), r.value(2).toInt(),
                      Money::fromSql(r.value(3)).toPlain(4) + QStringLiteral(" in ") + r.value(4).toString()});
    // A plain set, so duplicate issue rows collapse rather than fail. A sale TK 7 whose excess
    // became NC 12 gives (TK, 7, 12).
    std::set<std::tuple<QString, int, int>> following, wantFollowing;
    for (const QSqlRecord& r : m_db.rows(QStringLiteral("SELECT doc, numero, nc FROM ncemitida")))
        following.insert({r.value(0).toString(), r.value(1).toInt(), r.value(2).toInt()});
    std::multiset<std::tuple<int, int, QString>> settled, wantSettled;
    for (const QSqlRecord& r : m_db.rows(QStringLiteral("SELECT rc, fa, valor FROM compensacoes")))
        settled.insert({r.value(0).toInt(), r.value(1).toInt(), Money::fromSql(r.value(2)).toPlain(4)});
    for (const auto& [id, e] : docs) {
        for (const auto& [n, valor] : e.notes)
            wantNotes.insert({id.first, id.second, n, valor.toPlain(4)});
        for (const auto& [tipo, valor] : e.parts)
            wantParts.insert(
                {id.first, id.second, tipo, valor.toPlain(4) + QStringLiteral(" in ") + QString::number(e.idcx)});
        if (e.follows)
            wantFollowing.insert({e.follows->first, e.follows->second, id.second});
        for (const auto& [fa, valor] : e.settles)
            wantSettled.insert({id.second, fa, valor.toPlain(4)});
    }
    if (notesPaid != wantNotes)
        return fail("the notes that paid documents are " + listing(notesPaid) + " where the payments named " +
                    listing(wantNotes));
    if (parts != wantParts)
        return fail("the payment parts are " + listing(parts) + " where the payments were " + listing(wantParts));
    if (following != wantFollowing)
        return fail("the notes issued after sales do not follow the sales whose excess or voucher they are");
    if (settled != wantSettled)
        return fail("the invoices settled are not those the receipts paid");
    return true;
}

// Not const: it may drop a letting-go from `issued`. NULL is read as -1 for the note and as 0 for
// the run, so the columns compare with plain ints.
bool TillAuditor::claims()
{
    // What each recorded sale owes its customer is recorded with it, and issued once or still owed; nothing else is.
    // tipo, valor, iva, cliente, caixa, nc (-1 NULL), the run that recorded the sale
    std::map<DocId, std::tuple<int, Money, int, int, int, int, int>> kept;
    for (const QSqlRecord& row :
         m_db.rows(QStringLiteral("SELECT doc, numero, tipo, valor, COALESCE(iva, 0) AS iva, cliente, caixa, "
                                  "COALESCE(nc, -1) AS nc, COALESCE(sessaovenda, 0) AS run FROM ncdevida"))) {
        const DbRow r(row);
        const DocId id{r.toString(QStringLiteral("doc")), r.toInt(QStringLiteral("numero"))};
        // `ncdevida` must hold at most one row per sale.
        if (kept.count(id))
            return fail(str(id) + " owes its customer twice");
        kept[id] = {r.toInt(QStringLiteral("tipo")),  r.toMoney(QStringLiteral("valor")),
                    r.toInt(QStringLiteral("iva")),   r.toInt(QStringLiteral("cliente")),
                    r.toInt(QStringLiteral("caixa")), r.toInt(QStringLiteral("nc")),
                    r.toInt(QStringLiteral("run"))};
    }
    // Each claim the model holds must be found exactly once and matched on every field, then
    // removed; whatever rows remain belong to no recorded sale.
    for (const auto& [sale, o] : owed) {
        const auto at = kept.find(sale);
        if (at == kept.end())
            return fail(str(sale) + " owes its customer " + str(o.valor) + ", which is kept nowhere");
        const auto& [tipo, valor, iva, cliente, caixa, nc, run] = at->second;
        if (run != o.run)
            return fail(str(sale) + " is kept as recorded by run " + std::to_string(run) + ", not by run " +
                        std::to_string(o.run));
        if (tipo != o.tipo || valor != o.valor || iva != o.vat || cliente != o.customer || caixa != o.station)
            return fail(str(sale) + " is kept owing " + str4(valor) + " (kind " + std::to_string(tipo) + ", VAT " +
                        std::to_string(iva) + ", customer " + std::to_string(cliente) + ", till " +
                        std::to_string(caixa) + ") where it owes " + str4(o.valor) + " (kind " +
                        std::to_string(o.tipo) + ", VAT " + std::to_string(o.vat) + ", customer " +
                        std::to_string(o.customer) + ", till " + std::to_string(o.station) + ")");
        // `want` is -1 for a claim still owed, 0 for one let go, or the number of the issuing
        // note.
        const auto done = issued.find(sale);
        const int want = done == issued.end() ? -1 : done->second;
        // Let go by the operator: best effort, so a fault may have kept it owed.
        if (want == 0 && nc == -1)
            issued.erase(sale);
        else if (nc != want)
            return fail(str(sale) + "'s claim reads issued by " + std::to_string(nc) + " where the model has " +
                        std::to_string(want));
        // The issuing note carries the claim as a negative total: a claim of 5.00 needs a note of
        // -5.00. Its customer is checked only when the claim names one.
        if (nc > 0) {
            const Expected& note = docs.at({QStringLiteral("NC"), nc});
            if (note.total != -o.valor || (o.customer && note.cliente != o.customer))
                return fail("NC " + std::to_string(nc) + " issued what " + str(sale) + " owed as " + str(-note.total) +
                            " to " + std::to_string(note.cliente));
        }
        kept.erase(at);
    }
    if (!kept.empty())
        return fail(str(kept.begin()->first) + " is kept owing its customer what no recorded sale owes");
    return true;
}

// Checks only the products, customers and cash sessions the model tracks; other rows of these
// tables are not compared.
bool TillAuditor::balances() const
{
    for (const auto& [p, want] : stock) {
        const Money held =
            Money::fromSql(m_db.scalar(QStringLiteral("SELECT existencia FROM existencias WHERE codigo = ?"), {p}));
        if (held != want)
            return fail("product " + std::to_string(p) + " has " + str(held) + " in stock, the model " + str(want));
    }
    for (const auto& [c, want] : debt) {
        const Money owes =
            Money::fromSql(m_db.scalar(QStringLiteral("SELECT valordivida FROM clientes WHERE codigo = ?"), {c}));
        if (owes != want)
            return fail("customer " + std::to_string(c) + " owes " + str4(owes) + ", the model " + str4(want));
    }
    // COALESCE turns a session with no movements into 0 rather than NULL.
    for (const auto& [idcx, cash] : moved) {
        const Money in = Money::fromSql(
            m_db.scalar(QStringLiteral("SELECT COALESCE(SUM(valor), 0) FROM entradascaixa WHERE idcx = ?"), {idcx}));
        const Money out = Money::fromSql(
            m_db.scalar(QStringLiteral("SELECT COALESCE(SUM(valor), 0) FROM saidascaixa WHERE idcx = ?"), {idcx}));
        if (in != cash.first || out != cash.second)
            return fail("the cash moved in session " + std::to_string(idcx) + " is not what was moved");
    }
    return true;
}

// Compares the database's view of one till's session with that till's book: the notes listed, the
// lines held and the VAT summary.
bool TillAuditor::session(int till, int session) const
{
    const TillBook& t = tills[till];
    const std::string which = "till " + std::to_string(till + 1);
    const std::map<int, Money> listed = listedIn(session);
    if (listed != t.screen.listed)
        return fail(which + " lists " + std::to_string(listed.size()) + " credit notes where its sale holds " +
                    std::to_string(t.screen.listed.size()));
    // Receipt notes are the rows with a document set; none may remain unless a failed clean-up
    // left them.
    if (!t.receiptNotesMayStay &&
        m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM ncpag WHERE sessao = ? AND doc IS NOT NULL"), {session})
                .toInt() != 0)
        return fail(which + " still lists credit notes for a receipt");
    // The session should hold what the screen shows minus the lines it marked gone, plus strays
    // whose insert answer was lost.
    std::multiset<Item> shownStill = bag(t.screen.items);
    for (const Item& g : t.screen.gone)
        shownStill.erase(shownStill.find(g));
    std::vector<Item> held(shownStill.begin(), shownStill.end());
    held.insert(held.end(), t.strays.begin(), t.strays.end());
    std::vector<Item> stored;
    for (const auto& [id, item] : sessionLines(session))
        stored.push_back(item);
    if (bag(stored) != bag(held))
        return fail(which + "'s session holds " + describe(stored) +
                    " where its sale and the lines it never heard of are " + describe(held));
    std::map<int, Money> summary;
    for (const QSqlRecord& row : m_db.rows(
             QStringLiteral("SELECT ivacod, incidencia, ivaval, total FROM incidtemp WHERE sessao = ?"), {session})) {
        const DbRow r(row);
        const int rate = r.toInt(QStringLiteral("ivacod"));
        const Money total = r.toMoney(QStringLiteral("total"));
        // A rate may appear only once. `ivaval` must equal the total minus `withoutVat`, so
        // whatever that rounds to, base and tax add up to the total exactly.
        if (summary.count(rate) || r.toMoney(QStringLiteral("incidencia")) != withoutVat(total, rate) ||
            r.toMoney(QStringLiteral("ivaval")) != total - withoutVat(total, rate))
            return fail(which + "'s VAT summary at " + std::to_string(rate) + "% reads " +
                        str4(r.toMoney(QStringLiteral("incidencia"))) + " + " +
                        str4(r.toMoney(QStringLiteral("ivaval"))) + " = " + str4(total));
        summary[rate] = total;
    }
    if (summary != t.summary)
        return fail(which + "'s VAT summary is not that of the last document it recorded");
    return true;
}

// Reads every cash session in `caixa` in order of its id.
bool TillAuditor::cashSessions() const
{
    // Every cash session as its last closing found it, or open.
    for (const QSqlRecord& row : m_db.rows(QStringLiteral("SELECT * FROM caixa ORDER BY idcx"))) {
        const int idcx = DbRow(row).toInt(QStringLiteral("idcx"));
        const int status = DbRow(row).toInt(QStringLiteral("status"));
        const auto last = closed.find(idcx);
        // A session the model never closed must read status 1. A closed one must read status 0,
        // and its figures must equal those of its last closing; the `||` binds inside the
        // ternary's third branch.
        if (last == closed.end() ? status != 1 : status != 0 || figuresOf(row) != last->second)
            return fail("cash session " + std::to_string(idcx) + " reads status " + std::to_string(status) + ", " +
                        figuresText(figuresOf(row)) +
                        (last == closed.end() ? std::string(" where it was never closed")
                                              : " where its last closing found " + figuresText(last->second)));
    }
    return true;
}

// Totals come from `suspenso` and lines from `suspext` in `idx` order; the lines are compared as
// bags.
bool TillAuditor::parkedSales() const
{
    // Every parked sale whole: its lines as its screen showed them, its total theirs.
    std::map<int, std::vector<Item>> stored;
    std::map<int, Money> storedTotal;
    for (const QSqlRecord& r : m_db.rows(QStringLiteral("SELECT id, valor FROM suspenso")))
        storedTotal[r.value(0).toInt()] = Money::fromSql(r.value(1));
    for (const QSqlRecord& r : m_db.rows(QStringLiteral("SELECT * FROM suspext ORDER BY idx")))
        stored[r.value(QStringLiteral("id")).toInt()].push_back(itemOf(r));
    // With equal counts, and each model id found below, the two id sets are equal.
    if (storedTotal.size() != parked.size())
        return fail(std::to_string(storedTotal.size()) + " sales are parked, the model " +
                    std::to_string(parked.size()));
    // The stored total must equal the sum of the model's line values.
    for (const auto& [id, items] : parked) {
        Money total;
        for (const Item& i : items)
            total += i.valor;
        if (!storedTotal.count(id) || storedTotal[id] != total || bag(stored[id]) != bag(items))
            return fail("parked sale " + std::to_string(id) + " holds " + describe(stored[id]) + " at " +
                        str(storedTotal[id]) + " where its screen showed " + describe(items));
    }
    // Catches `suspext` lines whose id has no parked sale in the model.
    for (const auto& [id, items] : stored)
        if (!parked.count(id))
            return fail("lines of parked sale " + std::to_string(id) + " are kept with no such sale");
    return true;
}

} // namespace tillmodel
