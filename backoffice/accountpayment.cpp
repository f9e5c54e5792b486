/*
 * Settles a customer's unpaid account tickets and prints the matching receipt. Pending lists the
 * tickets, and the window then hands the ticked ones to Pay. Pay runs writePayment in one
 * transaction: it locks and marks each ticket paid, lowers the debt and fills an Outcome. When
 * asked, it also converts the tickets into one cash sale. PrintCashSale or PrintControlVoucher
 * then prints from that Outcome, and both go through header and footer, which open and close the
 * printed document.
 */
#include "backoffice/accountpayment.h"

#include "app/dbrow.h"
#include "app/devices/document.h"
#include "app/listeddocument.h"
#include "app/settings.h"
#include "app/text.h"
#include "backoffice/salesdocuments.h"
#include "till/documenttext.h"

#include <QDateTime>
#include <QSqlRecord>

#include <map>

namespace AccountPayment {

namespace {
// Used both for the dates Pending lists and for the work date at the top of every printout.
const QString kDateFormat = QStringLiteral("dd/MM/yyyy");

// Plain money text with two decimals, as every amount on these receipts is printed.
QString amount(Money m)
{
    return m.toPlain(2);
}

// Takes the VAT out of a VAT-inclusive total: total × 100 / (rate + 100). For example, 123,00 at
// rate 23 gives 123,00 × 100 / 123 = 100,00.
Money net(Money total, int rate)
{
    return Money::mulDiv(total, Money::fromUnits(100), Money::fromUnits(rate + 100));
}

// Opens the printed document with DocBegin, so it must come before any other Doc call of a
// receipt; footer closes it. The customer block prints the Outcome's customer, which is blank when
// Pay found no record for it.
void header(const Outcome& o, const QString& title, const QDate& workDate)
{
    // These receipts keep the till's ticket copy, unlike the back office reprints, which set it
    // false.
    doc().KeepTicketCopy = true;
    DocBegin();
    DocOpenDrawer();
    if (!settings().DocTitle.isEmpty()) {
        DocBoldOn();
        DocLine(settings().DocTitle);
        DocBoldOff();
    }
    DocText(settings().DocHeader);
    DocSeparator();
    // The date is padded to 10 columns, so the title starts at the same column on every receipt.
    DocLine(PadRight(workDate.toString(kDateFormat), 10) + title);
    DocSeparator();
    const Customer& c = o.customer;
    DocLine(c.nome);
    DocLine(c.morada);
    DocLine(c.codpostal + u' ' + c.codpostal1 + u' ' + c.localidade);
    DocLine(QStringLiteral("Contribuinte: ") + c.contribuinte);
    DocSeparator();
}

// Ends the document that header began: the cut, then DocPrint sends it out. The voucher flag adds
// the line saying it does not serve as an invoice.
void footer(PaymentKind payment, bool voucher)
{
    DocLine(PaymentText(payment));
    DocSeparator();
    DocLine(QStringLiteral("               Processado por computador"));
    if (voucher)
        DocLine(QStringLiteral("                  Não serve como factura"));
    DocLine(QString());
    DocText(settings().DocFooter);
    DocSeparator();
    DocLine(QStringLiteral("Tavix - Orvane"));
    DocLine(QString());
    DocCut();
    DocPrint();
}
} // namespace

// Only tickets that are not cancelled, not paid and booked to the customer's account are listed,
// by number.
QList<Ticket> Pending(const Db& db, int customer)
{
    QList<Ticket> out;
    for (const QSqlRecord& r :
         db.rows(QStringLiteral("SELECT numero, total, datapag FROM documentos WHERE cliente=? AND anulado=0 AND "
                                "pago=0 AND pagamento=? AND doc=? ORDER BY numero, datapag"),
                 {customer, PaymentKind::CustomerAccount.toSql(), DocKind::Ticket.code()})) {
        const DbRow row(r);
        // A missing or invalid payment date becomes an empty text rather than a formatted one.
        const QDate d = row.toDate(QStringLiteral("datapag"));
        out.append({row.toInt(QStringLiteral("numero")), row.toMoney(QStringLiteral("total")),
                    d.isValid() ? d.toString(kDateFormat) : QString()});
    }
    return out;
}

QStringList PaymentCaptions()
{
    return {QStringLiteral("Dinheiro"), QStringLiteral("Cheque"), QStringLiteral("Visa"), QStringLiteral("Multibanco")};
}

// The index follows the order of PaymentCaptions. Out-of-range indexes are clamped: -1 books cash
// and 7 books the debit card.
PaymentKind PaymentCode(int index)
{
    static constexpr PaymentKind kinds[] = {PaymentKind::Cash, PaymentKind::Cheque, PaymentKind::CreditCard,
                                            PaymentKind::DebitCard};
    return kinds[qBound(0, index, 3)];
}

QStringList OptionCaptions()
{
    return {QStringLiteral("Emissão de Venda a Dinheiro com o Total"), QStringLiteral("Emissão de Talão de Controlo"),
            QStringLiteral("Não emitir documentos")};
}

namespace {
// What the payment changed on one ticket.
struct Paid
{
    int numero;
    Money total;
    int tipo;   // before the payment
    Money debt; // what the payment took off the customer's debt for it
};

void writePayment(const Db& db, int customer, const QString& name, const QList<Ticket>& ticked, PaymentKind payment,
                  Option option, const QDate& workDate, Outcome& o)
{
    const QString tkCode = DocKind::Ticket.code();
    const QString vdCode = DocKind::CashSale.code();
    QList<Paid> paid;
    // Each ticket is paid at the total the window listed, while it still is on the customer's account at that total.
    const ListedAs onAccount{DocKind::Ticket,
                             QStringLiteral("cliente = ? AND pago = 0 AND anulado = 0 AND pagamento = ?"),
                             {customer, PaymentKind::CustomerAccount.toSql()},
                             QStringLiteral("total"),
                             QStringLiteral("tipo")};
    // Every ticked ticket is checked before the debt is touched. Throwing here abandons the whole
    // transaction lambda that Pay started.
    for (const Ticket& t : ticked) {
        const ListedRow was = LockListed(db, onAccount, t.numero, t.total);
        // Changed means the ticket is still on the account but at another total than the window
        // listed. Any other state besides AsListed means it left the account (paid or cancelled).
        if (was.state == ListedState::Changed)
            throw DbError(QStringLiteral("O valor do talão %1 foi alterado depois de esta janela ter sido aberta: "
                                         "feche-a e abra-a de novo. Nada foi pago.")
                              .arg(t.numero));
        if (was.state != ListedState::AsListed)
            throw DbError(
                QStringLiteral("O talão %1 já não está por pagar: foi pago ou anulado noutro posto.").arg(t.numero));
        // Sets tipo to 0, so the earlier tipo is taken from the locked row, which was read before
        // this update.
        db.exec(QStringLiteral("UPDATE documentos SET pago=1, tipo=0, pagamento=? WHERE numero=? AND doc=?"),
                {payment.toSql(), t.numero, tkCode});
        paid.append({t.numero, t.total, was.row->toInt(QStringLiteral("tipo")), Money()});
        o.paid += t.total;
    }
    // The customer before the number, as a till's sale locks them. What the debt lost is kept per ticket, so that
    // undoing the payment gives back exactly that.
    QList<Money> totals;
    for (const Paid& p : paid)
        totals << p.total;
    // Returns one amount per entry of totals, in the same order, so fall[i] belongs to paid[i].
    const QList<Money> fall = TakeOffDebt(db, customer, totals, QStringLiteral(" Nada foi pago."));
    for (qsizetype i = 0; i < paid.size(); ++i)
        paid[i].debt = fall[i];

    // When the customer record is missing, o.customer keeps its empty fields.
    const auto owner = db.rows(QStringLiteral("SELECT * FROM clientes WHERE codigo=?"), {customer});
    if (!owner.isEmpty()) {
        const QSqlRecord& r = owner.first();
        auto v = [&](const char* f) { return r.value(QString::fromLatin1(f)).toString(); };
        o.customer = {v("nome"), v("morada"), v("codpostal"), v("codpostal1"), v("localidade"), v("contribuinte")};
    }

    // The cash sale takes a new number and copies every line of the tickets into it. The tickets
    // are then cancelled and linked to it.
    if (option == Option::CashSale) {
        o.cashSale = nextDocumentNumber(db, DocKind::CashSale);
        Money netSum, totalSum;
        std::map<int, Money> byRate;
        for (const Ticket& t : ticked) {
            CopyTicketLines(db, t.numero, o.cashSale, workDate);
            for (const QSqlRecord& l : db.rows(
                     QStringLiteral("SELECT * FROM vendas WHERE numero=? AND doc=? ORDER BY id"), {t.numero, tkCode})) {
                Line line{l.value(QStringLiteral("descricao")).toString(), l.value(QStringLiteral("iva")).toInt(),
                          Money::fromSql(l.value(QStringLiteral("qtd"))),
                          Money::fromSql(l.value(QStringLiteral("total"))),
                          Money::fromSql(l.value(QStringLiteral("desconto")))};
                totalSum += line.total;
                // liquido is the sum of each line's own net. The incidences below take the net of
                // each rate's whole total instead.
                netSum += net(line.total, line.iva);
                // std::map keeps the rates in ascending order, so the incidences come out sorted
                // by rate.
                byRate[line.iva] += line.total;
                o.lines.append(line);
            }
        }
        // The sale keeps the tickets' commercial discount, which its reprint states, when they share one.
        QStringList numbers;
        for (const Ticket& t : ticked)
            numbers << QString::number(t.numero);
        // Returns the common dcomercial when every ticked ticket has the same one (NULL counted as
        // 0); otherwise the CASE yields NULL. The numbers are passed as an array literal, e.g.
        // tickets 12 and 15 give "{12,15}".
        const QVariant commercial = db.scalar(
            QStringLiteral("SELECT CASE WHEN COUNT(DISTINCT COALESCE(dcomercial, 0)) = 1 THEN MIN(dcomercial) END "
                           "FROM documentos WHERE doc = ? AND numero = ANY (?::int[])"),
            {tkCode, QVariant(u'{' + numbers.join(u',') + u'}')});
        // The sale is written as already paid on the work date with the chosen payment, and owes
        // nothing.
        db.exec(
            QStringLiteral("INSERT INTO documentos (data, numero, doc, cliente, nome, liquido, total, anulado, emp, "
                           "pago, datapag, tipo, pagamento, datahora, deve, dcomercial) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, 0, 0, 1, ?, 0, ?, ?, 0, ?)"),
            {workDate, o.cashSale, vdCode, customer, name, netSum.toVariant(), totalSum.toVariant(), workDate,
             payment.toSql(), QDateTime::currentDateTime(), Money::fromSql(commercial).toVariant()});
        for (const auto& [rate, total] : byRate) {
            // The VAT is what the total keeps above the base. For example, rate 23 on 246,00 gives
            // a base of 200,00 and VAT of 46,00.
            Incidence in{rate, {}, net(total, rate), {}, total};
            in.vat = total - in.base;
            // When several VAT rows share a rate, the one with the lowest codigo names it.
            in.descricao =
                db.scalar(QStringLiteral("SELECT descricao FROM iva WHERE factor=? ORDER BY codigo LIMIT 1"), {rate})
                    .toString();
            o.incidences.append(in);
        }
        // The converted tickets are cancelled, and TKConvert records which cash sale each one
        // became.
        for (const Ticket& t : ticked) {
            db.exec(QStringLiteral("UPDATE documentos SET anulado=1 WHERE numero=? AND doc=?"), {t.numero, tkCode});
            db.exec(QStringLiteral("INSERT INTO TKConvert (TK, VD, data) VALUES (?, ?, ?)"),
                    {t.numero, o.cashSale, workDate});
        }
    }
    // One row per ticket, for both options. VD is 0 without a cash sale, and the ticket's payment
    // kind and tipo from before the payment are kept next to the amount that came off the debt.
    for (const Paid& p : paid)
        db.exec(QStringLiteral("INSERT INTO pagtickets (TK, data, pagamento, VD, valor, divida, tkpagamento, tktipo) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                {p.numero, workDate, payment.toSql(), o.cashSale, p.total.toVariant(), p.debt.toVariant(),
                 PaymentKind::CustomerAccount.toSql(), p.tipo});
}
} // namespace

// Checks the selection and then writes everything inside db.transact. Printing is left to the
// caller.
Outcome Pay(const Db& db, int customer, const QString& name, const QList<Ticket>& ticked, PaymentKind payment,
            Option option, const QDate& workDate)
{
    // Nothing ticked (or only tickets of 0,00) is nothing to pay: no empty cash sale, no voucher.
    Money selected;
    for (const Ticket& t : ticked)
        selected += t.total;
    // The check runs before the transaction, so a selection adding up to 0 never opens it.
    if (selected.isZero())
        throw DbError(QStringLiteral("Não seleccionou nenhum documento para liquidar!"));
    Outcome o;
    db.transact([&] {
        // Each run of the lambda starts from an empty Outcome, so its lists never carry lines from
        // an earlier run.
        o = Outcome();
        writePayment(db, customer, name, ticked, payment, option, workDate, o);
    });
    return o;
}

// Prints from the Outcome of a Pay that made a cash sale, using its number, lines and incidences.
void PrintCashSale(const Outcome& o, PaymentKind payment, const QDate& workDate)
{
    header(o,
           QStringLiteral("  VENDA A DINHEIRO N: ") + PadLeft(settings().SeriesLetter + QString::number(o.cashSale), 8),
           workDate);
    DocLine(QStringLiteral("DESCRICAO                 IVA      VALOR"));
    Money discounts;
    for (const Line& l : o.lines) {
        // The line is 25 + 1 + 2 + 2 + 10 = 40 columns: description, rate, "% ", amount.
        DocLine(PadRight(l.descricao, 25) + u' ' + PadLeft(QString::number(l.iva), 2) + QStringLiteral("% ") +
                PadLeft(amount(l.total), 10));
        // Only quantities above 1 get a unit price line. For example, qtd 3 on 7,50 prints "    3
        // x 2,50".
        if (l.qtd > Money::fromUnits(1))
            DocLine(QStringLiteral("    ") + QString::number(l.qtd.toDouble()) + QStringLiteral(" x ") +
                    amount(Money::div(l.total, l.qtd)));
        if (l.desconto > Money()) {
            DocLine(QStringLiteral(" Desconto no valor de ") + amount(l.desconto));
            discounts += l.desconto;
        }
    }
    QList<DocumentTextVat> vat;
    for (const Incidence& in : o.incidences)
        vat.append({in.rate, in.descricao, in.base, in.vat});
    DocVatSummary(vat);
    if (discounts > Money())
        DocLine(QStringLiteral("                  DESCONTOS:") + PadLeft(amount(discounts), 12));
    // The total printed is the sum of the tickets paid, not the sum of the copied lines.
    DocDocumentTotal(o.paid);
    DocSeparator();
    footer(payment, false);
}

// The voucher lists the ticked tickets as the window held them, with their number, payment date
// and total.
void PrintControlVoucher(const Outcome& o, const QList<Ticket>& ticked, PaymentKind payment, const QDate& workDate)
{
    header(o, QStringLiteral(" PAGAMENTO DE CONTA CORRENTE"), workDate);
    DocLine(QStringLiteral("DOCUMENTO       DATA               VALOR"));
    // Each ticket is paid, and counted in the drawer, in its cents: the total is theirs.
    Money paid;
    for (const Ticket& t : ticked) {
        // 9 + 15 + 16 = 40 columns.
        DocLine(PadLeft(QString::number(t.numero), 9) + PadLeft(t.datapag, 15) + PadLeft(amount(t.total), 16));
        paid += t.total.cents();
    }
    DocLine(QString());
    DocSeparator();
    DocBoldOn();
    DocLine(QStringLiteral("  TOTAL DO PAGAMENTO:") + PadLeft(amount(paid), 12));
    DocBoldOff();
    DocSeparator();
    footer(payment, true);
}

} // namespace AccountPayment
