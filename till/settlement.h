#pragma once

#include "app/db.h"
#include "app/money.h"
#include "till/documentcustomer.h"
#include "till/receipt.h"

#include <QDate>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// --- the invoice selection ("Pagamento de facturas") ---

// A customer's unpaid invoices split between the ones not chosen (FAorigTemp) and the ones chosen
// (FAdestTemp), both the session's own rows. The chosen ones outlive the dialog: the settlement reads them.
class InvoiceSelection
{
public:
    struct Invoice
    {
        int numero = 0;
        Money valor;
        QDate data;
        Money deve;
    };

    InvoiceSelection(const Db& db, int session);

    // Lists the customer's invoices still owing (not cancelled) as not chosen.
    void load(int customer);
    QList<Invoice> unchosen() const;
    QList<Invoice> chosen() const;
    // One invoice, or all of them, from one side to the other.
    void add(int numero);
    void remove(int numero);
    void addAll();
    void removeAll();
    // What paying the chosen invoices asks: the sum of the cents each one owes.
    Money total() const;
    // The dialog closes: the invoices not chosen go.
    void close();
    // The settlement is over or abandoned: the chosen invoices go.
    void discard();

    // The customer's invoices still owing, by number.
    static QList<Invoice> OpenInvoices(const Db& db, int customer);

private:
    QList<Invoice> read(const char* table) const;
    void move(const char* from, const char* to, const QVariant& numero);

    Db m_db;
    int m_session;
};

// "LISTA DE FACTURAS POR LIQUIDAR" of a customer on the receipt printer; false (and nothing printed) when the
// customer owes no invoice.
bool PrintOpenInvoices(const Db& db, int customer);

// --- the settlement ---

// What the settlement of the chosen invoices needs besides them: who pays, how, and where it goes.
struct SettlementInput
{
    int SessionId = 0;
    QDate WorkDate;
    int CurrentOperatorId = 0;
    int CashSessionId = 0;
    bool UseCashSessions = false; // only a session still open takes the receipt
    int DocCustomerCode = 0;
    QString DocCustomerAddress;
    QString DocCustomerTaxNo;
    Money SplitCash; // net of the change
    Money SplitCheque;
    Money SplitDebitCard;
    Money SplitCreditCard;
    Money SplitCreditNotes;

    static SettlementInput fromTill(const Payment& paid);
};

// The settlement cannot go ahead; nothing was written. The message is the operator's.
class SettlementRefused : public DbError
{
public:
    using DbError::DbError;
};

// Records the receipt "RC" of the session's chosen invoices in one transaction: its number, its row, each
// invoice settled whole while still owing, its compensacoes row, the credit notes listed for it (while unpaid
// and not cancelled, and only while they are what its payment's credit-note part names), the payment parts and the
// customer's debt, under the cash session held open until the commit; the session's chosen invoices and the notes
// listed for it go with it, so nothing is left to settle twice; notes listed for the sale on the screen stay that
// sale's. Throws SettlementRefused (an invoice or note no longer open, no invoice chosen, the notes not those paid
// with), CashSessionClosed or DbError; either way nothing is written. What the printout needs comes back with the
// receipt.
ReceiptContent RecordSettlement(const Db& db, const SettlementInput& in);

// The text receipt of a recorded settlement on the receipt printer, one copy, no drawer.
void PrintSettlementReceipt(const ReceiptContent& c, const Db& db);

// The receipt on A4 ("Original" and "Duplicado"), installed by the windows' library.
using SettlementA4Printer = std::function<void(const ReceiptContent& c)>;
void SetSettlementA4Printer(SettlementA4Printer printer);

// What the invoice settlement asks of the sales screen: its dialogs.
class SettlementHost
{
public:
    virtual ~SettlementHost() = default;
    // Tsrxclitouch: who pays; nothing when given up.
    virtual std::optional<DocumentCustomer> pickCustomer() = 0;
    // Tpagfa: the customer's invoices to pay, left in the session's FAdestTemp rows; false when given up.
    virtual bool chooseInvoices(int customer) = 0;
    // Tpagdesdobrado without its invoice button, for `due`: how it was paid; nothing when given up.
    virtual std::optional<Payment> paySplit(Money due) = 0;
};

class TillEngine;

// "Pagamento Facturas": customer, invoices, payment, receipt. The sale on the screen stays as it is.
class TillSettlement
{
public:
    TillSettlement(TillEngine& till, SettlementHost& host, const Db& db = Db(QStringLiteral("cn")));

    using DisplayWriter = std::function<void(int line, const QString& text)>;
    void setDisplayWriter(DisplayWriter writer) { m_display = std::move(writer); }

    void settleInvoices();

private:
    // True once the receipt is recorded.
    bool settle();
    void display(int line, const QString& text);

    TillEngine& m_till;
    SettlementHost& m_host;
    Db m_db;
    DisplayWriter m_display;
};
