#pragma once

#include "app/db.h"
#include "app/mastertable.h"
#include "app/money.h"

#include <QDate>

#include <optional>

class DbRow;

// A row of clientes as its editor shows and fills it; `values` is what a save writes, with the joined postal
// code the invoicing copy keeps. The debt is shown, never written (Customers::table).
struct CustomerRow
{
    int codigo = 0;
    QString nome;
    QString morada;
    QString codpostal;
    QString codpostal1;
    QString localidade;
    QString contribuinte;
    QString telefone;
    QString fax;
    QString telemovel;
    QString email;
    QString web;
    QDate datacriacao; // none: NULL
    QString obs;
    Money valormov;
    Money valordivida;

    static CustomerRow read(const DbRow& r);
    QVariantMap values() const;
    bool operator==(const CustomerRow&) const = default;
};

// The customer file: how a customer is saved and removed, and the code a new one is offered.
namespace Customers {

// Codes 0 (no customer) and 1 (occasional customer typed by hand) are kept for documents: never offered,
// never accepted.
inline constexpr int FirstCode = 2;

// The written columns leave out valormov and valordivida: a till or an account payment may have changed the
// debt while the editor was open, so a modify never writes it back and a new customer starts at the
// columns' default 0.
const MasterTable& table();

// The customer list's statement in an order ("nome", "codigo", "valordivida desc"): every customer but the
// reserved codes, with the debt as the list shows it.
QString listQuery(const QString& order);

// max(highest code + 1, 2).
int NextCode(const Db& db);

// The invoicing postcode is one text, the two parts joined: "NNNN-NNN".
void AddInvoicingPostcode(QVariantMap& values);

// The customer a window showed beside the code it writes to: the name and the tax number shown.
struct Shown
{
    QString nome;
    QString contribuinte;
};

// Moves customer `code`'s debt by `amount` (negative lowers it) in the caller's transaction, the move locking the row:
// take it after the stock rows and before the document number, as a till's sale does. A debt that no row took would
// be owed by nobody: throws DbError, its text ending with `notDone`, when no customer has the code any more (removed,
// or its code changed) and, with `shown`, when the code names another customer now, one with neither the name nor
// the tax number shown (a name typed over a customer found by its tax number is still that customer).
void MoveDebt(const Db& db, int code, Money amount, const QString& notDone,
              const std::optional<Shown>& shown = std::nullopt);

// The refusal of a debt moved onto customer `code`, shown as `nome` (empty: none shown), when no row has that code.
QString GoneRefusal(int code, const QString& nome = QString());

} // namespace Customers
