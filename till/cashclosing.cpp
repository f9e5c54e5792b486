#include "till/cashclosing.h"

#include "app/dbrow.h"
#include "app/dockind.h"
#include "app/namedvalues.h"
#include "app/paymentkind.h"
#include "app/text.h"
#include "till/cashdocument.h"

namespace {

// The split-payment parts of one document of the outer query, found through docpag's (doc, numero) index:
// the day's documents lead, so the sums never read the parts of the whole history (OFFSET 0 keeps the
// planner from turning this back into a join over all of docpag).
const QString PartsOfDocument = QStringLiteral("SELECT docpag.tipo, docpag.valor FROM docpag WHERE docpag.doc = "
                                               "documentos.doc AND docpag.numero = documentos.numero OFFSET 0");

Money sumOf(const QVariant& v)
{
    return v.isValid() && !v.isNull() ? Money::fromSql(v) : Money();
}

// Amount behind its label, right-aligned in ten characters.
QString amountLine(const QString& label, Money amount)
{
    return label + PadLeft(CashAmountText(amount), 10);
}

const QString DateFormat = QStringLiteral("dd/MM/yyyy");
const QString TimeFormat = QStringLiteral("HH:mm:ss");

// Adds a sum to the column of its means of payment; internal consumption only where it is asked for.
template <class Totals> void addPayment(Totals& t, PaymentKind kind, Money sum, bool withConsumption)
{
    if (kind == PaymentKind::Cash)
        t.Cash += sum;
    else if (kind == PaymentKind::Cheque)
        t.Cheques += sum;
    else if (kind == PaymentKind::DebitCard)
        t.Debit += sum;
    else if (kind == PaymentKind::CreditCard)
        t.Credit += sum;
    else if (kind == PaymentKind::CreditNotes) {
        // credit notes have a column of their own only in the closing
        if constexpr (requires { t.CreditNotes; })
            t.CreditNotes += sum;
    } else if (kind == PaymentKind::InternalConsumption && withConsumption)
        t.CI += sum;
}

PaymentKind paymentOf(const QVariant& code)
{
    return PaymentKind::fromSql(code.toInt());
}

// Rows of a means of payment ("pagamento") and its sum ("soma"), each added to its column.
template <class Totals> void addPayments(Totals& t, const QList<QSqlRecord>& rows, bool withConsumption)
{
    for (const QSqlRecord& r : rows) {
        const DbRow row(r);
        addPayment(t, paymentOf(row.value(QStringLiteral("pagamento"))), sumOf(row.value(QStringLiteral("soma"))),
                   withConsumption);
    }
}
} // namespace

QString MoneyDocuments(const QDate& from, const QDate& to, QVariantList& params)
{
    // One named part for each rule of how a day's money reads; the last SELECT puts the parts together. Every part is
    // written inline where it is used (NOT MATERIALIZED), so the planner sees the day's documents lead, as if the
    // query were written out in one piece.
    const QString sql = QStringLiteral(
        "(WITH "
        // A conversion: a ticket made a cash sale. An account payment's cash sale links its tickets in TKConvert
        // too, but it is that payment, a document of its own day and session: never a conversion.
        "conversion AS NOT MATERIALIZED (SELECT k.TK, k.VD FROM TKConvert k WHERE k.VD <> 0 AND NOT EXISTS (SELECT 1 "
        "FROM pagtickets x WHERE x.VD = k.VD)), "
        // A ticket paid later in the back office without a cash sale of its own.
        "paid_without_sale AS NOT MATERIALIZED (SELECT x.TK FROM pagtickets x WHERE x.VD = 0), "
        // The cash sale of such a ticket converted later (a paid ticket is paid by no payment's sale, so every sale
        // it links to is a conversion): the payment took the money and the ticket stood on the account on its day,
        // so the sale moves neither and counts on no day.
        "sale_after_payment AS NOT MATERIALIZED (SELECT k.VD FROM TKConvert k WHERE k.VD <> 0 AND EXISTS (SELECT 1 "
        "FROM paid_without_sale w WHERE w.TK = k.TK)), "
        // ... and such a ticket stands as long as the sale it became does.
        "standing_sale_of_ticket AS NOT MATERIALIZED (SELECT k.TK FROM TKConvert k JOIN documentos s ON s.doc = :vd "
        "AND s.numero = k.VD AND s.anulado = 0 WHERE k.VD <> 0), "
        // A cash sale made from a ticket of its own cash session, with the ticket's day: it counts on that day, where
        // the ticket took the money.
        "sale_of_session_ticket AS NOT MATERIALIZED (SELECT v.doc, v.numero, v.total, v.idcx, v.anulado, v.pago, "
        "v.tipo, v.pagamento, v.data, t.data AS ticket_day FROM conversion c JOIN documentos t ON t.doc = :tk AND "
        "t.numero = c.TK JOIN documentos v ON v.doc = :vd AND v.numero = c.VD WHERE v.idcx = t.idcx AND NOT EXISTS "
        "(SELECT 1 FROM paid_without_sale w WHERE w.TK = c.TK)), "
        // The standing payment of a ticket paid later in the back office: one without a cash sale, or the one whose
        // cash sale stands (a ticket has one at most; a cancelled sale gave its tickets back).
        "standing_payment AS NOT MATERIALIZED (SELECT DISTINCT ON (p.TK) p.TK, p.VD, p.tkpagamento, p.tktipo FROM "
        "pagtickets p WHERE p.VD = 0 OR EXISTS (SELECT 1 FROM documentos s WHERE s.doc = :vd AND s.numero = p.VD AND "
        "s.anulado = 0) ORDER BY p.TK, p.VD), "
        // What an invoice settled by a standing receipt was before it, as the settlement recorded it (a cancelled
        // receipt already put its invoices back; a row that recorded nothing, of older receipts, leaves the invoice
        // as it stands).
        "standing_settlement AS NOT MATERIALIZED (SELECT c.FA, c.RC, c.fapagamento, c.fatipo FROM compensacoes c JOIN "
        "documentos r ON r.doc = :rc AND r.numero = c.RC AND r.anulado = 0 WHERE c.fapagamento IS NOT NULL OR "
        "c.fatipo IS NOT NULL OR c.fadatapag IS NOT NULL), "
        // The days' own documents, each as it stood on its day: a ticket paid later on the account (or as an
        // employee's consumption owed), an invoice settled later as it was before its receipt. Left out: the sales
        // that count on another day or on none.
        "days_documents AS NOT MATERIALIZED (SELECT d.doc, d.numero, d.total, d.idcx, CASE WHEN p.VD <> 0 OR (p.TK IS "
        "NOT NULL AND d.anulado = 1 AND EXISTS (SELECT 1 FROM standing_sale_of_ticket s WHERE s.TK = d.numero)) THEN 0 "
        "ELSE d.anulado END AS anulado, CASE WHEN p.TK IS NULL AND c.FA IS NULL THEN d.pago ELSE 0 END AS pago, "
        "CASE WHEN c.FA IS NULL THEN COALESCE(p.tktipo, d.tipo) ELSE c.fatipo END AS tipo, CASE WHEN c.FA IS NULL "
        "THEN COALESCE(p.tkpagamento, d.pagamento) ELSE c.fapagamento END AS pagamento FROM documentos d LEFT JOIN "
        "standing_payment p ON d.doc = :tk AND p.TK = d.numero LEFT JOIN LATERAL (SELECT s.FA, s.fapagamento, "
        "s.fatipo FROM standing_settlement s WHERE d.doc = :fa AND s.FA = d.numero ORDER BY s.RC DESC LIMIT 1) c ON "
        "true WHERE d.data >= :from AND d.data <= :to AND NOT (d.doc = :vd AND d.numero IN (SELECT VD FROM "
        "sale_after_payment)) AND NOT (d.doc = :vd AND d.numero IN (SELECT m.numero FROM sale_of_session_ticket m "
        "WHERE m.data >= :from AND m.data <= :to AND (m.ticket_day < :from OR m.ticket_day > :to)))), "
        // The sales of another day made from the days' tickets.
        "sales_on_ticket_day AS NOT MATERIALIZED (SELECT m.doc, m.numero, m.total, m.idcx, m.anulado, m.pago, m.tipo, "
        "m.pagamento FROM sale_of_session_ticket m WHERE m.ticket_day >= :from AND m.ticket_day <= :to AND (m.data < "
        ":from OR m.data > :to)), "
        // The money of a payment without a cash sale, on the day it was taken, as a row of no document kind and no
        // session, as long as its ticket stands. An employee's consumption paid records no means of payment and counts
        // no money.
        "payments_without_sale AS NOT MATERIALIZED (SELECT NULL::varchar AS doc, p.TK AS numero, p.valor AS total, "
        "NULL::integer AS idcx, CASE WHEN EXISTS (SELECT 1 FROM standing_sale_of_ticket s WHERE s.TK = t.numero) THEN "
        "0 "
        "ELSE t.anulado END AS anulado, 1 AS pago, 0 AS tipo, p.pagamento FROM pagtickets p JOIN documentos t ON "
        "t.doc = :tk AND t.numero = p.TK WHERE p.VD = 0 AND p.pagamento IS NOT NULL AND p.data >= :from AND p.data "
        "<= :to) "
        "SELECT * FROM days_documents UNION ALL SELECT * FROM sales_on_ticket_day UNION ALL SELECT * FROM "
        "payments_without_sale) documentos");
    return BindNames(sql,
                     {{QStringLiteral("from"), from},
                      {QStringLiteral("to"), to},
                      {QStringLiteral("tk"), DocKind::Ticket.code()},
                      {QStringLiteral("vd"), DocKind::CashSale.code()},
                      {QStringLiteral("fa"), DocKind::Invoice.code()},
                      {QStringLiteral("rc"), DocKind::Receipt.code()}},
                     params);
}

QString CashAmountText(Money amount)
{
    return amount.toPlain(2);
}

QString CashQuantityText(Money qtd)
{
    QString s = qtd.toPlain(4);
    while (s.endsWith(u'0'))
        s.chop(1);
    if (s.endsWith(u','))
        s.chop(1);
    return s == QStringLiteral("-0") ? QStringLiteral("0") : s;
}

CashClosing::CashClosing(const Db& db, int idcx, const QDate& day, CashDesk desk)
    : m_db(db), m_idcx(idcx), m_day(day), m_desk(desk)
{
}

CashClosingTotals CashClosing::compute(const std::function<void()>& step) const
{
    // Nine figures from one statement, so from one view of the documents: a sale, a cancel or a payment committed
    // while the closing reads cannot be counted in one figure and missed in another.
    if (step)
        for (int i = 0; i < 8; ++i)
            step();
    const QVariantList session = {m_idcx, m_day};
    const QVariantList drawerDocs = {DocKind::CashSale.code(), DocKind::Ticket.code(), DocKind::Receipt.code()};
    const QVariantList counted = {PaymentKind::Cash.toSql(), PaymentKind::Cheque.toSql(),
                                  PaymentKind::DebitCard.toSql(), PaymentKind::CreditCard.toSql(),
                                  PaymentKind::CreditNotes.toSql()};
    // The session's documents of the day, as the drawer took their money.
    QVariantList sessionDocs;
    // Document totals per type, each document counted in its cents as it was paid (the rule beside Money).
    // The back office counts only paid documents; the till every one not cancelled.
    const QString paidOnly = m_desk == CashDesk::BackOffice ? QStringLiteral(" AND pago = 1") : QString();
    const QString docTotal = QStringLiteral("(SELECT SUM(total) FROM d WHERE doc = ?%1)").arg(paidOnly);
    // Means of payment of cash sales, tickets and receipts: whole documents paid in money or with credit notes,
    // plus the money and credit-note parts of split payments (found through docpag's (doc, numero) index: the
    // day's documents lead, and OFFSET 0 keeps the planner from joining the whole of docpag). Invoices and credit
    // notes take no part. The totals ride on every row of the payments, and on one row when there are none.
    const QString sql =
        QStringLiteral(
            "WITH d AS MATERIALIZED (SELECT doc, numero, tipo, pago, pagamento, ROUND(total, 2) AS total FROM %2 "
            "WHERE documentos.idcx = ? AND anulado = 0), "
            "pay AS (SELECT pagamento, SUM(total) AS soma FROM d WHERE doc IN (?, ?, ?) AND tipo = 0 AND pago = 1 "
            "AND pagamento IN (?, ?, ?, ?, ?) GROUP BY pagamento "
            "UNION ALL SELECT p.tipo, SUM(ROUND(p.valor, 2)) FROM d CROSS JOIN LATERAL (SELECT docpag.tipo, "
            "docpag.valor "
            "FROM docpag WHERE docpag.doc = d.doc AND docpag.numero = d.numero OFFSET 0) p WHERE d.doc IN (?, ?, ?) "
            "AND d.tipo = 0 AND d.pago = 1 AND d.pagamento = ? AND p.tipo IN (?, ?, ?, ?, ?) GROUP BY p.tipo), "
            "t AS (SELECT %1 AS vd, %1 AS tk, %1 AS fa, %1 AS nc, "
            "(SELECT SUM(total) FROM d WHERE tipo = 1 AND pago = 0 AND pagamento = ?) AS ci, "
            "(SELECT SUM(valor) FROM saidascaixa WHERE idcx = ? AND data = ?) AS sc, "
            "(SELECT SUM(valor) FROM entradascaixa WHERE idcx = ? AND data = ?) AS ec, "
            "(SELECT saldoinicial FROM caixa WHERE idcx = ? AND data = ? LIMIT 1) AS si) "
            "SELECT t.*, pay.pagamento, pay.soma FROM t LEFT JOIN pay ON true")
            .arg(docTotal, MoneyDocuments(m_day, m_day, sessionDocs));
    sessionDocs << m_idcx;
    const QVariantList params = sessionDocs + drawerDocs + counted + drawerDocs +
                                QVariantList{PaymentKind::Split.toSql()} + counted +
                                QVariantList{DocKind::CashSale.code(), DocKind::Ticket.code(), DocKind::Invoice.code(),
                                             DocKind::CreditNote.code(), PaymentKind::InternalConsumption.toSql()} +
                                session + session + session;
    const QList<QSqlRecord> rows = m_db.rows(sql, params);

    CashClosingTotals t;
    if (rows.isEmpty())
        return t;
    const DbRow first(rows.first());
    const auto total = [&](const char* column) { return sumOf(first.value(QLatin1String(column))); };
    t.VD = total("vd");
    t.TK = total("tk"); // internal-consumption tickets included
    t.FA = total("fa");
    t.NC = total("nc");
    t.CI = total("ci");
    t.SC = total("sc");
    t.EC = total("ec");
    t.SI = total("si");
    for (const QSqlRecord& r : rows) {
        const DbRow row(r);
        if (!row.value(QStringLiteral("pagamento")).isNull())
            addPayment(t, paymentOf(row.value(QStringLiteral("pagamento"))), sumOf(row.value(QStringLiteral("soma"))),
                       false);
    }
    return t;
}

CashClosing::Result CashClosing::close(const QString& operatorName, const QDateTime& now, WhenClosed whenClosed,
                                       const std::function<void()>& step, CashClosingTotals* totals) const
{
    Transaction tx(m_db);
    // The lock keeps a second closing (another till, the back office) out until this one is written.
    const QList<QSqlRecord> rows =
        m_db.rows(QStringLiteral("SELECT status FROM caixa WHERE idcx = ? AND data = ? FOR UPDATE"), {m_idcx, m_day});
    if (rows.isEmpty())
        return Result::NotFound;
    if (DbRow(rows.first()).toInt(QStringLiteral("status")) == 0 && whenClosed == WhenClosed::Refuse)
        return Result::AlreadyClosed;

    const CashClosingTotals t = compute(step);
    if (step)
        step();
    m_db.exec(QStringLiteral("UPDATE caixa SET dataclose = ?, closecx = ?, saldofinal = ?, saidascx = ?, VD = ?, "
                             "TK = ?, CC = ?, CI = ?, NC = ?, movimento = ?, num = ?, chq = ?, deb = ?, crd = ?, "
                             "ncr = ?, entradascx = ?, status = 0 WHERE idcx = ? AND data = ?"),
              {now, operatorName, t.saldofinal().toVariant(), t.SC.toVariant(), t.VD.toVariant(), t.TK.toVariant(),
               t.FA.toVariant(), t.CI.toVariant(), t.NC.toVariant(), t.movimento().toVariant(), t.num().toVariant(),
               t.Cheques.toVariant(), t.Debit.toVariant(), t.Credit.toVariant(), t.CreditNotes.toVariant(),
               t.EC.toVariant(), m_idcx, m_day});
    tx.commit();
    if (totals)
        *totals = t;
    return Result::Closed;
}

Notice ClosedSessionNotice(const std::function<void()>& printTicket)
{
    const QString closed = QStringLiteral("Caixa fechada com sucesso");
    QString why;
    try {
        printTicket();
        return Notice::information(closed);
    } catch (const DbError& e) {
        why = e.message();
    } catch (const PlainError& e) { // the document file
        why = e.message();
    }
    return Notice::warning(closed + QStringLiteral(", mas o talão do fecho não foi impresso:\n") + why);
}

namespace {

const QString SessionColumns = QStringLiteral(
    "SELECT idcx, caixa, status, data, dataopen, dataclose, opencx, closecx, saldoinicial, "
    "saldofinal, saidascx, entradascx, VD, TK, CC, CI, NC, movimento, num, chq, deb, crd, ncr FROM caixa ");

CashSessionRow sessionRow(const QSqlRecord& record)
{
    const DbRow row(record);
    CashSessionRow r;
    r.idcx = row.toInt(QStringLiteral("idcx"));
    r.caixa = row.toInt(QStringLiteral("caixa"));
    r.status = row.toInt(QStringLiteral("status"));
    r.data = row.toDate(QStringLiteral("data"));
    r.dataopen = row.value(QStringLiteral("dataopen")).toDateTime();
    r.dataclose = row.value(QStringLiteral("dataclose")).toDateTime();
    r.opencx = row.toString(QStringLiteral("opencx"));
    r.closecx = row.toString(QStringLiteral("closecx"));
    const auto money = [&row](const char* column) { return sumOf(row.value(QLatin1String(column))); };
    r.saldoinicial = money("saldoinicial");
    r.saldofinal = money("saldofinal");
    r.saidascx = money("saidascx");
    r.entradascx = money("entradascx");
    r.VD = money("vd");
    r.TK = money("tk");
    r.CC = money("cc");
    r.CI = money("ci");
    r.NC = money("nc");
    r.movimento = money("movimento");
    r.num = money("num");
    r.chq = money("chq");
    r.deb = money("deb");
    r.crd = money("crd");
    r.ncr = money("ncr");
    return r;
}

} // namespace

std::optional<CashSessionRow> CashClosing::row() const
{
    const QList<QSqlRecord> rows =
        m_db.rows(SessionColumns + QStringLiteral("WHERE idcx = ? AND data = ?"), {m_idcx, m_day});
    if (rows.isEmpty())
        return std::nullopt;
    return sessionRow(rows.first());
}

QList<CashSessionRow> CashSessionsBetween(const Db& db, const QDate& from, const QDate& to)
{
    QList<CashSessionRow> out;
    for (const QSqlRecord& r :
         db.rows(SessionColumns + QStringLiteral("WHERE data >= ? AND data <= ? ORDER BY data, idcx"), {from, to}))
        out << sessionRow(r);
    return out;
}

FamilySales CashClosing::familySales(int family) const
{
    FamilySales out;
    out.descricao = m_db.scalar(QStringLiteral("SELECT descricao FROM familias WHERE codigo = ?"), {family}).toString();
    QVariantList params;
    const QString docs = MoneyDocuments(m_day, m_day, params);
    params << m_idcx << family;
    for (const QSqlRecord& r :
         m_db.rows(QStringLiteral(
                       "SELECT vendas.descricao, vendas.codigo, SUM(vendas.qtd) AS qtd, SUM(vendas.total) AS total "
                       "FROM vendas INNER JOIN ") +
                       docs +
                       QStringLiteral(" ON vendas.numero = documentos.numero AND vendas.doc = documentos.doc "
                                      "INNER JOIN produtos ON vendas.codigo = produtos.codigo "
                                      "WHERE documentos.idcx = ? AND documentos.anulado = 0 "
                                      "AND produtos.familia = ? GROUP BY vendas.codigo, vendas.descricao "
                                      "ORDER BY total DESC, vendas.codigo"),
                   params)) {
        const DbRow row(r);
        out.lines.append({row.toInt(QStringLiteral("codigo")), row.toString(QStringLiteral("descricao")),
                          sumOf(row.value(QStringLiteral("qtd"))), sumOf(row.value(QStringLiteral("total")))});
    }
    return out;
}

QStringList CashClosing::ticket(int family, const QString& companyName, const QString& companyTaxNo) const
{
    const std::optional<CashSessionRow> r = row();
    if (!r)
        return {};
    std::optional<FamilySales> fam;
    if (family != 0)
        fam = familySales(family);
    return CashClosingTicketLines(*r, m_desk, fam, companyName, companyTaxNo);
}

QStringList CashClosingTicketLines(const CashSessionRow& r, CashDesk desk, const std::optional<FamilySales>& family,
                                   const QString& companyName, const QString& companyTaxNo)
{
    QStringList l;
    if (desk == CashDesk::Till)
        l << CashDoc::OpenDrawer;
    l << CashDoc::BoldOn << QStringLiteral("FECHO DE CAIXA DO DIA: ") + r.data.toString(DateFormat) << CashDoc::BoldOff
      << CashDoc::Separator;
    l << QStringLiteral("ABERTO POR: ") + r.opencx << QStringLiteral("FECHO POR:  ") + r.closecx << CashDoc::Separator;
    l << QStringLiteral("MOVIMENTOS:") << amountLine(QStringLiteral("Saldo de Abertura: "), r.saldoinicial)
      << amountLine(QStringLiteral("Saidas de Caixa  : "), r.saidascx)
      << amountLine(QStringLiteral("Entradas de Caixa: "), r.entradascx)
      << amountLine(QStringLiteral("Vendas a Dinheiro: "), r.VD)
      << amountLine(QStringLiteral("Tickets          : "), r.TK)
      << amountLine(QStringLiteral("Facturas         : "), r.CC)
      << amountLine(QStringLiteral("Consumo Interno  : "), r.CI)
      << amountLine(QStringLiteral("Notas de Credito : "), r.NC) << QString();
    l << CashDoc::BoldOn << amountLine(QStringLiteral("TOTAL MOVIMENTO  : "), r.movimento) << CashDoc::BoldOff
      << CashDoc::Separator;
    l << QStringLiteral("VALORES EM CAIXA:") << amountLine(QStringLiteral("Numerário        : "), r.num)
      << amountLine(QStringLiteral("Cheques          : "), r.chq)
      << amountLine(QStringLiteral("Cartao de Debito : "), r.deb)
      << amountLine(QStringLiteral("Cartao de Credito: "), r.crd)
      << amountLine(QStringLiteral("   TOTAL DA CAIXA: "), r.num + r.chq + r.deb + r.crd)
      << amountLine(QStringLiteral("Notas de Credito : "), r.ncr) << QString();

    if (family) {
        l << CashDoc::Separator << CashDoc::text(family->descricao);
        if (family->lines.isEmpty()) {
            l << QStringLiteral("NAO EXISTEM VENDAS NESTA FAMILIA");
        } else {
            l << QStringLiteral("DESCRICAO                QUANT     VALOR");
            Money receipts, payments;
            for (const FamilySalesLine& s : family->lines) {
                l << PadRight(s.descricao, 25) + PadLeft(CashQuantityText(s.qtd), 5) +
                         PadLeft(CashAmountText(s.total), 10);
                // Returns on credit notes carry negative totals. The sums are those of the printed lines.
                if (s.total >= Money())
                    receipts += s.total.cents();
                else
                    payments += s.total.cents();
            }
            l << amountLine(QStringLiteral("TOTAL RECEBIMENTOS:           "), receipts)
              << amountLine(QStringLiteral("TOTAL PAGAMENTOS:             "), payments)
              << amountLine(QStringLiteral("SALDO APURADO:                "), receipts + payments);
        }
        l << QString();
    }

    if (desk == CashDesk::BackOffice)
        l << CashDoc::text(companyName) << QStringLiteral("Contribuinte : ") + companyTaxNo;
    l << QStringLiteral("Tavix - Orvane") << QString() << QString() << QString() << QString() << CashDoc::Cut;
    return l;
}

CashQueryTotals ComputeCashQuery(const Db& db, const QDate& day)
{
    CashQueryTotals t;
    // The day's documents as the drawers took their money.
    QVariantList params;
    const QString docs = QStringLiteral(" FROM ") + MoneyDocuments(day, day, params);
    // Internal consumption is left out of the document totals.
    for (const QSqlRecord& r : db.rows(QStringLiteral("SELECT doc, SUM(ROUND(total, 2)) AS soma") + docs +
                                           QStringLiteral(" WHERE anulado = 0 AND pagamento <> ? GROUP BY doc"),
                                       params + QVariantList{PaymentKind::InternalConsumption.toSql()})) {
        const DbRow row(r);
        const std::optional<DocKind> kind = DocKind::fromCode(row.toString(QStringLiteral("doc")));
        const Money sum = sumOf(row.value(QStringLiteral("soma")));
        if (kind == DocKind::CashSale)
            t.VD = sum;
        else if (kind == DocKind::Ticket)
            t.TK = sum;
        else if (kind == DocKind::Invoice)
            t.FA = sum;
        else if (kind == DocKind::Receipt)
            t.RC = sum;
    }
    addPayments(t,
                db.rows(QStringLiteral("SELECT pagamento, SUM(ROUND(total, 2)) AS soma") + docs +
                            QStringLiteral(" WHERE anulado = 0 GROUP BY pagamento"),
                        params),
                true);
    addPayments(t,
                db.rows(QStringLiteral("SELECT p.tipo AS pagamento, SUM(ROUND(p.valor, 2)) AS soma") + docs +
                            QStringLiteral(" CROSS JOIN LATERAL (") + PartsOfDocument +
                            QStringLiteral(") p WHERE documentos.anulado = 0 GROUP BY p.tipo"),
                        params),
                false);
    t.SI = sumOf(db.scalar(QStringLiteral("SELECT SUM(saldoinicial) FROM caixa WHERE data = ?"), {day}));
    const Money sc = sumOf(db.scalar(QStringLiteral("SELECT SUM(valor) FROM saidascaixa WHERE data = ?"), {day}));
    const Money ec = sumOf(db.scalar(QStringLiteral("SELECT SUM(valor) FROM entradascaixa WHERE data = ?"), {day}));
    t.SC = sc < Money() ? -sc : sc;
    t.EC = ec < Money() ? -ec : ec;
    return t;
}

QStringList CashQueryLines(const CashQueryTotals& t, const QDate& day, const QDateTime& now)
{
    QStringList l;
    l << CashDoc::OpenDrawer;
    l << QStringLiteral("  ** CONSULTA DE CAIXA ** ") << QStringLiteral("Data: ") + day.toString(DateFormat)
      << QStringLiteral("Hora: ") + now.time().toString(TimeFormat) << CashDoc::Separator;
    l << amountLine(QStringLiteral("Vendas a Dinheiro   : "), t.VD)
      << amountLine(QStringLiteral("Tickets             : "), t.TK)
      << amountLine(QStringLiteral("Facturas            : "), t.FA)
      << amountLine(QStringLiteral("Recibos             : "), t.RC)
      << amountLine(QStringLiteral("Consumo Interno     : "), t.CI) << QString()
      << amountLine(QStringLiteral("TOTAL MOVIMENTO     : "), t.movimento()) << CashDoc::Separator;
    l << QStringLiteral("VALORES EM CAIXA:") << amountLine(QStringLiteral("Numerário        (+): "), t.Cash)
      << amountLine(QStringLiteral("Saldo de Abertura(+): "), t.SI)
      << amountLine(QStringLiteral("Entradas de Caixa(+): "), t.EC)
      << amountLine(QStringLiteral("Saidas de Caixa  (-): "), t.SC)
      << amountLine(QStringLiteral("Total Numerário  (=): "), t.totalCash())
      << amountLine(QStringLiteral("Cheques          (+): "), t.Cheques)
      << amountLine(QStringLiteral("Cartao de Debito (+): "), t.Debit)
      << amountLine(QStringLiteral("Cartao de Credito(+): "), t.Credit)
      << amountLine(QStringLiteral("TOTAL DA CAIXA   (=): "), t.total()) << CashDoc::Separator;
    l << QStringLiteral("Tavix - Orvane") << QString() << CashDoc::Cut;
    return l;
}
