#pragma once

#include "app/db.h"
#include "app/dockind.h"
#include "app/money.h"

#include <QDate>
#include <QList>
#include <QString>

// Settling a customer's account tickets (unpaid tickets on the customer's account) in the back office.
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
// (debit card "MULTIBANCO", credit card "Visa").
QStringList PaymentCaptions();
PaymentKind PaymentCode(int index);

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
Outcome Pay(const Db& db, int customer, const QString& name, const QList<Ticket>& ticked, PaymentKind payment,
            Option option, const QDate& workDate);

// The receipts (document text file, then the receipt printer).
void PrintCashSale(const Outcome& o, PaymentKind payment, const QDate& workDate);
void PrintControlVoucher(const Outcome& o, const QList<Ticket>& ticked, PaymentKind payment, const QDate& workDate);

} // namespace AccountPayment
