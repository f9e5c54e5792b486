#pragma once

#include "app/db.h"
#include "app/money.h"
#include "app/notice.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>

#include <functional>
#include <optional>

// The closing of a cash session: its totals computed from the documents, split payments and cash movements
// filed under it, written into its caixa row, and the closing ticket printed from that row. The till and the
// back office both close sessions through this class, so stored sessions always hold the same formulas.

// Who closes. The till counts every document of the session that is not cancelled; the back office counts
// only the paid ones. The till's ticket opens the drawer, the back office's prints the company instead.
enum class CashDesk { Till, BackOffice };

struct CashClosingTotals
{
    // Document totals. NC is zero or negative: credit notes are stored with negative totals.
    Money VD, TK, FA, NC;
    Money CI; // internal consumption still owed
    // Cash taken out, put in, and the opening float.
    Money SC, EC, SI;
    // Means of payment 1, 2, 3, 4 and 8 of cash sales, tickets and receipts, split parts included.
    Money Cash, Cheques, Debit, Credit, CreditNotes;

    // The stored formulas: subtracting a negative NC adds the credit notes back, as sessions always held it.
    Money saldofinal() const { return VD + TK + FA - NC; }
    Money movimento() const { return VD + TK + FA + CI - NC; }
    Money num() const { return Cash + SI - SC + EC; }
};

// The caixa row as the ticket reads it back.
struct CashSessionRow
{
    int idcx = 0;
    int caixa = 0;
    int status = 0;
    QDate data;
    QDateTime dataopen;
    QDateTime dataclose;
    QString opencx;
    QString closecx;
    Money saldoinicial, saldofinal, saidascx, entradascx;
    Money VD, TK, CC, CI, NC, movimento;
    Money num, chq, deb, crd, ncr;
};

// One product line of the closing ticket's family block.
struct FamilySalesLine
{
    int codigo = 0;
    QString descricao;
    Money qtd;
    Money total;
};

struct FamilySales
{
    QString descricao; // the family's name
    QList<FamilySalesLine> lines;
};

class CashClosing
{
public:
    enum class Result { Closed, AlreadyClosed, NotFound };
    // The till never closes a closed session again; the back office recomputes it and the last closing wins.
    enum class WhenClosed { Refuse, Recompute };

    // The session is (idcx, day): documents of the session dated another day are not counted. A cash sale made
    // from a ticket of the session counts on the ticket's day, where the money was taken.
    CashClosing(const Db& db, int idcx, const QDate& day, CashDesk desk);

    // Every total of the session as the documents stand now, read in one statement. `step` runs eight times
    // before it (the wait window's progress bar).
    CashClosingTotals compute(const std::function<void()>& step = {}) const;

    // Computes the totals and writes them with the closing moment and operator, status 0, all in one
    // transaction that holds the row locked. Throws DbError.
    Result close(const QString& operatorName, const QDateTime& now, WhenClosed whenClosed,
                 const std::function<void()>& step = {}, CashClosingTotals* totals = nullptr) const;

    std::optional<CashSessionRow> row() const;
    // The family's sales of the session, per product, largest total first.
    FamilySales familySales(int family) const;

    // The closing ticket of the stored row, as document lines ("#SETBOLD", "#CUT" ... stand for the marks).
    // `family` 0 prints no family block.
    QStringList ticket(int family, const QString& companyName = QString(),
                       const QString& companyTaxNo = QString()) const;

private:
    Db m_db;
    int m_idcx;
    QDate m_day;
    CashDesk m_desk;
};

// What the user hears once a closing is recorded: "Caixa fechada com sucesso"; and where `printTicket` (reading the row
// back, printing it) then fails, that the ticket was not printed, and why. A failure after the commit never reads as
// the closing's own.
Notice ClosedSessionNotice(const std::function<void()>& printTicket);

// Every session of the date range, open or closed, by day.
QList<CashSessionRow> CashSessionsBetween(const Db& db, const QDate& from, const QDate& to);

// The closing ticket's text, for a row and an optional family block.
QStringList CashClosingTicketLines(const CashSessionRow& row, CashDesk desk, const std::optional<FamilySales>& family,
                                   const QString& companyName = QString(), const QString& companyTaxNo = QString());

// The cash query of a working date: every till and session of that day, nothing written. A cash sale made from a
// ticket counts on the ticket's day, as in the closing.
struct CashQueryTotals
{
    Money VD, TK, FA, RC;
    Money CI; // internal consumption
    Money Cash, Cheques, Debit, Credit;
    Money SI, SC, EC;

    Money movimento() const { return TK + FA + VD; }
    Money totalCash() const { return Cash + SI + EC - SC; }
    Money total() const { return SI - SC + EC + Cash + Cheques + Debit + Credit; }
};

CashQueryTotals ComputeCashQuery(const Db& db, const QDate& day);
QStringList CashQueryLines(const CashQueryTotals& t, const QDate& day, const QDateTime& now);

// The documents whose money the drawers and the back office took from `from` to `to`, as a table named documentos
// (doc, numero, total, idcx, anulado, pago, tipo, pagamento) for the closings, the cash query and the totals by
// payment type; its values go to `params` in the order they appear. They are the days' own documents, but:
// - a cash sale made from a ticket of its cash session on another day counts on the ticket's day: the ticket took
//   the money, and a conversion moves none;
// - an account payment's cash sale is that payment, never a conversion of the tickets it paid: it counts on its own
//   day, whatever session it is filed under;
// - a ticket paid later in the back office counts as it stood on its day, on the customer's account or as an
//   employee's consumption owed: the payment moved no money into that day nor its session;
// - the money of such a payment without a cash sale counts on the day it was taken, as a row of no document kind
//   and no session, as long as its ticket stands (a payment's cash sale is a document of that day by itself; an
//   employee's consumption paid records no means of payment, and counts no money); such a ticket converted later
//   stands as long as its conversion's cash sale does, and that sale counts on no day: it moved no money;
// - an invoice settled by a receipt that stands counts as it was before the receipt (on the customer's account):
//   the receipt, a document of its own day and session, took the money.
QString MoneyDocuments(const QDate& from, const QDate& to, QVariantList& params);

// Amount as the cash printouts write it: two decimals, decimal comma, no grouping.
QString CashAmountText(Money amount);
// A quantity in its shortest form: "2", "1,5".
QString CashQuantityText(Money qtd);
