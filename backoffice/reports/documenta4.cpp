/*
 * Builds the A4 print forms of sales documents. ReceiptA4 fills the receipt form from the receipt
 * content; DocumentA4 fills the document form's labels, customer, summary and lines from the
 * session's work tables; PrintDocumentA4 picks one of them by document kind and prints it.
 */
#include "backoffice/reports/documenta4.h"

#include "app/settings.h"
#include "till/documenttext.h"
#include "till/receipt.h"

std::unique_ptr<TrptRC> ReceiptA4(const Db& db, const PrintedDocument& d)
{
    auto rc = std::make_unique<TrptRC>();
    rc->fill(ReceiptContentOf(db, d), db, false);
    return rc;
}

std::unique_ptr<TrptDOC2> DocumentA4(const Db& db, int session, const PrintedDocument& d)
{
    const Settings& s = settings();
    auto r = std::make_unique<TrptDOC2>();
    // Any kind that is not a ticket, cash sale or credit note gets the invoice title.
    const QString title = d.doc == DocKind::Ticket       ? QStringLiteral("TALÃO DE VENDA Nº")
                          : d.doc == DocKind::CashSale   ? QStringLiteral("VENDA A DINHEIRO Nº")
                          : d.doc == DocKind::CreditNote ? QStringLiteral("NOTA DE CRÉDITO Nº")
                                                         : QStringLiteral("FACTURA Nº");
    r->label(QStringLiteral("lbtipodoc")).setText(title);
    r->label(QStringLiteral("numero")).setText(QString::number(d.numero));
    r->label(QStringLiteral("data")).setText(d.data.toString(QStringLiteral("dd/MM/yyyy")));
    r->setTransport(d.doc != DocKind::Ticket && s.TransportGuides);
    // A ticket has neither a customer block nor, per the line above, transport.
    if (d.doc != DocKind::Ticket)
        r->setCustomer(db, d.cliente, d.nome, d.morada, d.contribuinte);
    // An invoice is summarised with a zero commercial discount; the others pass their own
    // dcomercial.
    r->setSummaryFromWorkTables(db, session, d.doc == DocKind::Invoice ? Money() : d.dcomercial);
    r->label(QStringLiteral("obsf")).setText(PaymentText(d.pagamento));
    r->label(QStringLiteral("empresa")).setText(s.CompanyName);
    r->label(QStringLiteral("contrib")).setText(s.CompanyTaxNo);
    r->setLines(db, session);
    // At least one copy is printed even when DocumentCopies gives zero or less.
    r->setCopies(qMax(1, DocumentCopies(d.doc)));
    return r;
}

void PrintDocumentA4(const Db& db, int session, const PrintedDocument& d)
{
    // The filled form is printed and then released when the temporary unique_ptr goes out of
    // scope.
    if (d.doc == DocKind::Receipt)
        ReceiptA4(db, d)->R.print();
    else
        DocumentA4(db, session, d)->R.print();
}
