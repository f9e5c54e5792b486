/*
 * Reads the documentos and vendas tables into the data of the back-office sales listings, and
 * prints the totals and the detail as 40-column tickets. The query functions return ReportRows or
 * ReportQuery for report forms. salesTotals and salesDetail fill structs that printSalesTotals and
 * printSalesDetail send through the Doc* calls: ticketHeading opens with DocBegin, and each
 * printer closes with ticketFooter, DocCut and DocPrint. Amounts that are printed go through
 * ApportionCents or SummaryCents, so the printed parts add up to the printed totals. vatBase
 * derives the base from an amount that includes VAT.
 */
#include "backoffice/salelistings.h"

#include "app/dates.h"
#include "app/dbrow.h"
#include "app/devices/document.h"
#include "app/globals.h"
#include "app/settings.h"
#include "app/text.h"
#include "till/cashclosing.h"

#include <QMap>

#include <algorithm>

namespace {

QString money2(Money m)
{
    return m.toPlain(2);
}

// The end every back-office ticket shares.
void ticketFooter()
{
    DocLine(QString());
    DocLine(settings().CompanyName);
    DocLine(QStringLiteral("Contribuinte : ") + settings().CompanyTaxNo);
    DocLine(QStringLiteral("Tavix - Orvane"));
    for (int i = 0; i < 4; ++i)
        DocLine(QString());
}

void ticketHeading(const QString& title)
{
    // The flag is set on the shared doc() state before DocBegin opens the ticket.
    doc().KeepTicketCopy = true;
    DocBegin();
    DocText(settings().DocHeader);
    DocSeparator();
    // The date printed is the run's work date, not the listed range.
    DocLine(PadRight(ShortDate(run().WorkDate), 10) + u' ' + title);
    DocSeparator();
}

// The returned text is pasted into ORDER BY. Paid and Unpaid fall back to byName because they
// filter through paidFilter rather than sort. byName lets each caller name its own name column.
const char* orderBy(ConsumptionOrder o, const char* byName)
{
    switch (o) {
    case ConsumptionOrder::Number:
        return "numero";
    case ConsumptionOrder::Name:
        return byName;
    case ConsumptionOrder::Date:
        return "data";
    case ConsumptionOrder::Total:
        return "total DESC";
    case ConsumptionOrder::Paid:
    case ConsumptionOrder::Unpaid:
        return byName;
    }
    // This is reached only for a value outside the enumerators.
    return byName;
}

QString paidFilter(ConsumptionOrder o)
{
    if (o == ConsumptionOrder::Paid)
        return QStringLiteral(" AND d.pago = 1");
    // COALESCE makes a NULL pago count as unpaid. Both filters start with " AND" so they append to
    // a WHERE clause.
    if (o == ConsumptionOrder::Unpaid)
        return QStringLiteral(" AND COALESCE(d.pago, 0) = 0");
    return {};
}

// Four slots of document kinds: one kind fills all four; none leaves them empty.
QVariantList fourTypes(const QList<DocKind>& docs)
{
    QVariantList out;
    for (qsizetype i = 0; i < 4; ++i)
        out << (docs.isEmpty() ? QString() : docs[std::min(i, docs.size() - 1)].code());
    return out;
}

} // namespace

Money vatBase(Money total, int rate)
{
    // The result is total × 100 / (rate + 100) through mulDiv. For example, 123.00 at 23 gives
    // 123.00 × 100 / 123 = 100.00, and rate 0 returns the total.
    return Money::mulDiv(total, Money::fromUnits(100), Money::fromUnits(rate + 100));
}

ReportRows summaryInCents(const ReportRows& rows, const QString& column)
{
    const int c = rows.columnIndex(column);
    QList<Money> amounts;
    for (int i = 0; i < rows.rowCount(); ++i)
        amounts << Money::fromSql(rows.row(i).value(c));
    // ApportionCents rewrites the list in place, and the loop below takes the adjusted values from
    // it. The rows keep their order and their other columns.
    ApportionCents(amounts);
    ReportRows out(rows.columns());
    for (int i = 0; i < rows.rowCount(); ++i) {
        QVariantList row = rows.row(i);
        row[c] = QVariant::fromValue(amounts[i]);
        out.addRow(row);
    }
    return out;
}

SalesTotals salesTotals(const Db& db, QDate from, QDate to)
{
    SalesTotals t;
    // These are the line totals of the four sales kinds whose document is not cancelled, grouped
    // by the line's date, kind and rate, so each day, kind and rate comes as a single row.
    const QList<QSqlRecord> sums =
        db.rows(QStringLiteral("SELECT v.data, v.doc, v.iva, SUM(v.total) AS total FROM vendas v "
                               "INNER JOIN documentos d ON v.doc = d.doc AND v.numero = d.numero "
                               "WHERE v.data >= ? AND v.data <= ? AND d.anulado = 0 "
                               "AND v.doc IN ('TK', 'VD', 'FA', 'NC') GROUP BY v.data, v.doc, v.iva"),
                {from, to});
    QMap<QDate, DayTotals> days;
    QMap<int, RateTotals> rates;
    for (const QSqlRecord& rec : sums) {
        const DbRow row(rec);
        const QDate day = row.toDate(QStringLiteral("data"));
        const std::optional<DocKind> kind = DocKind::fromCode(row.toString(QStringLiteral("doc")));
        const int rate = row.toInt(QStringLiteral("iva"));
        const Money sum = row.toMoney(QStringLiteral("total"));
        // days[day] creates a zeroed entry on first use. Any kind other than Ticket, CashSale or
        // Invoice adds to NC; the IN list leaves only the credit notes for it.
        DayTotals& d = days[day];
        (kind == DocKind::Ticket     ? d.TK
         : kind == DocKind::CashSale ? d.VD
         : kind == DocKind::Invoice  ? d.FA
                                     : d.NC) += sum;
        // Keyed by rate, so iterating the QMap below gives the rates in ascending order.
        RateTotals& r = rates[rate];
        r.rate = rate;
        r.total += sum;
    }
    // Every day of [from, to] gets a line, with zeros for a day without sales because days.value
    // returns the default. If from is after to, the list is empty.
    for (QDate day = from; day <= to; day = day.addDays(1)) {
        DayTotals d = days.value(day);
        d.data = day;
        d.total = d.TK + d.VD + d.FA + d.NC;
        t.days << d;
    }
    for (RateTotals r : rates) {
        r.ivadesc = QStringLiteral("TAXA %1%").arg(r.rate);
        r.incid = vatBase(r.total, r.rate);
        // The VAT is taken as the remainder, so incid + iva equals the total exactly.
        r.iva = r.total - r.incid;
        t.rates << r;
    }
    return t;
}

namespace {

// Right-aligned in `width`, or whole when wider: a number is never cut.
QString padWhole(const QString& text, int width)
{
    // For example, "12345.67" with width 5 is returned unchanged.
    return text.size() >= width ? text : PadLeft(text, width);
}

// A label and amounts in columns of `width` after it. When an amount is wider than its column, the label
// takes a line of its own and the amounts follow in columns as wide as the widest, at the right margin.
void amountColumns(const QString& label, const QList<Money>& amounts, int width)
{
    int widest = 0;
    for (Money a : amounts)
        widest = std::max(widest, int(money2(a).size()));
    QString line;
    if (widest <= width) {
        line = label;
        for (Money a : amounts)
            line += u' ' + PadLeft(money2(a), width);
        DocLine(line);
        return;
    }
    DocLine(label.trimmed());
    for (Money a : amounts)
        line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + PadLeft(money2(a), widest);
    DocLine(padWhole(line, 40));
}

} // namespace

void printSalesTotals(const SalesTotals& t, const QString& fromText, const QString& toText)
{
    ticketHeading(QStringLiteral("LISTAGEM DE TOTAL DE VENDAS"));
    DocLine(QStringLiteral("Data inicial: ") + fromText);
    DocLine(QStringLiteral("Data final:   ") + toText);
    DocSeparator();
    DocLine(QStringLiteral("   Data     Documento             Total"));
    auto four = [](const Money(&by)[4]) {
        DocLine(QStringLiteral("           Tickets     ") + padWhole(money2(by[0]), 16));
        DocLine(QStringLiteral("           V. Dinheiro ") + padWhole(money2(by[1]), 16));
        DocLine(QStringLiteral("           Facturas    ") + padWhole(money2(by[2]), 16));
        DocLine(QStringLiteral("           N. Credito  ") + padWhole(money2(by[3]), 16));
    };
    // Printed in cents that add up (the rule beside Money): the days share the cents of the whole, each day's
    // four types the day's, and the sums are those of the printed amounts.
    QList<Money> dayTotals;
    for (const DayTotals& d : t.days)
        dayTotals << d.TK + d.VD + d.FA + d.NC;
    // The day totals are fixed first. Each day's four kinds are then apportioned to that day's
    // printed cents by the two-argument ApportionCents.
    ApportionCents(dayTotals);
    Money sum[4];
    for (qsizetype i = 0; i < t.days.size(); ++i) {
        const DayTotals& d = t.days[i];
        Money by[4] = {d.TK, d.VD, d.FA, d.NC};
        ApportionCents(by, dayTotals[i]);
        DocLine(PadRight(ShortDate(d.data), 10));
        four(by);
        DocLine(QStringLiteral("          TOTAL DO DIA:") + padWhole(money2(dayTotals[i]), 16));
        for (int k = 0; k < 4; ++k)
            sum[k] += by[k];
    }
    DocLine(QString());
    DocLine(QStringLiteral("ACUMULADOS:"));
    four(sum);
    DocLine(QStringLiteral("     TOTAIS ACUMULADOS:") + padWhole(money2(sum[0] + sum[1] + sum[2] + sum[3]), 16));
    DocSeparator();
    DocLine(QStringLiteral("Incidencias     Base       Iva     Total"));
    QList<Money> bases, vats;
    for (const RateTotals& r : t.rates) {
        bases << r.incid;
        vats << r.iva;
    }
    // SummaryCents adjusts both lists in place. Each rate's total is printed as the sum of its
    // printed base and VAT.
    SummaryCents(bases, vats);
    Money base, vat;
    for (qsizetype i = 0; i < t.rates.size(); ++i) {
        amountColumns(PadRight(t.rates[i].ivadesc, 10), {bases[i], vats[i], bases[i] + vats[i]}, 9);
        base += bases[i];
        vat += vats[i];
    }
    DocLine(QString());
    amountColumns(PadRight(QStringLiteral("TOTAL:"), 10), {base, vat, base + vat}, 9);
    ticketFooter();
    DocCut();
    DocPrint();
}

QList<SalesDetailRow> salesDetail(const Db& db, QDate from, QDate to, bool cancelled, bool accounts, bool internal)
{
    // Two years are some 190,000 short rows: read by position as they come, the columns found once by name.
    QList<SalesDetailRow> out;
    int numero = -1, doc = -1, data = -1, total = -1, anulado = -1, pago = -1, pagamento = -1;
    // The column indexes start at -1 and are looked up on the first row; numero < 0 marks that
    // they have not been looked up yet. Receipts are excluded.
    db.forEachRow(QStringLiteral("SELECT numero, doc, data, total, anulado, pago, pagamento FROM documentos "
                                 "WHERE data >= ? AND data <= ? AND doc <> 'RC' ORDER BY numero, doc"),
                  {from, to}, [&](const DbStreamRow& row) {
                      if (numero < 0) {
                          numero = row.indexOf(QStringLiteral("numero"));
                          doc = row.indexOf(QStringLiteral("doc"));
                          data = row.indexOf(QStringLiteral("data"));
                          total = row.indexOf(QStringLiteral("total"));
                          anulado = row.indexOf(QStringLiteral("anulado"));
                          pago = row.indexOf(QStringLiteral("pago"));
                          pagamento = row.indexOf(QStringLiteral("pagamento"));
                      }
                      const bool isCancelled = row.value(anulado).toInt() != 0;
                      const bool paid = row.value(pago).toInt() != 0;
                      const PaymentKind payment = PaymentKind::fromSql(row.value(pagamento).toInt());
                      // A paid document is always listed. An unpaid one is listed when it is
                      // internal consumption only with `internal`, on account only with
                      // `accounts`, and otherwise always. For example, an unpaid cancelled
                      // document on account, with accounts true and cancelled false, is dropped by
                      // the check below.
                      bool listed = paid || (payment == PaymentKind::InternalConsumption ? internal
                                             : payment == PaymentKind::CustomerAccount   ? accounts
                                                                                         : true);
                      if (isCancelled && !cancelled)
                          listed = false;
                      if (!listed)
                          return;
                      SalesDetailRow& r = out.emplace_back();
                      r.numero = row.value(numero).toInt();
                      r.doc = row.value(doc).toString();
                      r.data = row.value(data).toDate();
                      r.total = row.money(total);
                      // Two blanks keep the C column two characters wide when there is no type.
                      r.tipo = payment == PaymentKind::CustomerAccount       ? QStringLiteral("CC")
                               : payment == PaymentKind::InternalConsumption ? QStringLiteral("CI")
                                                                             : QStringLiteral("  ");
                      r.pago = paid ? QStringLiteral("P") : QStringLiteral(" ");
                      r.anul = isCancelled ? QStringLiteral("X") : QStringLiteral(" ");
                  });
    return out;
}

void printSalesDetail(const QList<SalesDetailRow>& rows)
{
    ticketHeading(QStringLiteral("LISTAGEM DE DETALHE DE VENDAS"));
    DocLine(QStringLiteral("  DOCUMENTO    DATA        VALOR   C P A"));
    for (const SalesDetailRow& r : rows)
        DocLine(PadLeft(QString::number(r.numero), 8) + u' ' + r.doc + u' ' + PadRight(ShortDate(r.data), 10) + u' ' +
                PadLeft(money2(r.total), 10) + u' ' + r.tipo + u' ' + r.pago + u' ' + r.anul);
    ticketFooter();
    DocSeparator();
    DocCut();
    DocPrint();
}

QString paymentName(int code)
{
    static const QStringList names = {QStringLiteral("DINHEIRO"),
                                      QStringLiteral("CHEQUE"),
                                      QStringLiteral("MULTIBANCO"),
                                      QStringLiteral("CARTÃO CRÉDITO"),
                                      QStringLiteral("CONTA CORRENTE CLIENTE"),
                                      QStringLiteral("CONSUMO INTERNO")};
    // Codes 1 to 6 map to indexes 0 to 5. QStringList::value gives an empty string out of range,
    // for example for 0 or 7.
    return names.value(code - 1);
}

ReportRows paymentTotals(const Db& db, QDate from, QDate to, int codeFrom, int codeTo)
{
    // The money of the period as it was taken: a ticket on account paid later counts on its day on the account,
    // and the payment on its own day in the way it was paid.
    QVariantList params;
    // MoneyDocuments appends its own parameters to params first. The code bounds must follow them
    // to match the order of the placeholders.
    const QString documents = MoneyDocuments(from, to, params);
    params << codeFrom << codeTo;
    const QList<QSqlRecord> sums =
        db.rows(QStringLiteral("SELECT COALESCE(pagamento, 0) AS pagamento, SUM(total) AS total FROM ") + documents +
                    QStringLiteral(" WHERE anulado = 0 AND COALESCE(pagamento, 0) >= ? AND COALESCE(pagamento, 0) <= ? "
                                   "GROUP BY COALESCE(pagamento, 0)"),
                params);
    struct Row
    {
        int code;
        QString name;
        Money total;
    };
    QList<Row> rows;
    for (const QSqlRecord& rec : sums) {
        const DbRow r(rec);
        const int code = r.toInt(QStringLiteral("pagamento"));
        rows << Row{code, paymentName(code), r.toMoney(QStringLiteral("total"))};
    }
    // Sorted by name, then by code. Codes without a name sort first because the empty string is
    // the smallest.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Row& a, const Row& b) { return a.name != b.name ? a.name < b.name : a.code < b.code; });
    ReportRows out({QStringLiteral("codigo"), QStringLiteral("descricao"), QStringLiteral("total")});
    for (const Row& r : rows)
        out.addRow({r.code, r.name, QVariant::fromValue(r.total)});
    // The totals are brought to cents that add up to the cents of their whole.
    return summaryInCents(out, QStringLiteral("total"));
}

ReportRows vatSummary(const Db& db, QDate from, QDate to, const QList<DocKind>& docs)
{
    QVariantList params{from, to};
    params << fourTypes(docs);
    QMap<int, Money> sums;
    for (const QSqlRecord& rec : db.rows(QStringLiteral("SELECT v.iva, SUM(v.total) AS total FROM vendas v "
                                                        "INNER JOIN documentos d ON v.numero = d.numero AND v.doc = "
                                                        "d.doc WHERE d.data >= ? AND d.data <= ? AND d.anulado = 0 "
                                                        "AND d.doc IN (?, ?, ?, ?) GROUP BY v.iva"),
                                         params)) {
        const DbRow r(rec);
        // GROUP BY v.iva gives each rate once, so the assignment never overwrites.
        sums[r.toInt(QStringLiteral("iva"))] = r.toMoney(QStringLiteral("total"));
    }
    ReportRows out({QStringLiteral("taxa"), QStringLiteral("descricao"), QStringLiteral("incidencia"),
                    QStringLiteral("iva"), QStringLiteral("total")});
    const QList<QSqlRecord> rates = db.rows(QStringLiteral("SELECT codigo, descricao FROM iva ORDER BY codigo"));
    struct Rate
    {
        int rate;
        QString name;
    };
    QList<Rate> listed;
    QList<Money> bases, vats;
    // Every rate of the iva table gets a row, and a rate without sales gets zeros from sums.value.
    for (const QSqlRecord& rec : rates) {
        const DbRow r(rec);
        const int rate = r.toInt(QStringLiteral("codigo"));
        const Money total = sums.value(rate);
        const Money base = vatBase(total, rate);
        listed << Rate{rate, r.toString(QStringLiteral("descricao"))};
        bases << base;
        // The VAT is the remainder, so base + VAT equals the rate's total before the cents are
        // adjusted.
        vats << total - base;
    }
    // The listing prints cents that add up, by rate and in its sums (the rule beside Money).
    SummaryCents(bases, vats);
    for (qsizetype i = 0; i < listed.size(); ++i)
        out.addRow({listed[i].rate, listed[i].name, QVariant::fromValue(bases[i]), QVariant::fromValue(vats[i]),
                    QVariant::fromValue(bases[i] + vats[i])});
    return out;
}

ReportRows internalConsumption(const Db& db, QDate from, QDate to, int empFrom, int empTo, ConsumptionOrder order)
{
    // The rows are always grouped by employee name first, and order picks the order within each
    // name. Name, Paid and Unpaid all end in number order, Total in descending total and Date in
    // date order.
    const QString sql =
        QStringLiteral("SELECT d.emp AS codigo, COALESCE(e.nome, '') AS nome, d.data, ROUND(d.total, 2) AS total, "
                       "d.numero, d.pago "
                       "FROM documentos d LEFT JOIN empregados e ON e.codigo = d.emp "
                       "WHERE d.data >= ? AND d.data <= ? AND d.emp >= ? AND d.emp <= ? "
                       "AND d.pagamento = ? AND d.anulado = 0") +
        paidFilter(order) + QStringLiteral(" ORDER BY nome, ") +
        QLatin1String(order == ConsumptionOrder::Name ? "d.numero" : orderBy(order, "numero"));
    // The parameters follow the placeholders: the dates, the employee range and the payment code.
    return ReportRows::fromQuery(db, sql, {from, to, empFrom, empTo, PaymentKind::InternalConsumption.toSql()});
}

ReportRows customerAccounts(const Db& db, QDate from, QDate to, int custFrom, int custTo, ConsumptionOrder order)
{
    // Here the chosen order is the first key, with doc and numero after it. Name, Paid and Unpaid
    // sort by nome.
    const QString sql = QStringLiteral("SELECT d.cliente AS codigo, d.nome, d.doc AS tipodoc, d.numero, "
                                       "ROUND(d.total, 2) AS total, d.data, d.pago FROM documentos d "
                                       "WHERE d.pagamento = ? AND d.anulado = 0 "
                                       "AND d.data >= ? AND d.data <= ? AND d.cliente >= ? AND d.cliente <= ?") +
                        paidFilter(order) + QStringLiteral(" ORDER BY ") + QLatin1String(orderBy(order, "nome")) +
                        QStringLiteral(", d.doc, d.numero");
    // The payment code comes first because d.pagamento = ? is the first placeholder.
    return ReportRows::fromQuery(db, sql, {PaymentKind::CustomerAccount.toSql(), from, to, custFrom, custTo});
}

ReportQuery documentsIssuedQuery(const Db& db, QDate from, QDate to, const QList<DocKind>& docs)
{
    QVariantList params{from, to};
    params << fourTypes(docs);
    // This returns the query instead of its rows, and documentsIssued runs it through
    // ReportRows::fromQuery. doc <> 'RC' drops receipts even when docs names them.
    return ReportQuery{db.connectionName(),
                       QStringLiteral("SELECT data, doc, numero, ROUND(total, 2) AS total FROM documentos "
                                      "WHERE data >= ? AND data <= ? AND anulado = 0 AND doc <> 'RC' "
                                      "AND doc IN (?, ?, ?, ?) ORDER BY data, doc, numero"),
                       params};
}

ReportRows documentsIssued(const Db& db, QDate from, QDate to, const QList<DocKind>& docs)
{
    return ReportRows::fromQuery(documentsIssuedQuery(db, from, to, docs));
}

ReportQuery detailedSalesQuery(const Db& db, DocKind doc, QDate from, QDate to, int custFrom, int custTo, int paid)
{
    // Negative means either state, 0 means unpaid, and any positive value means paid; 2 also
    // filters on d.pago = 1.
    const QString paidSql = paid < 0 ? QString()
                            : paid   ? QStringLiteral(" AND d.pago = 1")
                                     : QStringLiteral(" AND COALESCE(d.pago, 0) = 0");
    return ReportQuery{
        db.connectionName(),
        QStringLiteral("SELECT d.data, d.doc, d.numero, v.id, v.codigo, v.descricao, v.iva, v.qtd, v.punit, v.valor, "
                       "v.desconto, v.total, v.unidade1, v.unidade2, v.qtd2, d.nome, d.liquido, "
                       "ROUND(d.total, 2) AS total, "
                       "COALESCE(u1.descricao, '') AS descricao, COALESCE(u2.descricao, '') AS descricao "
                       "FROM vendas v INNER JOIN documentos d ON v.numero = d.numero AND v.doc = d.doc "
                       "LEFT JOIN unidades u1 ON v.unidade1 = u1.codigo "
                       "LEFT JOIN unidades u2 ON v.unidade2 = u2.codigo "
                       "WHERE d.doc = ? AND d.cliente >= ? AND d.cliente <= ? AND d.anulado = 0 "
                       "AND d.data >= ? AND d.data <= ?") +
            paidSql + QStringLiteral(" ORDER BY d.numero, v.id"),
        {doc.code(), custFrom, custTo, from, to}};
}

ReportRows detailedSales(const Db& db, DocKind doc, QDate from, QDate to, int custFrom, int custTo, int paid)
{
    return ReportRows::fromQuery(detailedSalesQuery(db, doc, from, to, custFrom, custTo, paid));
}
