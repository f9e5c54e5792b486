#pragma once

#include "app/db.h"
#include "app/dockind.h"
#include "app/money.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QStringList>

#include <functional>
#include <optional>

// The 40-column text of a sales document, as the till prints it when it records a sale and as the back office
// prints it again: tickets, cash sales, invoices and credit notes (lines, VAT summary, totals) and receipts
// (the invoices paid and the amount in words). One layout; where the till's print, the back office's reprint
// and the document types differ, the description below says so.

// What a receipt "RC" says besides its header: the invoices it pays and what was handed over.
struct ReceiptContent
{
    int number = 0;
    QDate day;
    int customer = 0;
    Money total;
    // Each invoice paid, with the amount settled when the receipt states it.
    QList<QPair<int, std::optional<Money>>> invoices;
    Money cash, cheque, debitCard, creditCard, creditNotes;
    QList<QPair<int, Money>> notes; // credit notes handed over: number, value

    // "Para pagamento dos seguintes documentos:" and one "FA - " line per invoice.
    QStringList invoiceLines(const std::function<QString(Money)>& amount) const;
    // Each part above 0 and each credit note, as "Valores entregues:" lists them.
    QStringList paymentLines(const std::function<QString(Money)>& amount) const;
};

// How a document was paid, as its printouts say it: "Pago em Numerário" for cash … "Pago por Nota(s) de Crédito" for
// credit notes; empty for a split payment, which lists its parts, for a credit note issued and for a shop's own kind.
QString PaymentText(PaymentKind kind);

// "  NC: 7         Valor:      30,00": a credit note handed over as payment.
QString CreditNotePaymentLine(int numero, Money valor);

struct DocumentTextVat;
// The VAT block of a 40-column document, between separators: one line per rate and the totals (as absolute
// values when asked, for a credit note).
void DocVatSummary(const QList<DocumentTextVat>& vat, bool absolute = false);
// "  TOTAL DO DOCUMENTO:" in bold.
void DocDocumentTotal(Money total);

struct DocumentTextLine
{
    QString descricao, comentario;
    int iva = 0; // VAT rate, whole percentage
    Money qtd, qtd2;
    Money total;      // the line's value with VAT, signed as stored
    Money listPrice;  // unit price before discounts
    Money percent;    // the line's own discount percentage
    Money commercial; // the commercial discount percentage that applies to the line
    Money discount;   // the discount amount invoice and credit-note lines keep
    int unit1 = 0, unit2 = 0;
};

struct DocumentTextVat
{
    int ivacod = 0;
    QString descricao;
    Money incidencia, ivaval;
};

struct DocumentText
{
    // How the lines and the totals are laid out: the sale receipt (every document at the till, tickets and cash
    // sales in the back office), the back office's invoice, the back office's credit note (amounts without sign).
    enum class Lines { Sale, Invoice, CreditNote };
    // The customer's lines under the title: the name, address and tax number typed for the document, the
    // customer's record, or the blank form of an invoice without customer.
    enum class Customer { None, Typed, File, Form };
    // After the footer: "Tavix - Orvane" (the till), the company's name and tax number before it (the back
    // office), or nothing more (the back office's credit note).
    enum class Ending { Till, Company, None };

    DocKind doc = DocKind::Ticket; // a sales document
    int numero = 0;
    QDate data;
    bool drawer = false;      // opens the cash drawer first
    bool title = true;        // the document title in bold
    bool seriesLetter = true; // the series letter before the number
    bool time = false;        // "Hora : " under the title line
    int notesCustomer = 0;    // whose notes print at the start or at the end ("Mostrar observacoes")

    QString customerCodeLine; // "Cliente Nr. 20" before the customer's lines; empty: none
    Customer customer = Customer::None;
    int cliente = 0;                    // Customer::File
    QString nome, morada, contribuinte; // Customer::Typed
    int customerSeparators = 1;
    bool transport = false; // the three transport lines
    QString vehicle;

    Lines lines = Lines::Sale;
    QList<DocumentTextLine> items;
    QList<DocumentTextVat> vat;
    std::optional<Money> bareTotal; // a credit note issued for a value, without lines
    bool skipZeroQuantity = true;   // a line of quantity 0 prints nothing (its total still counts)
    bool signedDiscount = false;    // a line sold above its price lowers the discounts
    Money commercialDiscount;       // the document's commercial discount percentage

    bool seller = false; // "Vendido por:" / "Emitido por:" with the operator
    QString operatorName;
    QStringList payment; // the payment lines
    bool separatorAfterPayment = false;
    bool barcode = false; // the document number as a barcode
    Ending ending = Ending::Company;
    int blankLines = 4; // before the cut

    std::optional<ReceiptContent> receipt; // "RC"
    bool receiptPayments = false;          // "Valores entregues:" on a receipt
};

// Writes the document into the document text file that DocBegin opened, ending with its cut; nothing is printed.
// Reads unit names and customer records through db.
void WriteSalesDocumentText(const DocumentText& d, const Db& db);
