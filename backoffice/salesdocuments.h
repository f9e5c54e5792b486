#pragma once

#include "app/db.h"
#include "app/dockind.h"
#include "app/money.h"
#include "app/pagedquery.h"
#include "till/documentcustomer.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <stdexcept>

// The back office's work on the sales documents the tills recorded: listing them by dates, cancelling and
// reactivating them, turning a ticket into a cash sale and changing a cash sale's customer. Every change is
// one transaction.
//
// One rule for customer debt, everywhere: the debt follows what is still owed. Cancelling a document that
// a customer still owes (unpaid, on account) takes its `deve` off the customer's debt and reactivating puts
// it back. Cancelling a receipt reopens the invoices it settled and puts their amounts back on the debt;
// reactivating it settles them again, or is refused when an invoice no longer owes that amount. An invoice
// that a live receipt settled cannot be cancelled before that receipt.
//
// Credit notes that paid a sale or a receipt (recorded in ncpagdoc) are freed when it is cancelled and used
// again when it is reactivated, which is refused when one of them was used or cancelled meanwhile.
//
// Credit notes a sale issued at the till (recorded in ncemitida: the excess of its payment with credit notes, the
// discount for the next purchase) are cancelled with it and valid again when it is reactivated; while one of them
// pays another document that stands the sale is not cancelled, and while the sale is cancelled they are not
// reactivated on their own. Undoing a sale never leaves credit it did not keep.
//
// A cash sale made by the account payment from a customer's account tickets (recorded in pagtickets) is that
// payment: cancelling it gives the tickets back to the account as they were, and the debt what the payment took off;
// reactivating it pays them again, or is refused when one of them is no longer owed on the account. Both move the debt
// of the customer whose account the tickets are on, whatever customer the sale names by then.

// A refusal told to the user as it stands; nothing was written.
class DocumentRefused : public std::runtime_error
{
public:
    explicit DocumentRefused(const QString& message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

struct SalesDocument
{
    QDate data;
    int numero = 0;
    DocKind doc = DocKind::Ticket;
    int cliente = 0;
    QString nome;
    Money liquido;
    Money total;
    bool anulado = false;
    bool pago = false;
    int tipo = 0;
    PaymentKind pagamento = PaymentKind::fromSql(0);
    Money deve;
    Money dcomercial;
    int idcx = 0;
    QString contribuinte;
    QString morada;
};

// What one list shows: its document type, captions, sort orders and questions.
struct DocumentListKind
{
    QString className; // "Ttickets"
    DocKind doc = DocKind::Ticket;
    QString caption; // window title
    QString group;   // caption of the grid's group
    // Grid columns: caption and field (data, numero, nome, total, anulado, pago).
    QList<QPair<QString, QString>> columns;
    QStringList sortItems;
    QStringList sortOrders; // ORDER BY clause per item, fixed text
    QString defaultOrder;   // before an item is chosen
    QString cancelQuestion;
    QString reactivateQuestion;
    bool emptyMessage = true; // "Não existem dados para processar" on an empty range
    QString detailButton;     // "&Detalhe", or "&Imprimir" for receipts
};

// The lists, by their class names: Ttickets, Tvd, Tfacturas, Trc, Tncredito.
const QList<DocumentListKind>& DocumentListKinds();
const DocumentListKind* DocumentListKindOf(const QString& className);

// The documents of the range in the chosen sort order (index into sortOrders, -1 the list's own). Tickets on customer
// account stay out of the tickets list whatever the order.
QList<SalesDocument> ListDocuments(const Db& db, const DocumentListKind& kind, const QDate& from, const QDate& to,
                                   int order = -1);
// Their query, for a list that reads it a page at a time; each row read becomes a document by SalesDocumentOf.
ListQuery DocumentListQuery(const DocumentListKind& kind, const QDate& from, const QDate& to, int order = -1);
SalesDocument SalesDocumentOf(const QSqlRecord& row);
std::optional<SalesDocument> ReadDocument(const Db& db, DocKind doc, int numero);

// Cancels the document under the working date `workDate` (the day a ticket's cancel is told by); `restock` puts its
// lines' quantities back into stock, for the stock on a date a movement of the day it is really done where a line's
// day was over by then (StockAdjustment::undoneOnDay). Throws DocumentRefused.
void CancelDocument(const Db& db, DocKind doc, int numero, bool restock, const QDate& workDate);
// Reactivates a cancelled document; `unstock` takes its lines' quantities out of stock again, dated as a cancel's.
void ReactivateDocument(const Db& db, DocKind doc, int numero, bool unstock);

// The cash sale a ticket became (0: none), and why such a ticket is not reactivated.
int TicketSale(const Db& db, int ticket);
QString TicketNotReactivated(int sale);

// The story of a cancelled ticket, as its detail shows it.
QString TicketStory(const Db& db, int ticket);

// A paid ticket becomes a cash sale of the working date: the next cash sale number, the ticket's lines, its payment,
// commercial discount, cash session, split-payment parts and credit notes; the ticket is cancelled and linked to
// the sale in TKConvert. Stock is not touched. Returns the sale's number. Throws DocumentRefused when the ticket is no
// longer convertible, or when its total is no longer `shown`, the one the window that converts it showed.
int ConvertTicket(const Db& db, int ticket, const DocumentCustomer& customer, const QDate& workDate,
                  const QDateTime& now, std::optional<Money> shown = std::nullopt);

// The ticket's lines become lines of cash sale `sale` of `day`, keeping every field they print; they move no stock.
// The conversion's and the account payment's one copy.
void CopyTicketLines(const Db& db, int ticket, int sale, const QDate& day);

// A cash sale's customer becomes the one typed: code 0 with the name, address and tax number.
void ChangeSaleCustomer(const Db& db, int sale, const QString& name, const QString& address, const QString& taxNo);

// The stock the lines of sales documents dated `from` or later moved and have not given back, as SQL rows (codigo,
// q, recorded) whose values go to `params`. A line recorded before lines kept it counts as the till moved it, given
// back by a cancellation of its document, unless that cancellation was a ticket's conversion into a cash sale that
// stands; only the lines that kept what they moved are `recorded`.
QString SalesStockMovedSince(const QDate& from, QVariantList& params);

// The invoices a receipt settled: invoice number and amount, in their order.
QList<QPair<int, Money>> SettledInvoices(const Db& db, int receipt);

// Takes the amounts paid off the customer's debt, which never falls below 0, within the caller's transaction, and
// returns what each amount took off it. Throws DbError, its text ending with `notDone`, when no customer has the code.
QList<Money> TakeOffDebt(const Db& db, int customer, const QList<Money>& amounts, const QString& notDone);
