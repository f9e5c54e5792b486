/*
 * Builds and prints the back office's reprints of sales documents. PrintDocumentText starts one
 * document per copy and has WriteDocumentText fill it. A receipt is filled from its settled
 * invoices; every other kind is filled from the session's work lines and VAT summary. saleText and
 * invoiceText then set the customer block, the title and the ending on the shared DocumentText.
 */
#include "backoffice/documentprint.h"

#include "app/dbrow.h"
#include "app/devices/document.h"
#include "app/settings.h"
#include "till/documenttext.h"
#include "till/documentworktables.h"

#include <QSqlRecord>

namespace {

// Reads the work lines of this session in idx order. Each line carries the document's commercial
// discount, since cctemp holds none per line.
QList<DocumentTextLine> workLines(const Db& db, int session, Money commercial)
{
    QList<DocumentTextLine> out;
    for (const QSqlRecord& rec : db.rows(QStringLiteral("SELECT descricao, comentario, iva, qtd, punit, total, qtd2, "
                                                        "dpercent, desconto, unidade1, unidade2 FROM cctemp "
                                                        "WHERE sessao = ? ORDER BY idx"),
                                         {session})) {
        const DbRow r(rec);
        DocumentTextLine l;
        l.descricao = r.toString(QStringLiteral("descricao"));
        l.comentario = r.toString(QStringLiteral("comentario"));
        l.iva = r.toInt(QStringLiteral("iva"));
        l.qtd = r.toMoney(QStringLiteral("qtd"));
        l.listPrice = r.toMoney(QStringLiteral("punit"));
        l.total = r.toMoney(QStringLiteral("total"));
        l.qtd2 = r.toMoney(QStringLiteral("qtd2"));
        l.percent = r.toMoney(QStringLiteral("dpercent"));
        l.discount = r.toMoney(QStringLiteral("desconto"));
        l.unit1 = r.toInt(QStringLiteral("unidade1"));
        l.unit2 = r.toInt(QStringLiteral("unidade2"));
        l.commercial = commercial;
        out << l;
    }
    return out;
}

QString customerNumber(int code)
{
    return QStringLiteral("Cliente Nr.: ") + QString::number(code);
}

// Tickets and cash sales: the receipt of a sale. The cash sale just made from a ticket shows the customer typed
// for it and the transport lines; a reprinted one its customer's record.
void saleText(DocumentText& t, const PrintedDocument& d)
{
    // Tickets take only the payment and discount settings; they print no customer block.
    const bool tk = d.doc == DocKind::Ticket;
    // The payment line appears only for payment kinds that are money.
    if (d.pagamento.isMoney())
        t.payment << PaymentText(d.pagamento);
    t.separatorAfterPayment = true;
    t.skipZeroQuantity = tk;
    // A reprinted cash sale counts a line priced above its list price as a negative discount.
    t.signedDiscount = !tk && !d.converted;
    t.commercialDiscount = d.dcomercial;
    if (tk)
        return;
    t.notesCustomer = d.cliente;
    // Codes 0 and 1 have no customer record, so the data typed on the document is printed. A
    // converted cash sale prints it as well, plus its code line and, when TransportGuides is on,
    // the transport block.
    if (d.converted || d.cliente < 2) {
        if (d.converted)
            t.customerCodeLine = customerNumber(d.cliente);
        t.customer = DocumentText::Customer::Typed;
        t.nome = d.nome;
        t.morada = d.morada;
        t.contribuinte = d.contribuinte;
        t.transport = d.converted && settings().TransportGuides;
    } else {
        // A customer with a record is printed from that record, between two separators.
        t.customerCodeLine = customerNumber(d.cliente);
        t.customer = DocumentText::Customer::File;
        t.cliente = d.cliente;
        t.customerSeparators = 2;
    }
}

// Invoices and credit notes: a customer without a record gets the blank form; a credit note prints no title, no
// customer notes and ends with its signature lines.
void invoiceText(DocumentText& t, const PrintedDocument& d)
{
    // Credit notes print the credit note line layout, with no title, no customer notes, no ending
    // and no blank lines.
    const bool nc = d.doc == DocKind::CreditNote;
    t.lines = nc ? DocumentText::Lines::CreditNote : DocumentText::Lines::Invoice;
    t.title = !nc;
    t.notesCustomer = nc ? 0 : d.cliente;
    // Codes 0 and 1 get the blank customer form with no separators.
    if (d.cliente < 2) {
        t.customer = DocumentText::Customer::Form;
        t.customerSeparators = 0;
    } else {
        t.customerCodeLine = customerNumber(d.cliente);
        t.customer = DocumentText::Customer::File;
        t.cliente = d.cliente;
    }
    if (nc) {
        t.ending = DocumentText::Ending::None;
        t.blankLines = 0;
    }
}

// Receipts print no series letter and always use the customer's record; their body comes from
// ReceiptContentOf.
void receiptText(DocumentText& t, const Db& db, const PrintedDocument& d)
{
    t.seriesLetter = false;
    t.customer = DocumentText::Customer::File;
    t.cliente = d.cliente;
    t.receipt = ReceiptContentOf(db, d);
    t.blankLines = 2;
}

} // namespace

// converted is left false; only the caller that has just made a cash sale from a ticket sets it.
PrintedDocument PrintedDocument::of(const SalesDocument& s)
{
    PrintedDocument d;
    d.doc = s.doc;
    d.numero = s.numero;
    d.data = s.data;
    d.cliente = s.cliente;
    d.nome = s.nome;
    d.morada = s.morada;
    d.contribuinte = s.contribuinte;
    d.pagamento = s.pagamento;
    d.dcomercial = s.dcomercial;
    d.total = s.total;
    return d;
}

ReceiptContent ReceiptContentOf(const Db& db, const PrintedDocument& d)
{
    ReceiptContent c;
    c.number = d.numero;
    c.day = d.data;
    c.customer = d.cliente;
    c.total = d.total;
    // Each settled invoice keeps its optional value as SettledInvoices gives it.
    for (const auto& [fa, valor] : SettledInvoices(db, d.numero))
        c.invoices << QPair<int, std::optional<Money>>(fa, valor);
    return c;
}

void WriteDocumentText(const Db& db, int session, const PrintedDocument& d)
{
    DocumentText t;
    t.doc = d.doc;
    t.numero = d.numero;
    t.data = d.data;
    // Receipts skip the work tables, so the session need not be prepared for them.
    if (d.doc == DocKind::Receipt) {
        receiptText(t, db, d);
    } else {
        t.items = workLines(db, session, d.dcomercial);
        for (const DocumentWorkTables::VatRow& r : DocumentWorkTables::VatSummary(db, session))
            t.vat << DocumentTextVat{r.ivacod, r.descricao, r.incidencia, r.ivaval};
        // Invoices and credit notes share invoiceText; every other kind goes to saleText.
        if (d.doc == DocKind::Invoice || d.doc == DocKind::CreditNote)
            invoiceText(t, d);
        else
            saleText(t, d);
    }
    WriteSalesDocumentText(t, db);
}

// Each count comes straight from the settings, which can hold 0 or less; PrintDocumentText prints
// at least one copy.
int DocumentCopies(DocKind doc)
{
    const Settings& s = settings();
    if (doc == DocKind::Ticket)
        return s.CopiesTK;
    if (doc == DocKind::CashSale)
        return s.CopiesVD;
    if (doc == DocKind::Invoice)
        return s.CopiesFA;
    return 1;
}

// A kind is on A4 only when its format setting is exactly 1.
bool DocumentOnA4(DocKind doc)
{
    const Settings& s = settings();
    return (doc == DocKind::Ticket && s.FormatTK == 1) || (doc == DocKind::CashSale && s.FormatVD == 1) ||
           ((doc == DocKind::Invoice || doc == DocKind::Receipt) && s.FormatFA == 1);
}

void PrintDocumentText(const Db& db, int session, const PrintedDocument& d)
{
    // qMax makes a copy count of 0 or less still print once. Each copy is rebuilt from DocBegin to
    // DocPrint without keeping the till's copy.
    for (int i = 0, n = qMax(1, DocumentCopies(d.doc)); i < n; ++i) {
        doc().KeepTicketCopy = false;
        DocBegin();
        WriteDocumentText(db, session, d);
        DocPrint();
    }
}
