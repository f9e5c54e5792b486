/*
 * Builds and prints the till's sales documents: the document of a recorded sale, the receipt for
 * the part of it paid at once, and a service sheet listing available services. PrintTillReceipt is
 * the entry point for a sale. It either hands the sale to the A4 printer registered through
 * SetTillDocumentA4Printer, or it opens a document, fills it through WriteTillReceipt, prints it
 * and reprints the extra copies. WriteTillReceipt fills one DocumentText and passes it to
 * WriteSalesDocumentText; WriteReceiptRC does the same for the paid part. Settings, the current
 * sale, the operator and the document device are read from shared globals at each call.
 */
#include "till/receipt.h"

#include "app/clock.h"
#include "app/dbrow.h"
#include "app/devices/amountinwords.h"
#include "app/devices/document.h"
#include "app/globals.h"
#include "app/listeddocument.h"
#include "app/settings.h"
#include "app/text.h"
#include "till/rptticketfolhaservico.h"
#include "till/sale.h"

#include <QHash>
#include <QSqlRecord>

namespace {

// A single function-local static, replaced only through SetTillDocumentA4Printer. PrintTillReceipt
// tests it as a boolean and uses the ticket path when it is false.
TillDocumentA4Printer& receiptA4Printer()
{
    static TillDocumentA4Printer p;
    return p;
}

// Amounts on receipts: two decimals, the decimal comma, no grouping.
QString receiptAmount(Money m)
{
    return m.toPlain(2);
}

// The workstation's regional formats (Portugal): short date and long time.
QString shortDate(const QDate& d)
{
    return d.toString(QStringLiteral("dd/MM/yyyy"));
}
QString longTime()
{
    return Clock::now().time().toString(QStringLiteral("HH:mm:ss"));
}

// The payment lines of a sale, by its payment code.
QStringList paymentLines(const SaleInput& in, const RecordedSale& r)
{
    QStringList out;
    // Adds one line per credit note recorded for the sale, in the order r.notes holds them.
    auto notes = [&] {
        for (const auto& [numero, valor] : r.notes)
            out << CreditNotePaymentLine(numero, valor);
    };
    const QString how = PaymentText(in.PaymentCode);
    if (!how.isEmpty())
        out << how;
    // Amount tendered and change appear only when CheckChange is above zero, each amount
    // right-aligned in 10 columns.
    if (in.PaymentCode == PaymentKind::Cash) {
        if (settings().CheckChange > 0)
            out << QStringLiteral("Valor entregue: ") + PadLeft(receiptAmount(in.AmountTendered), 10)
                << QStringLiteral("         Troco: ") + PadLeft(receiptAmount(in.ChangeDue), 10);
    } else if (in.PaymentCode == PaymentKind::CreditNotes) {
        notes();
    } else if (in.PaymentCode == PaymentKind::Split && in.CurrentDocType != DocKind::Invoice) {
        // An invoice paid this way shows its parts on its receipt.
        out << QStringLiteral("Pago por:") << ReceiptOfPaidPart(in, r).paymentLines(receiptAmount);
    }
    return out;
}

} // namespace

// Tickets, and any kind not matched below, take the ticket copy count.
int CopiesOf(DocKind kind)
{
    const Settings& s = settings();
    if (kind == DocKind::CashSale)
        return s.CopiesVD;
    if (kind == DocKind::Invoice)
        return s.CopiesFA;
    if (kind == DocKind::CreditNote)
        return s.CopiesNC;
    return s.CopiesTK;
}

// The receipt names one invoice, the sale's own number, with no amount beside it.
ReceiptContent ReceiptOfPaidPart(const SaleInput& in, const RecordedSale& r)
{
    ReceiptContent c;
    c.number = r.receiptNumber;
    c.day = in.WorkDate;
    c.customer = in.DocCustomerCode;
    c.total = in.paidAtOnce(); // what it settled, as recorded: the change given back is not the shop's
    c.invoices << QPair<int, std::optional<Money>>(r.number, std::nullopt);
    c.cash = in.SplitCash;
    c.cheque = in.SplitCheque;
    c.debitCard = in.SplitDebitCard;
    c.creditCard = in.SplitCreditCard;
    c.creditNotes = in.SplitCreditNotes;
    c.notes = r.notes;
    return c;
}

// IS NOT DISTINCT FROM lets a null ListedDoc(f) match rows whose doc is null, which a plain '='
// would never match.
QList<QPair<int, Money>> ListedCreditNotes(const Db& db, int session, NotesFor f)
{
    QList<QPair<int, Money>> out;
    for (const QSqlRecord& r : db.rows(QStringLiteral("SELECT numero, valor FROM ncpag WHERE sessao = ? AND doc IS NOT "
                                                      "DISTINCT FROM ? ORDER BY numero"),
                                       {session, ListedDoc(f)})) {
        const DbRow row(r);
        out << QPair<int, Money>(row.toInt(QStringLiteral("numero")), row.toMoney(QStringLiteral("valor")));
    }
    return out;
}

// Returns an empty string when the note is still unpaid, not cancelled and worth the listed value;
// otherwise returns the message that refuses it.
QString ListedCreditNoteRefusal(const Db& db, int numero, Money valor)
{
    // The notes are stored with negative totals; the list holds what they pay.
    const ListedRow note = LockListed(db,
                                      {DocKind::CreditNote,
                                       QStringLiteral("pago = 0 AND anulado = 0"),
                                       {},
                                       QStringLiteral("ABS(total)"),
                                       QStringLiteral("pago, anulado")},
                                      numero, valor);
    switch (note.state) {
    case ListedState::AsListed:
        return {};
    case ListedState::Gone:
        return QStringLiteral("A nota de crédito %1 não existe!").arg(numero);
    case ListedState::Closed:
        return note.row->toBool(QStringLiteral("anulado"))
                   ? QStringLiteral("A nota de crédito %1 foi anulada!").arg(numero)
                   : QStringLiteral("A nota de crédito %1 já foi utilizada!").arg(numero);
    case ListedState::Changed:
        break;
    }
    // Reached only by the Changed state: the note exists and is open, but ABS(total) no longer
    // equals the listed value.
    return QStringLiteral("O valor da nota de crédito %1 foi alterado!").arg(numero);
}

// The customer always comes from the customer file by code. blankLines is supplied by the caller:
// WriteTillReceipt passes 1 when the receipt follows the sale's document in the same file.
void WriteReceiptRC(const ReceiptContent& c, const Db& db, int blankLines)
{
    DocumentText t;
    t.doc = DocKind::Receipt;
    t.numero = c.number;
    t.data = c.day;
    t.time = true;
    t.customer = DocumentText::Customer::File;
    t.cliente = c.customer;
    t.receipt = c;
    t.receiptPayments = true;
    t.ending = DocumentText::Ending::Till;
    t.blankLines = blankLines;
    WriteSalesDocumentText(t, db);
}

void SetTillDocumentA4Printer(TillDocumentA4Printer printer)
{
    receiptA4Printer() = std::move(printer);
}

// Only format 1 sends a kind to A4; any other kind, or any other format value, prints as a ticket.
bool PrintsOnA4(DocKind kind)
{
    const Settings& s = settings();
    return (kind == DocKind::Ticket && s.FormatTK == 1) || (kind == DocKind::CashSale && s.FormatVD == 1) ||
           (kind == DocKind::Invoice && s.FormatFA == 1) || (kind == DocKind::CreditNote && s.FormatNC == 1);
}

void WriteTillReceipt(const SaleInput& in, const RecordedSale& r, const Db& db)
{
    const Settings& s = settings();
    const DocKind kind = in.CurrentDocType;
    // Codes above 1 are read from the customer file; 0 or 1 print the name, address and tax number
    // typed for the sale.
    const bool customer = in.DocCustomerCode > 1;
    DocumentText t;
    t.doc = kind;
    t.numero = r.number;
    t.data = in.WorkDate;
    t.drawer = true;
    t.time = true;
    t.notesCustomer = customer ? in.DocCustomerCode : 0;
    // Tickets carry no customer block; only invoices, cash sales and credit notes do.
    if (kind == DocKind::Invoice || kind == DocKind::CashSale || in.isCreditNote()) {
        if (customer) {
            t.customerCodeLine = QStringLiteral("Cliente Nr. ") + QString::number(in.DocCustomerCode);
            t.customer = DocumentText::Customer::File;
            t.cliente = in.DocCustomerCode;
        } else {
            t.customer = DocumentText::Customer::Typed;
            t.nome = in.DocCustomerName;
            t.morada = in.DocCustomerAddress;
            t.contribuinte = in.DocCustomerTaxNo;
        }
    }
    t.transport = (kind == DocKind::Invoice || kind == DocKind::CashSale) && s.TransportGuides;
    t.vehicle = in.SaleVehicle;
    // A document with no lines prints only a bare total, taken from the current sale's
    // NewCreditNoteValue.
    if (r.lines.isEmpty())
        t.bareTotal = sale().NewCreditNoteValue;
    for (const SaleLine& l : r.lines) {
        DocumentTextLine x;
        x.descricao = l.descricao;
        x.comentario = l.comentario;
        x.iva = l.iva;
        x.qtd = l.qtd;
        x.qtd2 = l.qtd2;
        x.total = l.valor;
        x.listPrice = l.preco;
        x.percent = l.desconto;
        x.commercial = l.dcomercial;
        x.unit1 = l.unid1;
        x.unit2 = l.unid2;
        t.items << x;
    }
    for (const Incidence& i : r.incidences)
        t.vat << DocumentTextVat{i.ivacod, i.descricao, i.incidencia, i.ivaval};
    t.commercialDiscount = in.CommercialDiscount;
    t.seller = s.PrintSeller > 0;
    t.operatorName = op().CurrentOperatorName;
    t.payment = paymentLines(in, r);
    t.barcode = s.BarcodeOnTicket;
    t.ending = DocumentText::Ending::Till;
    t.blankLines = 3;
    WriteSalesDocumentText(t, db);

    // The receipt of the part of an invoice paid at once follows in the same file.
    if (in.hasReceipt())
        WriteReceiptRC(ReceiptOfPaidPart(in, r), db, 1);
}

void PrintTillReceipt(const SaleInput& in, const RecordedSale& r, const Db& db)
{
    // A4 needs both the setting for this kind and a registered printer. That path returns at once,
    // so the copy loop below never runs for it.
    if (PrintsOnA4(in.CurrentDocType) && receiptA4Printer()) {
        receiptA4Printer()(in, r);
        return;
    }
    doc().KeepTicketCopy = true;
    DocBegin();
    WriteTillReceipt(in, r, db);
    DocPrint();
    // The first print counts as one copy. For example, CopiesOf returning 3 gives two reprints,
    // each after a 2-second wait; a count of 0 or 1 gives none.
    for (int n = CopiesOf(in.CurrentDocType) - 1; n > 0; --n) {
        WaitMs(2000);
        DocReprintLast(op().RightOpenDrawer);
    }
}

void PrintServiceSheet(const Db& db)
{
    doc().KeepTicketCopy = true;
    DocBegin();
    DocBoldOn();
    DocLine(QStringLiteral("FOLHA DE SERVICOS"));
    DocBoldOff();
    DocLine(QStringLiteral("Data: ") + shortDate(Clock::today()) + u' ' + longTime());
    DocSeparator();
    DocBoldOn();
    DocLine(QStringLiteral("LISTA DE SERVICOS DISPONIVEIS"));
    DocBoldOff();
    DocLine(QString());
    // A line with a price uses a 26-column name plus an 8-column amount; a line without one uses a
    // 34-column name. Both end at the same column before the box.
    for (const QSqlRecord& r : db.rows(ServiceSheetQuery)) {
        const DbRow row(r);
        const QString name = row.toString(QStringLiteral("descricao"));
        if (row.toBool(QStringLiteral("mostrapreco")))
            DocLine(PadRight(name, 26) + PadLeft(receiptAmount(row.toMoney(QStringLiteral("precovenda"))), 8) +
                    QStringLiteral(" [___]"));
        else
            DocLine(PadRight(name, 34) + QStringLiteral(" [___]"));
    }
    DocSeparator();
    DocLine(QStringLiteral("Tavix - Orvane"));
    // Four blank lines feed the last text past the cutter before DocCut.
    for (int i = 0; i < 4; ++i)
        DocLine(QString());
    DocCut();
    DocPrint();
}
