#pragma once

#include "app/dockind.h"
#include "app/money.h"
#include "app/paymentkind.h"
#include "till/documentcustomer.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

#include <optional>

// How the recording prices the session's lines: as keyed, at purchase price for internal consumption, or
// at the net unit price the customer paid for goods returned on a credit note. The new prices are written
// in the recording's transaction, so a sale that fails keeps the prices it was keyed with.
enum class LinePrices { AsKeyed, AtCost, ReturnedNetUnit };

// How a sale was paid, as the payment dialogs answered and the recording files it.
struct Payment
{
    PaymentKind PaymentCode = PaymentKind::Cash; // documentos.pagamento
    int DocPending = 0;                          // 0 settled, 1 pending
    Money AmountTendered;
    Money ChangeDue;
    Money SplitCash; // net of the change: negative when the change came out of the drawer
    Money SplitCheque;
    Money SplitDebitCard;
    Money SplitCreditCard;
    Money SplitCreditNotes;
    Money SplitInvoice;
};

// The parts of a split payment as docpag keeps them, in this order: each part above 0, and the cash part also
// when negative (a cheque or card paid more than due and the change left the drawer), or the drawer's count
// would be off by it.
QList<std::pair<PaymentKind, Money>> SplitParts(Money cash, Money cheque, Money debitCard, Money creditCard,
                                                Money creditNotes);

// One line of the sale as the till shows it.
struct ShownLine
{
    int id = 0;
    Money qtd;
    Money valor;
};
struct ShownSale
{
    QList<ShownLine> lines;
    Money total;
};
// Line ids as the parameter of "id = ANY(?::int[])".
inline QVariant IdArray(const QList<int>& ids)
{
    QString text(u'{');
    for (qsizetype i = 0; i < ids.size(); ++i)
        text += (i ? QStringLiteral(",") : QString()) + QString::number(ids[i]);
    return QString(text + u'}');
}

// What the credit notes a customer hands over at a till, listed in ncpag, pay: the sale on the screen, or the receipt
// of an invoice settlement made beside it. Each document takes, and drops, only the notes listed for it.
enum class NotesFor { Sale, Settlement };
// ncpag.doc of the notes listed for it: the receipt's kind, or NULL for the sale. Bound beside
// "doc IS NOT DISTINCT FROM ?".
inline QVariant ListedDoc(NotesFor f)
{
    return f == NotesFor::Settlement ? QVariant(DocKind::Receipt.code()) : QVariant(QMetaType::fromType<QString>());
}

// A sales document by its type and number.
struct DocumentKey
{
    DocKind doc = DocKind::Ticket;
    int numero = 0;
};

// What a sale owes its customer beside what it records, a credit note still to issue: the excess of its payment with
// credit notes, or the discount voucher for the next purchase. The recording writes it with the sale (ncdevida), so
// that a sale recorded always has it, whatever becomes of the till afterwards; its credit note, issued later, takes it.
struct OwedNote
{
    enum Kind { Excess = 1, Voucher = 2 };
    Kind kind = Excess;
    Money valor;
    std::optional<int> iva; // the voucher's rate; the excess's is chosen when its note is issued
};

// Everything the recording of one sale needs to know besides the session's lines in consumo: the
// document, its customer and how it was paid. Read from the till's state and the payment by fromTill();
// tests and the benchmark fill it themselves, so several sales can be recorded at once from several
// connections.
struct SaleInput : Payment
{
    DocKind CurrentDocType = DocKind::Ticket; // a ticket, cash sale, invoice or credit note
    int SessionId = 0;
    QDate WorkDate;
    int CurrentOperatorId = 0;
    int DocCustomerCode = 0;
    QString DocCustomerName;
    QString DocCustomerAddress;
    QString DocCustomerTaxNo;
    QString SaleVehicle;
    Money CommercialDiscount;
    int CashSessionId = 0;
    // "Utilizar sessoes": only a session still open (status 1) takes the sale; otherwise the till's session of the
    // working date, open or closed.
    bool UseCashSessions = false;
    LinePrices Prices = LinePrices::AsKeyed;
    // The credit note the sale owes its customer once recorded, if any, and the till (station) that owes it.
    std::optional<OwedNote> Owes;
    int Station = 0;

    static SaleInput fromTill(const Payment& paid);

    bool isCreditNote() const { return CurrentDocType == DocKind::CreditNote; }
    // The credit notes listed in ncpag paid (part of) this sale.
    bool paidWithCreditNotes() const
    {
        return PaymentCode == PaymentKind::CreditNotes ||
               (PaymentCode == PaymentKind::Split && SplitCreditNotes > Money());
    }
    // An invoice from a split payment: the invoiced part is owed by the customer.
    bool isSplitInvoice() const { return PaymentCode == PaymentKind::Split && CurrentDocType == DocKind::Invoice; }
    // What the parts of a split payment paid at once: what the shop keeps, the change given back left out.
    Money paidAtOnce() const { return SplitCash + SplitCheque + SplitDebitCard + SplitCreditCard + SplitCreditNotes; }
    // ... and the part paid at once gets a receipt of its own, which settles that much of the invoice; nothing
    // paid at once, no receipt.
    bool hasReceipt() const { return isSplitInvoice() && paidAtOnce() > Money(); }
    // The credit notes the session listed in ncpag are to pay this much of the sale.
    Money paidWithCreditNotesPart() const
    {
        return PaymentCode == PaymentKind::CreditNotes ? AmountTendered : SplitCreditNotes;
    }

    // What the till shows and charges for this sale, when it comes from the till: the recording refuses a sale
    // whose stored lines, total or listed credit notes are not these (a workstation may have cleared them), or
    // whose debt would go to another customer than the one it shows as DocCustomerName and DocCustomerTaxNo.
    std::optional<ShownSale> Shown;
};

// One line of the session's consumo as the recording reads it.
struct SaleLine
{
    int id = 0;
    int codigo = 0;
    QString descricao;
    int iva = 0;
    Money qtd;
    Money preco;
    Money valor;
    Money desconto;   // percent
    Money dcomercial; // percent
    int unid1 = 0;
    int unid2 = 0;
    Money qtd2;
    QString comentario;
    bool tamcor = false;
    int cor = 0;
    int tamanho = 0;
    bool edicoes = false;
    int edicao = 0;
    int empid = 0;
    // The product has a row in existencias: read with the lines for a credit note's questions, else known once the
    // recording moved the stock.
    bool stocked = false;
    Money precocompra; // the product's purchase price, read where a sale is priced at cost
    Money preco2;
    QString vatName; // descricao of the first iva row whose factor is the line's rate
    // The sale whose credit note the line is (the excess of its payment with credit notes, the discount for the next
    // purchase), as the line carries it: a credit note of such a line is that sale's and goes when it is cancelled.
    std::optional<DocumentKey> follows;
    // The value of a credit note the till issues (following a sale or not), no goods: it goes on a credit note only.
    bool noteValue = false;
    // The customer such a value was keyed for, as the line carries it: its note is that customer's only.
    std::optional<DocumentCustomer> keyedFor;

    // Value without VAT: valor / ((iva + 100) / 100), rounded once.
    Money net() const;
    // preco x qtd - valor, rounded, never below 0.
    Money discount() const;
};

// The VAT summary of one rate, as incidtemp holds it.
struct Incidence
{
    int ivacod = 0;
    QString descricao;
    Money incidencia;
    Money ivaval;
    Money total;
};

// What one recording wrote, for its printout and its caller.
struct RecordedSale
{
    DocKind doc = DocKind::Ticket;
    int number = 0;
    int receiptNumber = 0; // the "RC" of an invoice paid by split payment, else 0
    Money gross;           // sum of the lines' values with VAT, without sign
    Money net;
    Money discounts;
    QList<SaleLine> lines;          // as recorded, in id order
    QList<Incidence> incidences;    // the VAT summary, by rate
    QList<QPair<int, Money>> notes; // the credit notes listed for the session that paid it: number, value
    // The document number the till goes on with: the receipt's when there is one.
    int CurrentDocNumber() const { return receiptNumber > 0 ? receiptNumber : number; }
};
