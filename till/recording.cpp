#include "till/recording.h"

#include "app/clock.h"
#include "app/dbrow.h"
#include "app/devices/document.h"
#include "app/dm.h"
#include "app/globals.h"
#include "app/invoicing.h"
#include "app/settings.h"
#include "masterdata/customers.h"
#include "till/cashsession.h"
#include "till/receipt.h"
#include "till/sale.h"

#include <QMap>
#include <QSet>
#include <QSqlRecord>

#include <algorithm>
#include <tuple>

namespace {

QVariant money(Money m)
{
    return QVariant::fromValue(m);
}
Money moneyOf(const QVariant& v)
{
    return Money::fromSql(v);
}

const Money Hundred = Money::fromUnits(100);

// Rows go to the server in a few multi-row statements: one round trip for a whole sale's lines.
constexpr int RowsPerStatement = 1000;

// "(?, ?, ?)" repeated for `rows` rows, each placeholder followed by its cast when one is given.
QString valuesList(const QStringList& casts, int rows)
{
    QString row = QStringLiteral("(");
    for (int i = 0; i < casts.size(); ++i) {
        if (i)
            row += QStringLiteral(", ");
        row += u'?' + casts[i];
    }
    row += u')';
    QStringList all;
    all.reserve(rows);
    for (int i = 0; i < rows; ++i)
        all << row;
    return all.join(QStringLiteral(", "));
}

// Runs `head` + VALUES list + `tail` over the rows, RowsPerStatement at a time; with `returned`, the rows the
// statements return are added to it.
void execRows(const Db& db, const QString& head, const QStringList& casts, const QList<QVariantList>& rows,
              const QString& tail = QString(), QList<QVariantList>* returned = nullptr)
{
    for (qsizetype from = 0; from < rows.size(); from += RowsPerStatement) {
        const int n = int(qMin<qsizetype>(RowsPerStatement, rows.size() - from));
        QVariantList params;
        params.reserve(n * casts.size());
        for (int i = 0; i < n; ++i)
            params += rows[from + i];
        if (returned)
            *returned += db.rowValues(head + valuesList(casts, n) + tail, params);
        else
            db.exec(head + valuesList(casts, n) + tail, params);
    }
}

QStringList plain(int columns)
{
    return QStringList(columns, QString());
}

// Rows for json_populate_recordset written straight as text: building Qt's JSON objects cost more than the
// statement they feed. Keys are the table's column names; texts are escaped as JSON requires.
class JsonRows
{
public:
    JsonRows& row()
    {
        if (m_text.isEmpty())
            m_text.reserve(512);
        close();
        m_text += m_text.isEmpty() ? u'[' : u',';
        m_text += u'{';
        m_open = true;
        m_first = true;
        return *this;
    }
    JsonRows& add(QLatin1StringView key, const QString& value)
    {
        name(key);
        m_text += u'"';
        const auto special = [](QChar c) { return c == u'"' || c == u'\\' || c.unicode() < 0x20; };
        if (std::none_of(value.cbegin(), value.cend(), special)) {
            m_text += value;
            m_text += u'"';
            return *this;
        }
        for (const QChar c : value) {
            if (c == u'"' || c == u'\\') {
                m_text += u'\\';
                m_text += c;
            } else if (c.unicode() < 0x20) {
                m_text += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            } else {
                m_text += c;
            }
        }
        m_text += u'"';
        return *this;
    }
    JsonRows& add(QLatin1StringView key, int value)
    {
        name(key);
        m_text += QString::number(value);
        return *this;
    }
    bool isEmpty() const { return m_text.isEmpty(); }
    QString text()
    {
        close();
        return m_text.isEmpty() ? QStringLiteral("[]") : m_text + u']';
    }

private:
    void name(QLatin1StringView key)
    {
        if (!m_first)
            m_text += u',';
        m_first = false;
        m_text += u'"';
        m_text += key;
        m_text += QLatin1StringView("\":");
    }
    void close()
    {
        if (m_open)
            m_text += u'}';
        m_open = false;
    }

    QString m_text;
    bool m_open = false;
    bool m_first = true;
};

// Rows of one table from a single JSON parameter, the document number bound apart: one value for the server
// to parse instead of one per column and row, which is what a sale's lines cost most. Two parameters:
// the number, then the rows.
QString insertJsonRows(const QString& table, const QStringList& columns)
{
    QStringList select = columns;
    select[columns.indexOf(QStringLiteral("numero"))] = QStringLiteral("?::int");
    return QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM json_populate_recordset(NULL::%1, ?::json)")
        .arg(table, columns.join(QStringLiteral(", ")), select.join(QStringLiteral(", ")));
}

// The new prices of the lines, in memory: what the recording writes and prints.
void reprice(LinePrices prices, QList<SaleLine>& lines)
{
    for (SaleLine& l : lines) {
        switch (prices) {
        case LinePrices::AsKeyed:
            return;
        case LinePrices::AtCost:
            l.preco = l.precocompra;
            l.valor = Money::mul(l.precocompra, l.qtd);
            l.desconto = Money();
            break;
        case LinePrices::ReturnedNetUnit:
            // A line of quantity 0 has no unit price to derive: it keeps its own.
            if (!l.qtd.isZero())
                l.preco = Money::div(l.valor, l.qtd);
            l.preco2 = l.preco;
            l.desconto = Money();
            l.dcomercial = Money();
            break;
        }
    }
}

} // namespace

SaleInput SaleInput::fromTill(const Payment& paid)
{
    const TillSale& s = sale();
    SaleInput in;
    static_cast<Payment&>(in) = paid;
    in.CurrentDocType = s.CurrentDocType;
    in.SessionId = run().SessionId;
    in.WorkDate = run().WorkDate;
    in.CurrentOperatorId = op().CurrentOperatorId;
    in.DocCustomerCode = s.DocCustomerCode;
    in.DocCustomerName = s.DocCustomerName;
    in.DocCustomerAddress = s.DocCustomerAddress;
    in.DocCustomerTaxNo = s.DocCustomerTaxNo;
    in.SaleVehicle = s.SaleVehicle;
    in.CommercialDiscount = s.CommercialDiscount;
    in.CashSessionId = s.CashSessionId;
    in.UseCashSessions = settings().UseCashSessions;
    in.Station = settings().StationNumber;
    return in;
}

QList<std::pair<PaymentKind, Money>> SplitParts(Money cash, Money cheque, Money debitCard, Money creditCard,
                                                Money creditNotes)
{
    const std::pair<PaymentKind, Money> parts[] = {{PaymentKind::Cash, cash},
                                                   {PaymentKind::Cheque, cheque},
                                                   {PaymentKind::DebitCard, debitCard},
                                                   {PaymentKind::CreditCard, creditCard},
                                                   {PaymentKind::CreditNotes, creditNotes}};
    QList<std::pair<PaymentKind, Money>> out;
    for (const auto& [kind, valor] : parts)
        if (valor > Money() || (kind == PaymentKind::Cash && valor != Money()))
            out.append({kind, valor});
    return out;
}

Money SaleLine::net() const
{
    return Money::mulDiv(valor, Hundred, Money::fromUnits(iva + 100));
}

Money SaleLine::discount() const
{
    const Money d = Money::mul(preco, qtd) - valor;
    return d > Money() ? d : Money();
}

Money StockChange(const SaleInput& in, const SaleLine& line)
{
    return in.isCreditNote() ? line.qtd : -line.qtd;
}

SaleRecorder::SaleRecorder(const Db& db) : m_db(db) {}

QList<SaleLine> SaleRecorder::readLines(int session, LineFacts facts) const
{
    // The rate names come from one pass over iva joined to the lines, not a search of iva for each line; the stock
    // and cost of the products are read only when asked for: a sale learns which products keep stock from the
    // update that moves it.
    QString sql = QStringLiteral(
        "SELECT c.id, c.codigo, c.descricao, c.iva, c.qtd, c.preco, c.valor, c.desconto, c.dcomercial, c.unid1, "
        "c.unid2, c.qtd2, c.comentario, c.tamcor, c.cor, c.tamanho, c.edicoes, c.edicao, c.empid, c.preco2, "
        "r.descricao, c.origemdoc, c.origemnum");
    sql += facts.stock ? QStringLiteral(", e.codigo IS NOT NULL") : QStringLiteral(", false");
    sql += facts.cost ? QStringLiteral(", p.precocompra") : QStringLiteral(", NULL::numeric");
    sql += QStringLiteral(", c.origemcli, c.origemnome");
    sql += QStringLiteral(" FROM consumo c LEFT JOIN (SELECT DISTINCT ON (factor) factor, descricao FROM iva "
                          "ORDER BY factor, codigo) r ON r.factor = c.iva");
    if (facts.stock)
        sql += QStringLiteral(" LEFT JOIN existencias e ON e.codigo = c.codigo");
    if (facts.cost)
        sql += QStringLiteral(" LEFT JOIN produtos p ON p.codigo = c.codigo");
    sql += QStringLiteral(" WHERE c.sessao = ? ORDER BY c.id");
    QList<SaleLine> lines;
    const QList<QVariantList> rows = m_db.rowValues(sql, {session});
    lines.reserve(rows.size());
    for (const QVariantList& v : rows) {
        SaleLine l;
        l.id = v[0].toInt();
        l.codigo = v[1].toInt();
        l.descricao = v[2].toString();
        l.iva = v[3].toInt();
        l.qtd = moneyOf(v[4]);
        l.preco = moneyOf(v[5]);
        l.valor = moneyOf(v[6]);
        l.desconto = moneyOf(v[7]);
        l.dcomercial = moneyOf(v[8]);
        l.unid1 = v[9].toInt();
        l.unid2 = v[10].toInt();
        l.qtd2 = moneyOf(v[11]);
        l.comentario = v[12].toString();
        l.tamcor = v[13].toInt() != 0;
        l.cor = v[14].toInt();
        l.tamanho = v[15].toInt();
        l.edicoes = v[16].toInt() != 0;
        l.edicao = v[17].toInt();
        l.empid = v[18].toInt();
        l.preco2 = moneyOf(v[19]);
        l.vatName = v[20].toString();
        l.stocked = v[23].toBool();
        l.precocompra = moneyOf(v[24]);
        l.noteValue = !v[21].isNull();
        if (l.noteValue && !v[22].isNull())
            l.follows = DocumentKey{DocKind::fromSql(v[21].toString()), v[22].toInt()};
        if (l.noteValue && !v[25].isNull())
            l.keyedFor = DocumentCustomer{v[25].toInt(), v[26].toString()};
        lines << l;
    }
    return lines;
}

QList<Incidence> SaleRecorder::Incidences(const QList<SaleLine>& lines, const QList<QPair<int, QString>>& rates)
{
    QMap<int, Money> totals;
    for (const SaleLine& l : lines)
        totals[l.iva] += l.valor; // credit-note lines add positive amounts too
    QList<Incidence> out;
    for (auto it = totals.cbegin(); it != totals.cend(); ++it) {
        Incidence i;
        i.ivacod = it.key();
        i.total = it.value();
        i.incidencia = Money::mulDiv(i.total, Hundred, Money::fromUnits(i.ivacod + 100));
        i.ivaval = i.total - i.incidencia;
        for (const auto& r : rates) {
            if (r.first == i.ivacod) {
                i.descricao = r.second;
                break;
            }
        }
        out << i;
    }
    return out;
}

RecordedSale SaleRecorder::record(const SaleInput& in, const RestockQuestion& ask)
{
    m_moved.clear();
    // Whether a product keeps stock is read beforehand only where a credit note asks about its lines.
    QList<SaleLine> lines = readLines(in.SessionId, {in.isCreditNote() && bool(ask), in.Prices == LinePrices::AtCost});
    if (in.Shown) {
        // A line the screen never showed (its insert committed, its answer lost) belongs to no sale: it is left out,
        // and goes with the commit as the session's other lines do.
        QSet<int> shown;
        for (const ShownLine& l : in.Shown->lines)
            shown.insert(l.id);
        lines.removeIf([&shown](const SaleLine& l) { return !shown.contains(l.id); });
        refuseUnlessShown(lines, *in.Shown);
    }
    reprice(in.Prices, lines);

    // The questions come first: nothing is locked or written while the operator thinks.
    for (const SaleLine& l : lines) {
        if (in.isCreditNote() && l.stocked && ask && !ask(l))
            continue;
        m_moved << l;
    }

    // The rates' names came with the lines.
    QList<QPair<int, QString>> rates;
    for (const SaleLine& l : lines)
        rates.append({l.iva, l.vatName});

    RecordedSale r;
    r.doc = in.CurrentDocType;
    r.lines = lines;
    r.incidences = Incidences(lines, rates);
    for (const SaleLine& l : lines) {
        r.gross += l.valor;
        r.net += l.net();
        if (!in.isCreditNote())
            r.discounts += l.discount();
    }

    m_db.transact([&] { writeSale(in, r); });
    return r;
}

void SaleRecorder::refuseUnlessShown(const QList<SaleLine>& stored, const ShownSale& shown)
{
    // The document is written from the lines read here: when they are the ones on the screen, what is recorded
    // is what the customer was charged, whatever happens to the work rows afterwards.
    bool same = stored.size() == shown.lines.size();
    Money total;
    for (qsizetype i = 0; i < stored.size(); ++i) {
        total += stored[i].valor;
        if (same) {
            const ShownLine& l = shown.lines[i];
            same = stored[i].id == l.id && stored[i].qtd == l.qtd && stored[i].valor == l.valor;
        }
    }
    if (!same || total != shown.total)
        throw SaleNotAsShown(stored.isEmpty() && !shown.lines.isEmpty());
}

QList<DocumentKey> SaleRecorder::holdIssuers(const SaleInput& in, const QList<SaleLine>& lines)
{
    // A note's value is the customer's it was keyed for: issued to another, the credit would go to them. A customer of
    // the file is known by code, one typed by hand by name as well.
    for (const SaleLine& l : lines)
        if (in.isCreditNote() && l.keyedFor &&
            (l.keyedFor->code != in.DocCustomerCode ||
             (l.keyedFor->code <= 1 && l.keyedFor->name != in.DocCustomerName)))
            throw DbError(
                QStringLiteral("Esta nota de crédito leva o valor de uma nota de crédito pedida para o cliente "
                               "%1 (%2): emita-a para esse cliente, ou limpe o consumo.")
                    .arg(l.keyedFor->code)
                    .arg(l.keyedFor->name));
    QList<DocumentKey> held;
    m_owed.clear();
    const auto follower = std::find_if(lines.cbegin(), lines.cend(), [](const SaleLine& l) { return bool(l.follows); });
    if (follower == lines.cend()) {
        // The value of a note the server refused, left on the screen: sold, it would be charged to the next customer
        // as goods and the credit lost.
        if (!in.isCreditNote() &&
            std::any_of(lines.cbegin(), lines.cend(), [](const SaleLine& l) { return l.noteValue; }))
            throw DbError(QStringLiteral("Esta venda leva a linha de uma nota de crédito por emitir: emita primeiro a "
                                         "nota de crédito."));
        return held;
    }
    // A line that follows a sale is that sale's credit note still to issue, kept on the screen after the server refused
    // it. It goes on a note of its own: on any other document it would be sold as goods to whoever pays next and the
    // credit it carries lost; and cancelling the sale cancels its note whole, so anything beside it on the note (goods
    // returned, the excess of another sale) would go with it.
    const auto excessAlone = [&in](const DocumentKey& k) {
        return (in.isCreditNote() ? QStringLiteral("Esta nota de crédito junta o excesso da venda %1 %2 a outras "
                                                   "linhas: emita primeiro a nota do excesso sozinha.")
                                  : QStringLiteral("Esta venda leva a linha do excesso da venda %1 %2, uma nota de "
                                                   "crédito por emitir: emita primeiro a nota do excesso sozinha."))
            .arg(k.doc.code())
            .arg(k.numero);
    };
    if (!in.isCreditNote() || std::any_of(lines.cbegin(), lines.cend(), [](const SaleLine& l) { return !l.follows; }))
        throw DbError(excessAlone(*follower->follows));
    // Held against a cancel in the back office, which locks the sale's row before it cancels the notes it issued:
    // whichever comes second sees the other's work. A note issued from a sale that no longer stands would be credit
    // made from nothing.
    for (const SaleLine& l : lines) {
        if (!l.follows)
            continue;
        DocumentKey key = *l.follows;
        for (;;) {
            const QVariant cancelled =
                m_db.scalar(QStringLiteral("SELECT anulado FROM documentos WHERE doc = ? AND numero = ? FOR SHARE"),
                            {key.doc.code(), key.numero});
            if (cancelled.isValid() && cancelled.toInt() == 0)
                break;
            // A ticket made into a cash sale handed its notes over to that sale.
            const int sale = key.doc == DocKind::Ticket
                                 ? m_db.scalar(QStringLiteral("SELECT MAX(VD) FROM TKConvert WHERE TK = ? AND VD <> 0"),
                                               {key.numero})
                                       .toInt()
                                 : 0;
            if (sale == 0)
                throw ClaimSettled::cancelled(*l.follows);
            key = DocumentKey{DocKind::CashSale, sale};
        }
        if (std::none_of(held.cbegin(), held.cend(),
                         [&](const DocumentKey& k) { return k.doc == key.doc && k.numero == key.numero; }))
            held << key;
        // The excess of a second sale: each note goes with its own sale.
        if (held.size() > 1)
            throw DbError(excessAlone(*follower->follows));
    }
    // What a sale owes its customer is issued once, whatever two tills, a second press or a lost answer do: its row,
    // locked, must still be owed, and this note takes it. A line of an older version has no row to take.
    for (const SaleLine& l : lines) {
        if (!l.follows || std::any_of(m_owed.cbegin(), m_owed.cend(), [&](const DocumentKey& k) {
                return k.doc == l.follows->doc && k.numero == l.follows->numero;
            }))
            continue;
        const DocumentKey key = *l.follows;
        if (std::count_if(lines.cbegin(), lines.cend(), [&](const SaleLine& o) {
                return o.follows && o.follows->doc == key.doc && o.follows->numero == key.numero;
            }) > 1)
            throw DbError(
                QStringLiteral("Esta nota de crédito leva duas vezes a nota de crédito da venda %1 %2: limpe o "
                               "consumo e emita-a uma vez.")
                    .arg(key.doc.code())
                    .arg(key.numero));
        const QList<QSqlRecord> owed =
            m_db.rows(QStringLiteral("SELECT nc, valor FROM ncdevida WHERE doc = ? AND numero = ? FOR UPDATE"),
                      {key.doc.code(), key.numero});
        if (owed.isEmpty())
            continue;
        const DbRow row(owed.first());
        const QVariant nc = row.value(QStringLiteral("nc"));
        if (!nc.isNull())
            throw ClaimSettled(key, nc.toInt());
        // Issued at what the sale owes: more would be credit made from nothing, less a claim given up by the till.
        const Money claim = row.toMoney(QStringLiteral("valor"));
        if (l.valor != claim)
            throw DbError(QStringLiteral("A nota de crédito que a venda %1 %2 deve ao cliente é de %3, e não de %4: "
                                         "nada foi gravado.")
                              .arg(key.doc.code())
                              .arg(key.numero)
                              .arg(claim.formatEuro(), l.valor.formatEuro()));
        m_owed << key;
    }
    return held;
}

QString OwedNoteName(const OwedNote& owed)
{
    return QStringLiteral("nota de crédito de %1 (%2)")
        .arg(owed.valor.formatEuro(), owed.kind == OwedNote::Excess
                                          ? QStringLiteral("o excesso das notas de crédito entregues")
                                          : QStringLiteral("o desconto para a próxima compra"));
}

QString NotRecorded(Attempted what, bool unknown, const std::optional<OwedNote>& owed)
{
    const QString note = owed ? QStringLiteral("a ") + OwedNoteName(*owed) : QStringLiteral("a nota de crédito");
    switch (what) {
    case Attempted::Sale:
        if (unknown)
            return QStringLiteral("Não se sabe se a venda foi registada: confirme-o antes de a registar de novo.\n") +
                   (owed ? QStringLiteral("Se foi, o cliente tem a receber uma %1, guardada com a venda: volta a "
                                          "este ecrã para ser emitida.\n")
                               .arg(OwedNoteName(*owed))
                         : QString());
        return QStringLiteral("A venda não foi registada e continua no ecrã.\n") +
               (owed ? QStringLiteral("Com ela fica por emitir a %1.\n").arg(OwedNoteName(*owed)) : QString());
    case Attempted::CreditNote:
        return unknown ? QStringLiteral("Não se sabe se a nota de crédito foi emitida: confirme-o antes de a emitir de "
                                        "novo.\n")
                       : QStringLiteral("A nota de crédito não foi emitida e continua no ecrã.\n");
    case Attempted::FollowingCreditNote:
        return unknown ? QStringLiteral("A venda foi registada, mas não se sabe se %1 que se lhe segue foi emitida: "
                                        "confirme-o antes de a emitir de novo.\n")
                             .arg(note)
                       : QStringLiteral("A venda foi registada, mas %1 que se lhe segue não foi emitida (fica "
                                        "guardada com a venda, para ser emitida neste ecrã):\n")
                             .arg(note);
    }
    return {};
}

QString FollowingNoteSettled(const ClaimSettled& settled, const std::optional<OwedNote>& owed)
{
    const QString note = owed ? QStringLiteral("A ") + OwedNoteName(*owed) : QStringLiteral("A nota de crédito");
    // Just put on this screen after its sale, it was issued by no earlier try of this one.
    if (settled.issuedAs())
        return QStringLiteral("A venda foi registada. %1 que se lhe segue foi emitida entretanto noutro ecrã: é a nota "
                              "de crédito %2.")
            .arg(note)
            .arg(*settled.issuedAs());
    return QStringLiteral("A venda foi registada. %1 que se lhe segue não foi emitida e sai do ecrã:\n").arg(note) +
           settled.message();
}

SaleNotAsShown::SaleNotAsShown(bool noneLeft)
    : DbError(QStringLiteral("As linhas desta venda guardadas no servidor já não são as que estão no ecrã (a ligação "
                             "ao servidor pode ter sido interrompida). ") +
              (noneLeft ? QStringLiteral("A venda pode já ter sido registada: confirme-o na lista de documentos antes "
                                         "de registar os artigos de novo.")
                        : QStringLiteral("Anule a venda e registe os artigos de novo."))),
      m_noneLeft(noneLeft)
{
}

ClaimSettled::ClaimSettled(const DocumentKey& sale, int issuedAs)
    : ClaimSettled(sale,
                   issuedAs == 0
                       ? QStringLiteral("A nota de crédito que a venda %1 %2 devia ao cliente foi dispensada.")
                             .arg(sale.doc.code())
                             .arg(sale.numero)
                       : QStringLiteral("A nota de crédito que a venda %1 %2 devia ao cliente já foi emitida: "
                                        "é a nota de crédito %3.")
                             .arg(sale.doc.code())
                             .arg(sale.numero)
                             .arg(issuedAs),
                   issuedAs == 0 ? std::nullopt : std::optional(issuedAs))
{
}

ClaimSettled::ClaimSettled(const DocumentKey& sale, const QString& why, std::optional<int> issuedAs)
    : DbError(why), m_sale(sale), m_issuedAs(issuedAs)
{
}

ClaimSettled ClaimSettled::cancelled(const DocumentKey& sale)
{
    return ClaimSettled(sale,
                        QStringLiteral("A venda %1 %2, a que esta nota de crédito se segue, foi anulada entretanto.")
                            .arg(sale.doc.code())
                            .arg(sale.numero),
                        std::nullopt);
}

void SaleRecorder::writeSale(const SaleInput& in, RecordedSale& r)
{
    // A row another till keeps locked (a till frozen mid-recording) makes this sale fail after a while
    // instead of waiting for ever; a time-out the connection already has is kept.
    if (!m_db.hasLockTimeout())
        m_db.exec(
            QStringLiteral("SELECT set_config('lock_timeout', ?, true) WHERE current_setting('lock_timeout') = '0'"),
            {QStringLiteral("%1ms").arg(LockTimeoutMs)});
    HoldCashSession(m_db, in.CashSessionId, in.WorkDate, in.UseCashSessions);
    m_issuers = holdIssuers(in, r.lines);
    r.notes = claimCreditNotes(in);
    if (in.Prices != LinePrices::AsKeyed)
        writePrices(r.lines);
    const MovedBalances stocked = moveStock(in, m_moved);
    for (SaleLine& l : r.lines)
        l.stocked = l.stocked || stocked.products.contains(l.codigo);

    // The session's summary is replaced in one statement: the old rows go, the new ones come.
    QVariantList incid{in.SessionId};
    for (const Incidence& i : r.incidences)
        incid << in.SessionId << i.ivacod << i.descricao << money(i.incidencia) << money(i.ivaval) << money(i.total);
    if (r.incidences.isEmpty())
        m_db.exec(QStringLiteral("DELETE FROM incidtemp WHERE sessao = ?"), incid);
    else
        m_db.exec(QStringLiteral("WITH gone AS (DELETE FROM incidtemp WHERE sessao = ?) INSERT INTO incidtemp "
                                 "(sessao, ivacod, descricao, incidencia, ivaval, total) VALUES ") +
                      valuesList(plain(6), int(r.incidences.size())),
                  incid);

    // What the customer owes from now on: the whole of a sale on account, the invoiced part of a split payment. Only a
    // customer of the file owes it there (one typed by hand has no row), and only the one the till shows: removed or
    // recoded since it was picked, or its code taken by another, the sale is refused and the operator picks again.
    const Money debt = in.PaymentCode == PaymentKind::CustomerAccount ? r.gross
                       : in.isSplitInvoice()                          ? in.SplitInvoice
                                                                      : Money();
    if (debt != Money() && OwedOnAccount(in.CurrentDocType, in.PaymentCode, in.DocCustomerCode))
        Customers::MoveDebt(m_db, in.DocCustomerCode, debt, QStringLiteral(" Escolha o cliente de novo."),
                            in.Shown ? std::optional(Customers::Shown{in.DocCustomerName, in.DocCustomerTaxNo})
                                     : std::nullopt);

    writeDocument(in, r, stocked);
}

// The numbers are taken last: numdoc stays locked only from here to the commit, one statement later, so the
// other tills wait for this one as little as possible.
void SaleRecorder::writeDocument(const SaleInput& in, RecordedSale& r, const MovedBalances& stocked)
{
    const bool nc = in.isCreditNote();
    const Money sign = Money::fromUnits(nc ? -1 : 1);
    const QString day = in.WorkDate.toString(Qt::ISODate);
    const QDateTime now = Clock::now();

    // Each line records what it moved in each of its balances, for the second lives and the stock on a date: its
    // product's, and, as moveStock moved them, its size and colour's and its edition's.
    QSet<int> moved;
    for (const SaleLine& l : m_moved)
        if (stocked.products.contains(l.codigo))
            moved.insert(l.id);
    JsonRows lines;
    for (const SaleLine& l : r.lines) {
        lines.row()
            .add(QLatin1StringView("data"), day)
            .add(QLatin1StringView("doc"), in.CurrentDocType.code())
            .add(QLatin1StringView("codigo"), l.codigo)
            .add(QLatin1StringView("descricao"), l.descricao)
            .add(QLatin1StringView("iva"), l.iva)
            .add(QLatin1StringView("qtd"), Money::mul(sign, l.qtd).toSql())
            .add(QLatin1StringView("punit"), l.preco.toSql())
            .add(QLatin1StringView("valor"), Money::mul(sign, l.net()).toSql())
            .add(QLatin1StringView("desconto"), (nc ? Money() : l.discount()).toSql())
            .add(QLatin1StringView("total"), Money::mul(sign, l.valor).toSql())
            .add(QLatin1StringView("unidade1"), l.unid1)
            .add(QLatin1StringView("unidade2"), l.unid2)
            .add(QLatin1StringView("qtd2"), l.qtd2.toSql())
            .add(QLatin1StringView("comentario"), l.comentario)
            .add(QLatin1StringView("cor"), l.cor)
            .add(QLatin1StringView("tamanho"), l.tamanho)
            .add(QLatin1StringView("empid"), l.empid)
            .add(QLatin1StringView("dpercent"), l.desconto.toSql())
            .add(QLatin1StringView("dcomercial"), l.dcomercial.toSql())
            .add(QLatin1StringView("qtdstock"), (moved.contains(l.id) ? StockChange(in, l) : Money()).toSql());
        // A line of no size and colour, or of no edition, leaves those NULL: it takes from no such balance.
        const bool aside = moved.contains(l.id);
        if (l.tamcor)
            lines.add(QLatin1StringView("qtdstockct"),
                      (aside && stocked.colourSizes.count({l.codigo, l.cor, l.tamanho}) ? StockChange(in, l) : Money())
                          .toSql());
        if (l.edicoes)
            lines.add(QLatin1StringView("edicao"), l.edicao)
                .add(QLatin1StringView("qtdstockjr"), (aside ? StockChange(in, l) : Money()).toSql());
    }
    // What paid an invoice's part paid at once (the split parts, the credit notes) is its receipt's.
    const DocKind paidBy = in.hasReceipt() ? DocKind::Receipt : in.CurrentDocType;
    JsonRows parts;
    if (in.PaymentCode == PaymentKind::Split)
        for (const auto& [kind, valor] :
             SplitParts(in.SplitCash, in.SplitCheque, in.SplitDebitCard, in.SplitCreditCard, in.SplitCreditNotes))
            parts.row()
                .add(QLatin1StringView("doc"), paidBy.code())
                .add(QLatin1StringView("tipo"), kind.toSql())
                .add(QLatin1StringView("valor"), valor.toSql())
                .add(QLatin1StringView("idcx"), in.CashSessionId);
    QString receiptName;
    if (in.hasReceipt())
        receiptName =
            m_db.scalar(QStringLiteral("SELECT nome FROM clientes WHERE codigo = ?"), {in.DocCustomerCode}).toString();

    // A pending document owes its whole amount, but for a credit note (nothing) and a split payment (its invoiced
    // part).
    Money owed;
    if (in.DocPending != 0)
        owed = in.PaymentCode == PaymentKind::CreditNoteIssued ? Money()
               : in.PaymentCode == PaymentKind::Split          ? in.SplitInvoice
                                                               : r.gross;

    r.number = nextDocumentNumber(m_db, in.CurrentDocType);
    if (in.hasReceipt())
        r.receiptNumber = nextDocumentNumber(m_db, DocKind::Receipt);

    // Lines, payment parts, the receipt's settlement and the document rows in one statement.
    QStringList with;
    QVariantList params;
    with << QStringLiteral("v AS (") +
                insertJsonRows(
                    QStringLiteral("vendas"),
                    {QStringLiteral("data"),     QStringLiteral("numero"),     QStringLiteral("doc"),
                     QStringLiteral("codigo"),   QStringLiteral("descricao"),  QStringLiteral("iva"),
                     QStringLiteral("qtd"),      QStringLiteral("punit"),      QStringLiteral("valor"),
                     QStringLiteral("desconto"), QStringLiteral("total"),      QStringLiteral("unidade1"),
                     QStringLiteral("unidade2"), QStringLiteral("qtd2"),       QStringLiteral("comentario"),
                     QStringLiteral("cor"),      QStringLiteral("tamanho"),    QStringLiteral("empid"),
                     QStringLiteral("dpercent"), QStringLiteral("dcomercial"), QStringLiteral("qtdstock"),
                     QStringLiteral("edicao"),   QStringLiteral("qtdstockct"), QStringLiteral("qtdstockjr")}) +
                u')';
    params << r.number << lines.text();
    if (!parts.isEmpty()) {
        with << QStringLiteral("p AS (") +
                    insertJsonRows(QStringLiteral("docpag"),
                                   {QStringLiteral("numero"), QStringLiteral("doc"), QStringLiteral("tipo"),
                                    QStringLiteral("valor"), QStringLiteral("idcx")}) +
                    u')';
        params << r.CurrentDocNumber() << parts.text();
    }
    if (in.hasReceipt()) {
        with << QStringLiteral("c AS (INSERT INTO compensacoes (RC, FA, valor, data) VALUES (?, ?, ?, ?))");
        params << r.receiptNumber << r.number << money(in.paidAtOnce()) << in.WorkDate;
    }
    if (!m_issuers.isEmpty()) {
        with << QStringLiteral("i AS (INSERT INTO ncemitida (doc, numero, nc, anulada) VALUES ") +
                    valuesList({QString(), QStringLiteral("::int"), QStringLiteral("::int"), QStringLiteral("::int")},
                               int(m_issuers.size())) +
                    u')';
        for (const DocumentKey& issuer : m_issuers)
            params << issuer.doc.code() << issuer.numero << r.number << 0;
    }
    // What the sale owes its customer goes in with it: a sale recorded always has it, until its note is issued.
    if (in.Owes && in.Owes->valor > Money() && !in.isCreditNote()) {
        with << QStringLiteral("o AS (INSERT INTO ncdevida (doc, numero, tipo, valor, iva, cliente, nome, caixa, "
                               "datahora, sessaovenda) VALUES (?, ?::int, ?::int, ?, ?::int, ?::int, ?, ?::int, ?, "
                               "?::int))");
        params << in.CurrentDocType.code() << r.number << int(in.Owes->kind) << money(in.Owes->valor)
               << (in.Owes->iva ? QVariant(*in.Owes->iva) : QVariant(QMetaType::fromType<int>())) << in.DocCustomerCode
               << in.DocCustomerName << in.Station << now << in.SessionId;
    }
    for (qsizetype i = 0; i < m_owed.size(); ++i) {
        with << QStringLiteral("od%1 AS (UPDATE ncdevida SET nc = ?::int WHERE doc = ? AND numero = ? AND nc IS NULL)")
                    .arg(i);
        params << r.number << m_owed[i].doc.code() << m_owed[i].numero;
    }
    if (in.paidWithCreditNotes()) {
        // Which notes paid which document, each with the moment of its recording that marking it used overwrote:
        // a cancellation gives them back as they were.
        JsonRows moments;
        for (auto it = m_noteMoments.cbegin(); it != m_noteMoments.cend(); ++it)
            moments.row().add(QLatin1StringView("nc"), it.key()).add(QLatin1StringView("datahora"), it.value());
        with << QStringLiteral("n AS (INSERT INTO ncpagdoc (doc, numero, nc, valor, datahora) SELECT ?, ?::int, "
                               "p.numero, p.valor, m.datahora FROM ncpag p LEFT JOIN json_to_recordset(?::json) AS m "
                               "(nc int, datahora timestamp) ON m.nc = p.numero WHERE p.sessao = ? AND p.doc IS NULL)");
        params << paidBy.code() << r.CurrentDocNumber() << moments.text() << in.SessionId;
    }
    // The sale leaves the screen's work rows with its commit (every part of the statement reads them as they were
    // before it): a till that loses its link afterwards finds nothing to record a second time. The notes listed for
    // a settlement beside it are that receipt's.
    with << QStringLiteral("gc AS (DELETE FROM consumo WHERE sessao = ?), gn AS (DELETE FROM ncpag WHERE sessao = ? "
                           "AND doc IS NULL)");
    params << in.SessionId << in.SessionId;
    QString sql =
        QStringLiteral("WITH ") + with.join(QStringLiteral(", ")) +
        QStringLiteral(" INSERT INTO documentos (data, numero, doc, cliente, nome, liquido, total, anulado, "
                       "emp, pago, datapag, tipo, pagamento, datahora, viatura, deve, dcomercial, idcx, "
                       "contribuinte, morada) VALUES (?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    params << in.WorkDate << r.number << in.CurrentDocType.code() << in.DocCustomerCode << in.DocCustomerName
           << money(Money::mul(sign, r.net)) << money(Money::mul(sign, r.gross)) << in.CurrentOperatorId
           << (in.DocPending == 0 ? 1 : 0) << in.WorkDate << in.DocPending << in.PaymentCode.toSql() << now
           << in.SaleVehicle << money(owed) << money(in.CommercialDiscount) << in.CashSessionId << in.DocCustomerTaxNo
           << in.DocCustomerAddress;
    if (in.hasReceipt()) {
        sql += QStringLiteral(", (?, ?, ?, ?, ?, ?, ?, 0, ?, 1, ?, 0, ?, ?, '', 0, 0, ?, ?, ?)");
        params << in.WorkDate << r.receiptNumber << DocKind::Receipt.code() << in.DocCustomerCode << receiptName
               << money(in.paidAtOnce()) << money(in.paidAtOnce()) << in.CurrentOperatorId << in.WorkDate
               << PaymentKind::Split.toSql() << now << in.CashSessionId << in.DocCustomerTaxNo << in.DocCustomerAddress;
    }
    m_db.exec(sql, params);
}

void SaleRecorder::writePrices(const QList<SaleLine>& lines)
{
    QList<QVariantList> rows;
    for (const SaleLine& l : lines)
        rows << QVariantList{l.id,           money(l.preco),    money(l.preco2),
                             money(l.valor), money(l.desconto), money(l.dcomercial)};
    execRows(m_db,
             QStringLiteral("UPDATE consumo SET preco = d.preco, preco2 = d.preco2, valor = d.valor, "
                            "desconto = d.desconto, dcomercial = d.dcomercial FROM (VALUES "),
             {QStringLiteral("::int"), QStringLiteral("::numeric"), QStringLiteral("::numeric"),
              QStringLiteral("::numeric"), QStringLiteral("::numeric"), QStringLiteral("::numeric")},
             rows, QStringLiteral(") AS d (id, preco, preco2, valor, desconto, dcomercial) WHERE consumo.id = d.id"));
}

SaleRecorder::MovedBalances SaleRecorder::moveStock(const SaleInput& in, const QList<SaleLine>& moved)
{
    // Summed per key first: one update per row, whatever the number of lines of a product. A product without a
    // stock row keeps no stock here: the update finds no row for it, and its colours, sizes and editions stay.
    QMap<int, Money> product;
    for (const SaleLine& l : moved)
        product[l.codigo] += StockChange(in, l);
    // Each statement locks its rows in key order before it changes them (the materialised CTE hands the
    // update only rows it has locked, in that order): tills selling the same products at once then wait
    // for each other instead of locking them in whatever order an update meets them, which deadlocks.
    QList<QVariantList> rows;
    for (auto it = product.cbegin(); it != product.cend(); ++it)
        rows << QVariantList{it.key(), money(it.value())};
    QList<QVariantList> balances;
    execRows(m_db, QStringLiteral("WITH d (codigo, delta) AS (VALUES "),
             {QStringLiteral("::int"), QStringLiteral("::numeric")}, rows,
             QStringLiteral("), l AS MATERIALIZED (SELECT e.codigo FROM existencias e JOIN d ON d.codigo = e.codigo "
                            "ORDER BY e.codigo FOR UPDATE OF e) "
                            "UPDATE existencias SET existencia = COALESCE(existencia, 0) + d.delta FROM d JOIN l "
                            "ON l.codigo = d.codigo WHERE existencias.codigo = d.codigo RETURNING existencias.codigo"),
             &balances);
    MovedBalances stocked;
    for (const QVariantList& b : balances)
        stocked.products.insert(b.value(0).toInt());
    QMap<std::tuple<int, int, int>, Money> colourSize;
    QMap<std::pair<int, int>, Money> edition;
    for (const SaleLine& l : moved) {
        if (!stocked.products.contains(l.codigo))
            continue;
        const Money change = StockChange(in, l);
        if (l.tamcor)
            colourSize[{l.codigo, l.cor, l.tamanho}] += change;
        if (l.edicoes)
            edition[{l.codigo, l.edicao}] += change;
    }

    rows.clear();
    for (auto it = colourSize.cbegin(); it != colourSize.cend(); ++it)
        rows << QVariantList{std::get<0>(it.key()), std::get<1>(it.key()), std::get<2>(it.key()), money(it.value())};
    balances.clear();
    execRows(m_db, QStringLiteral("WITH d (codigo, cor, tamanho, delta) AS (VALUES "),
             {QStringLiteral("::int"), QStringLiteral("::int"), QStringLiteral("::int"), QStringLiteral("::numeric")},
             rows,
             QStringLiteral("), l AS MATERIALIZED (SELECT e.codigo, e.cor, e.tamanho FROM ExistenciasCT e JOIN d "
                            "ON d.codigo = e.codigo AND d.cor = e.cor AND d.tamanho = e.tamanho "
                            "ORDER BY e.codigo, e.cor, e.tamanho FOR UPDATE OF e) "
                            "UPDATE ExistenciasCT SET existencia = COALESCE(existencia, 0) + d.delta FROM d JOIN l "
                            "ON l.codigo = d.codigo AND l.cor = d.cor AND l.tamanho = d.tamanho "
                            "WHERE ExistenciasCT.codigo = d.codigo AND ExistenciasCT.cor = d.cor "
                            "AND ExistenciasCT.tamanho = d.tamanho RETURNING ExistenciasCT.codigo, "
                            "ExistenciasCT.cor, ExistenciasCT.tamanho"),
             &balances);
    for (const QVariantList& b : balances)
        stocked.colourSizes.insert({b.value(0).toInt(), b.value(1).toInt(), b.value(2).toInt()});

    // An edition without a stock row gets one holding the change.
    rows.clear();
    for (auto it = edition.cbegin(); it != edition.cend(); ++it)
        rows << QVariantList{it.key().first, it.key().second, money(it.value())};
    execRows(m_db, QStringLiteral("INSERT INTO ExistenciasJR (codigo, edicao, existencia) VALUES "), plain(3), rows,
             QStringLiteral(" ON CONFLICT (codigo, edicao) DO UPDATE SET existencia = "
                            "COALESCE(ExistenciasJR.existencia, 0) + EXCLUDED.existencia"));
    return stocked;
}

QList<QPair<int, Money>> SaleRecorder::claimCreditNotes(const SaleInput& in)
{
    // Only notes that paid this sale are marked, and only while still unpaid and not cancelled: a note
    // another till has just used makes this sale fail instead of being used twice.
    QList<QPair<int, Money>> paid;
    m_noteMoments.clear();
    if (!in.paidWithCreditNotes())
        return paid;
    // Locked, the list stays what is checked here until the notes are recorded as this sale's.
    const QList<QSqlRecord> listed = m_db.rows(
        QStringLiteral("SELECT numero, valor FROM ncpag WHERE sessao = ? AND doc IS NULL ORDER BY numero FOR UPDATE"),
        {in.SessionId});
    if (in.Shown) {
        Money listedSum;
        for (const QSqlRecord& rec : listed)
            listedSum += DbRow(rec).toMoney(QStringLiteral("valor"));
        if (listedSum != in.paidWithCreditNotesPart())
            throw SaleNotAsShown();
    }
    if (listed.isEmpty())
        return paid;
    // Each note, locked in number order, still pays what it was listed for.
    for (const QSqlRecord& rec : listed) {
        const DbRow note(rec);
        if (const QString why = ListedCreditNoteRefusal(m_db, note.toInt(QStringLiteral("numero")),
                                                        note.toMoney(QStringLiteral("valor")));
            !why.isEmpty())
            throw DbError(why);
    }
    for (const QSqlRecord& rec :
         m_db.rows(QStringLiteral("SELECT numero, datahora::text AS momento FROM documentos WHERE doc = ? AND numero "
                                  "IN (SELECT numero FROM ncpag WHERE sessao = ? AND doc IS NULL)"),
                   {DocKind::CreditNote.code(), in.SessionId})) {
        const DbRow note(rec);
        if (const QString moment = note.toString(QStringLiteral("momento")); !moment.isEmpty())
            m_noteMoments.insert(note.toInt(QStringLiteral("numero")), moment);
    }
    m_db.exec(QStringLiteral("UPDATE documentos SET pago = 1, datapag = ?, tipo = 0, datahora = ? WHERE doc = ? "
                             "AND numero IN (SELECT numero FROM ncpag WHERE sessao = ? AND doc IS NULL)"),
              {in.WorkDate, Clock::now(), DocKind::CreditNote.code(), in.SessionId});
    for (const QSqlRecord& rec : listed) {
        const DbRow note(rec);
        paid.append({note.toInt(QStringLiteral("numero")), note.toMoney(QStringLiteral("valor"))});
    }
    return paid;
}

void UpdateInvoicingStock(const Db& link, const SaleInput& in, const QList<SaleLine>& lines)
{
    QMap<int, Money> product;
    for (const SaleLine& l : lines)
        product[l.codigo] += StockChange(in, l);
    QList<QVariantList> rows;
    for (auto it = product.cbegin(); it != product.cend(); ++it)
        rows << QVariantList{it.key(), money(it.value())};
    Transaction t(link);
    execRows(link,
             QStringLiteral("UPDATE Existencias SET existencia = COALESCE(existencia, 0) + d.delta FROM (VALUES "),
             {QStringLiteral("::int"), QStringLiteral("::numeric")}, rows,
             QStringLiteral(") AS d (codigo, delta) WHERE Existencias.codigo = d.codigo"));
    t.commit();
}

RecordedSale RecordSale(const Payment& paid, const SaleRecorder::RestockQuestion& ask, const NoticeSink& tell,
                        const Db& db, LinePrices prices, std::optional<ShownSale> shown, std::optional<OwedNote> owes)
{
    SaleInput in = SaleInput::fromTill(paid);
    in.Prices = prices;
    in.Shown = std::move(shown);
    in.Owes = owes;
    SaleRecorder recorder(db);
    const RecordedSale r = recorder.record(in, ask);

    if (invoicingLinkOn()) {
        try {
            Db link(Tdm::InvoicingConnection);
            if (!link.isOpen()) {
                if (!dm)
                    throw DbError(QStringLiteral("Sem ligação à base de dados de facturação."));
                dm->openInvoicing();
                link = dm->cnfact;
            }
            UpdateInvoicingStock(link, in, recorder.moved());
        } catch (const DbError& e) {
            tell(Notice::error(
                QStringLiteral("A venda foi registada, mas o stock da facturação não foi actualizado:\n") +
                e.message()));
        }
    }

    const QString notPrinted = QStringLiteral("A venda foi registada, mas o documento não foi impresso:\n");
    try {
        PrintTillReceipt(in, r, db);
    } catch (const DbError& e) {
        tell(Notice::error(notPrinted + e.message()));
    } catch (const DocFileError& e) {
        tell(Notice::error(notPrinted + e.message()));
    } catch (const std::exception& e) {
        tell(Notice::error(notPrinted + QString::fromLocal8Bit(e.what())));
    }
    return r;
}
