#pragma once

#include "app/db.h"
#include "app/money.h"

#include <QDate>
#include <QList>
#include <QString>

// Settling a customer's account tickets (TK with payment kind 5, unpaid) in the back office.
namespace AccountPayment {

struct Ticket
{
    int numero = 0;
    Money total;
    QString datapag; // as shown and printed
};

// The customer's pending account tickets by number.
QList<Ticket> Pending(const Db& db, int customer);

// The entries of "Pagamento em" and the payment kinds they book: the card kinds are the ones the till uses
// (3 debit card "MULTIBANCO", 4 credit card).
QStringList PaymentCaptions();
int PaymentCode(int index);

enum class Option { CashSale, ControlVoucher, NoDocument };
QStringList OptionCaptions();

struct Line
{
    QString descricao;
    int iva = 0;
    Money qtd;
    Money total;
    Money desconto;
};

struct Incidence
{
    int rate = 0;
    QString descricao;
    Money base;
    Money vat;
    Money total;
};

struct Customer
{
    QString nome, morada, codpostal, codpostal1, localidade, contribuinte;
};

struct Outcome
{
    int cashSale = 0; // the new VD's number, 0 without one
    Money paid;
    QList<Line> lines; // of the cash sale, ticket by ticket
    QList<Incidence> incidences;
    Customer customer;
};

// Marks the ticked tickets paid, converts them into one cash sale when asked and lowers the debt (never below
// 0), all in one transaction: a failure anywhere leaves nothing written. A ticket paid meanwhile by another
// workstation stops the payment (DbError with its message), and so does a list with nothing to pay (no ticket,
// or tickets adding up to 0), before anything is written.
Outcome Pay(const Db& db, int customer, const QString& name, const QList<Ticket>& ticked, int paymentCode,
            Option option, const QDate& workDate);

// The receipts (document text file, then the receipt printer).
void PrintCashSale(const Outcome& o, int paymentCode, const QDate& workDate);
void PrintControlVoucher(const Outcome& o, const QList<Ticket>& ticked, int paymentCode, const QDate& workDate);

} // namespace AccountPayment
