#pragma once

#include "app/amounttext.h"
#include "app/db.h"
#include "app/money.h"
#include "till/documentcustomer.h"
#include "till/recording.h"
#include "till/saledata.h"

#include <QDate>
#include <QList>
#include <QString>

#include <array>
#include <functional>
#include <optional>

class TillEngine;

// --- the keypads of the payment dialogs ---

// A touch keypad whose value is a whole count of its smallest step: cents on the money keypad (nine
// characters, so at most 999999.99), a credit note's number (nine digits), a percentage (two digits).
// A digit is refused once the display is full; "<" drops the last digit; "C" clears.
class KeypadCount
{
public:
    KeypadCount(int decimals, int width);

    void start(qint64 count = 0) { m_count = count; }
    bool digit(int d);
    void back() { m_count /= 10; }
    void clear() { m_count = 0; }

    qint64 count() const { return m_count; }
    Money value() const;
    // With "." as decimal point, e.g. "12.34"; right-aligned to the display's width by shown().
    QString text() const;
    QString shown() const;

private:
    int m_decimals;
    int m_width;
    qint64 m_count = 0;
};

// --- cash ---

// The cash dialog's sum: the amount handed over, typed in cents, against the amount due.
class CashTender
{
public:
    void start(Money due);
    KeypadCount& entry() { return m_entry; }
    Money due() const { return m_due; }
    Money tendered() const { return m_entry.value(); }
    Money change() const { return tendered() - m_due; }
    bool covers() const { return change() >= Money(); }

private:
    Money m_due;
    KeypadCount m_entry{2, 9};
};

// --- split payment ---

// The parts of a split payment: five means handed over and a part left owing on an invoice.
class SplitPayment
{
public:
    enum Part { Cash, Cheque, DebitCard, CreditCard, CreditNotes, Invoice, PartCount };

    void start(Money total);
    KeypadCount& entry() { return m_entry; }

    // A part button: the part becomes the typed amount (it replaces, it does not add).
    void take(Part part);
    // The credit notes listed in the partial credit-note dialog.
    void takeCreditNotes(Money used);
    // "Factura >>>": the rest is invoiced.
    void invoiceRest();
    // The most the credit notes may cover: what is missing, with the notes already taken, since the
    // partial dialog lists them afresh.
    Money creditNotesLimit() const { return m_missing + m_parts[CreditNotes]; }

    Money total() const { return m_total; }
    Money part(Part p) const { return m_parts[p]; }
    Money missing() const { return m_missing; }
    Money handedOver() const { return m_handed; }
    Money change() const { return m_change; }
    // The parts cover the total: the dialog may close and its part buttons are done.
    bool covered() const { return m_change >= Money(); }
    // Cash kept in the drawer: the cash part less the change, negative when the change exceeds it.
    Money cashKept() const { return m_parts[Cash] - m_change; }

private:
    void recompute();

    Money m_total;
    std::array<Money, PartCount> m_parts{};
    Money m_missing;
    Money m_handed;
    Money m_change;
    KeypadCount m_entry{2, 9};
};

// --- credit notes as payment ---

// Drops the credit notes the session listed in ncpag for `f`: none of them pays any more.
void ForgetListedCreditNotes(const Db& db, int session, NotesFor f = NotesFor::Sale);
// Drops the session's lines and the credit notes listed for its sale: a sale given up, releasing every claim it held.
void ForgetSessionLines(const Db& db, int session);

// The credit notes a customer hands over, listed for this session in ncpag, against the amount they
// pay (the whole sale, or the part left in a split payment) of the sale on the screen or of an invoice settlement.
class CreditNoteSelection
{
public:
    struct Note
    {
        int numero = 0;
        Money valor;
        QDate data;
    };

    CreditNoteSelection(const Db& db, int session, NotesFor f = NotesFor::Sale);

    // Empties its list: the notes of an earlier attempt never carry over.
    void start(Money amount);
    // The refusal text, or an empty text when the note was listed.
    QString add(int number);
    void remove(int number);

    const QList<Note>& notes() const { return m_notes; }
    Money amount() const { return m_amount; }
    Money sum() const { return m_sum; }
    Money excess() const { return m_sum - m_amount; }
    // The note that takes the sum past the amount is the last one.
    bool canAdd() const { return excess() <= Money(); }

private:
    void reload();

    Db m_db;
    int m_session;
    NotesFor m_for;
    Money m_amount;
    Money m_sum;
    QList<Note> m_notes;
};

// --- the payment buttons of the sales screen ---

// The cash dialogs' answer: what the customer handed over, the change, and whether the receipt prints
// (the paper toggle, on each time the dialog opens).
struct CashPayment
{
    Money tendered;
    Money change;
    bool print = true;
};

// The credit-notes dialog's answer: the notes listed for the session in ncpag pay the sale; what they pay
// beyond it may become a new note.
struct CreditNotesPayment
{
    Money tendered; // the sum of the notes
    Money excess;
    bool issueExcess = false;
};

// A credit note to issue: a value (or a discount percentage) and the VAT rate in percent.
struct CreditNoteAmount
{
    Money amount;
    int vat = 0;
};

// What the payment buttons ask of the sales screen: the modal dialogs they open, each with its request,
// each answering with a value or nothing when the operator gave up. A host that shows no dialogs gives up
// on all of them.
class PaymentHost
{
public:
    virtual ~PaymentHost() = default;

    // Tpagnum, the amount handed over and the change; without `countChange` Tpagnum2, the total confirmed
    // as handed over exactly.
    virtual std::optional<CashPayment> askCash(Money due, bool countChange) { return std::nullopt; }
    // The confirmations of an amount due that take no input.
    enum class Confirmation {
        Cheque,              // Tpagcheque
        DebitCard,           // Tpagdebito
        CreditCard,          // Tpagcredito
        InternalConsumption, // TpagCI, at purchase price
    };
    virtual bool confirmPayment(Confirmation kind, Money due) { return false; }
    // Tpagncr: the whole sale paid with credit notes.
    virtual std::optional<CreditNotesPayment> askCreditNotes(Money due) { return std::nullopt; }
    // Tpagdesdobrado: the split parts (payment code 9), pending with an invoiced part. The dialog asks for
    // a customer of the file before it answers with an invoiced part.
    virtual std::optional<Payment> askSplit(Money due) { return std::nullopt; }
    // TvalorNC: a credit note's value, starting from `proposed`, and its VAT rate.
    virtual std::optional<CreditNoteAmount> askCreditNoteValue(Money proposed) { return std::nullopt; }
    // TpercentagemNC: the discount percentage of a credit note, starting from `proposed`, and its VAT rate.
    virtual std::optional<CreditNoteAmount> askCreditNotePercent(Money proposed) { return std::nullopt; }
    // Tcleanconfirm: a yes/no question.
    virtual bool confirm(const QString& question) { return false; }

    // Tsrxclitouch: the customer of the document.
    virtual std::optional<DocumentCustomer> pickCustomer() { return std::nullopt; }
    // Tdadoscliente: the customer of a cash sale, typed or picked.
    virtual std::optional<DocumentCustomer> askCustomerData() { return std::nullopt; }
    // Tselviat: the plate of the customer's vehicle the goods leave in; empty for "Manual".
    virtual std::optional<QString> askVehicle(int customer) { return std::nullopt; }
};

// The payment buttons: each checks there is something to pay, asks for the customer where the document
// needs one, opens its dialog, records and prints the sale and starts a new one. A sale that could not be
// recorded stays on the screen with its error shown.
class TillPayments
{
public:
    TillPayments(TillEngine& till, PaymentHost& host, const Db& db = Db(QStringLiteral("cn")));

    // Customer display lines (1 upper, 2 lower); by default the display routines of the devices.
    using DisplayWriter = std::function<void(int line, const QString& text)>;
    void setDisplayWriter(DisplayWriter writer) { m_display = std::move(writer); }

    void payCash();              // "Dinheiro" (F1)
    void payByCheque();          // "Cheque" (F2)
    void payByDebitCard();       // "Cartão de Débito" (F3)
    void payByCreditCard();      // "Cartão de Crédito" (F4)
    void payWithCreditNotes();   // "Nota de Crédito": paid with credit notes (F5)
    void paySplit();             // "Desdobramento" (F6)
    void chargeToAccount();      // "Factura": on the customer's account
    void recordInternalUse();    // "Consumo Interno"
    void refundWithCreditNote(); // "Nota de Crédito": a credit note issued
    // The discount credit note for the next purchase, after a settled sale; `paidWithNotes` is the part
    // of that sale paid with credit notes.
    void IssueCreditNoteByPercentage(Money paidWithNotes);
    // "Reimprimir" (F8): the last receipt again.
    void reprintLast();
    // "Imprimir Folha de serviços".
    void printServiceSheet();

private:
    enum class Settled { Cash, Cheque, DebitCard, CreditCard, CreditNotes, Split };
    void settle(Settled how);
    // The dialog of the way of paying; the payment with its code, or nothing when the operator gave up.
    std::optional<Payment> askPayment(Settled how, Money due, bool& issueExcess);
    void onAccount();
    void internalConsumption();
    void issueCreditNote();
    void creditNoteByPercentage(Money paidWithNotes);
    // The discount credit note a settled sale will owe its customer, its percentage asked where it is asked;
    // nothing when it gets none. `paidWithNotes` is the part of the sale paid with credit notes.
    std::optional<OwedNote> voucherOwed(Money paidWithNotes);
    // Issues that note once its sale is recorded, for the customer picked now where the sale names none.
    void issueVoucher(const OwedNote& owed);
    // The operator let the note that follows the sale just recorded go: the sale owes it no more.
    void letOwedGo();
    // The customer or vehicle the operator chose becomes the sale's; false when given up.
    static bool takeCustomer(const std::optional<DocumentCustomer>& customer);
    bool takeVehicle();
    // Records the sale of the till's state; false (error shown) when nothing was recorded, and the sale
    // goes back to the kind it had before the button. `owes`: the credit note the sale owes its customer, recorded
    // with it and named whenever its outcome is told.
    bool record(DocKind kindBefore, const Payment& paid, LinePrices prices = LinePrices::AsKeyed,
                std::optional<OwedNote> owes = std::nullopt);
    // The lines on the screen and the total charged for them.
    ShownSale shownSale() const;
    // The sale on the screen recorded as a credit note.
    bool recordCreditNote(DocKind kindBefore, LinePrices prices);
    bool hasLines() const;
    // The line of a credit note of this value and rate, of the sale whose note is being issued, if any, and of the
    // customer the document names now, shown with the lines already on the screen.
    void addCreditNoteLine(Money value, int vat);
    void display(int line, const QString& text);

    TillEngine& m_till;
    PaymentHost& m_host;
    Db m_db;
    DisplayWriter m_display;
    DocumentKey m_recorded; // the last document recorded
    // The sale whose credit notes are being issued right after it, until their lines carry it.
    std::optional<DocumentKey> m_issuedBy;
    bool m_followsCommit = false; // a note follows the sale just recorded: its failure is not the sale's
};
