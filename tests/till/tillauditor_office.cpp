#include "tests/till/tillauditor.h"

#include <algorithm>

// The back office's cancels, reactivations and conversions of the tills' sales: which it must refuse, and what the
// others leave in the books. Undoing a document never leaves credit it did not keep, nor takes a note twice.
namespace tillmodel {

namespace {
const QString NoteKind = QStringLiteral("NC");
}

std::string TillAuditor::officeRefusal(const Op& op, const std::vector<int>& notesIssued) const
{
    const DocId& d = op.target;
    const Expected& e = docs.at(d);
    const bool ticket = d.first == QStringLiteral("TK");
    std::string refusal;
    switch (op.kind) {
    case Op::Cancel:
        if (e.cancelled)
            refusal = "it is cancelled already";
        for (const int n : notesIssued)
            if (!docs.at({NoteKind, n}).cancelled && used.count(n))
                refusal = "note " + std::to_string(n) + ", which it issued, was used";
        break;
    case Op::Reactivate:
        if (!e.cancelled)
            refusal = "it is not cancelled";
        else if (ticket && converted.count(d.second))
            refusal = "it became a cash sale";
        for (const auto& [n, valor] : e.notes)
            if (used.count(n) || docs.at({NoteKind, n}).cancelled)
                refusal = "note " + std::to_string(n) + ", which paid it, was used or cancelled meanwhile";
        break;
    case Op::Convert:
        if (!ticket || e.cancelled || e.tipo != 0 || converted.count(d.second))
            refusal = "it may not become a cash sale";
        break;
    default:
        break;
    }
    return refusal;
}

void TillAuditor::restate(const DocId& d, bool back)
{
    // What the sale's lines moved in stock: given back, or taken out again as the till took it. A cash sale a ticket
    // became answers for the ticket's lines, which took the stock out; its own moved none.
    const auto lines = [this](Expected& of, bool moved, bool back) {
        std::multiset<DocLine> now;
        for (DocLine l : of.lines) {
            const Money out = back || !moved ? Money() : -l.qtd;
            stock[l.codigo] += out - l.qtdstock;
            l.qtdstock = out;
            now.insert(l);
        }
        of.lines = now;
    };
    const auto ticket = std::find_if(converted.begin(), converted.end(), [&d](const auto& c) {
        return d.first == QStringLiteral("VD") && c.second == d.second;
    });
    lines(docs.at(d), ticket == converted.end(), back);
    if (ticket != converted.end())
        lines(docs.at({QStringLiteral("TK"), ticket->first}), true, back);
}

bool TillAuditor::shut(const Op& op, const QString& told)
{
    // The back office's closing counts what the session filed and paid, whoever still has it open; while a till's
    // transaction holds the session, it waits, and gives up with nothing written.
    if (told.contains(QStringLiteral("ocupado por outro posto")))
        return true;
    if (!told.isEmpty())
        return fail("the back office's closing was refused: \"" + str(told) + "\"");
    const CashFigures got =
        figuresOf(m_db.rows(QStringLiteral("SELECT * FROM caixa WHERE idcx = ?"), {op.idcx}).value(0, QSqlRecord()));
    const CashFigures want = closingOf(op.idcx, true);
    if (got != want)
        return fail("the back office's closing wrote " + figuresText(got) +
                    " where the session's documents and movements give " + figuresText(want));
    closed[op.idcx] = want;
    return true;
}

bool TillAuditor::office(const Op& op, const QString& told, int made)
{
    if (op.kind == Op::Shut)
        return shut(op, told);
    const DocId d = op.target;
    const auto at = docs.find(d);
    if (at == docs.end())
        return fail("the model has no " + str(d));
    Expected& e = at->second;
    // The notes the sale issued.
    std::vector<int> notesIssued;
    for (const auto& [id, note] : docs)
        if (id.first == NoteKind && note.follows == d)
            notesIssued.push_back(id.second);
    const std::string refusal = officeRefusal(op, notesIssued);
    if (told.isEmpty() != refusal.empty())
        return fail(refusal.empty() ? "refused: \"" + str(told) + "\"" : "done, where " + refusal);
    if (!told.isEmpty())
        return true;

    switch (op.kind) {
    case Op::Cancel:
        e.cancelled = true;
        for (const auto& [n, valor] : e.notes)
            if (used.count(n) && used.at(n) == d)
                used.erase(n);
        for (const int n : notesIssued) {
            Expected& note = docs.at({NoteKind, n});
            if (!note.cancelled) {
                note.cancelled = true;
                note.cancelledWith = d;
            }
        }
        if (op.stock)
            restate(d, true);
        break;
    case Op::Reactivate:
        e.cancelled = false;
        for (const auto& [n, valor] : e.notes)
            used[n] = d;
        for (auto& [id, note] : docs)
            if (note.cancelledWith == d) {
                note.cancelled = false;
                note.cancelledWith.reset();
            }
        if (op.stock)
            restate(d, false);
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
        if (docs.count(sale) || !matches(v, sale, why))
            return fail("the ticket became " + str(sale) + ": " + why);
        for (const auto& [n, valor] : v.notes)
            used[n] = sale;
        for (const int n : notesIssued)
            docs.at({NoteKind, n}).follows = sale;
        e.notes.clear();
        e.cancelled = true;
        converted[d.second] = made;
        docs[sale] = v;
        break;
    }
    }
    return true;
}

} // namespace tillmodel
