#pragma once

#include "app/mastertable.h"
#include "app/money.h"

#include <QByteArray>
#include <QDate>
#include <QList>

#include <optional>

class DbRow;

// A row of empregados as its editor shows and fills it; `values` is what a save writes. The PIN is its stored
// hash: left out (nothing), a modify keeps the stored one.
struct EmployeeRow
{
    int codigo = 0;
    QString nome;
    std::optional<QString> password;
    QDate datacriacao; // none: NULL
    bool bloqueado = false;
    bool gaveta = false;
    bool mudarpreco = false;
    bool fazerdesconto = false;
    bool gestaocaixa = false;
    bool apagarprod = false;
    QByteArray foto;
    QString obs;

    static EmployeeRow read(const DbRow& r);
    QVariantMap values() const;
    bool operator==(const EmployeeRow&) const = default;
};

// The till operators (table empregados) and their internal-consumption account.
namespace Employees {
const MasterTable& table();
} // namespace Employees

// One unpaid internal-consumption ticket of an employee.
struct ConsumptionLine
{
    int numero = 0;
    QDate datapag;
    Money total;
};

// An employee's unpaid internal consumption: the tickets paid as internal consumption (payment kind 6),
// neither cancelled nor paid, by number.
QList<ConsumptionLine> PendingConsumption(const Db& db, int employee);
// The line as the account's list shows it: number, date and amount in columns of 9, 12 and 18.
QString ConsumptionListText(const ConsumptionLine& line);

// Marks the chosen tickets of the employee paid and settled, in one transaction. A ticket that is no longer
// pending (paid or cancelled meanwhile on another workstation) undoes the whole payment: its refusal is
// returned, empty when everything was paid.
QString PayConsumption(const Db& db, int employee, const QList<ConsumptionLine>& chosen, const QDate& workDate);

// The payment receipt on the receipt printer.
void PrintConsumptionPayment(const QString& employeeName, const QList<ConsumptionLine>& chosen);
