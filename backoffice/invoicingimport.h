#pragma once

#include "app/db.h"

#include <functional>

// The start-up import when the invoicing link is on: the invoicing program is the master of the product data.
namespace InvoicingImport {

inline constexpr int Steps = 9;

inline const QString MissingLinkMessage = QStringLiteral(
    "Está seleccionada a ligação à facturação mas não existe o ficheiro Fanvo.udl. Por favor verifique a "
    "situação.\nA aplicação irá continuar mas com a ligação desactivada, o que pode provocar inexactidão dos "
    "preços, produtos e stocks");
inline const QString ConnectionMessage = QStringLiteral(
    "Erro na ligação à facturação. Por favor verifique se a base de dados está online e se o ficheiro Fanvo.udl "
    "está configurado.\nA aplicação irá continuar mas com a ligação desactivada, o que pode provocar inexactidão "
    "dos preços, produtos e stocks");

// How far the import is, in steps of 0 to Steps (fractions within a long table).
using Progress = std::function<void(double step)>;

// Replaces families, sub-families, VAT rates, units, stock balances, suppliers and products by the invoicing
// rows and adds or updates the customers, in one transaction on `local`, reading one consistent picture of
// `fact`; the rows stream through, no table is held whole. On any error nothing is replaced (DbError): also
// when the source lacks a column the import reads, or holds a row the shop cannot take as it is: a number this
// program cannot hold, a text wider than its column here, a code missing or given twice (ValueRefused, naming the
// table, the row's code and the column, and what to do). Kept for rows that already exist: the products' columns the
// invoicing program does not have (sizes and colours, editions, variable price, promotion, best-seller, scale), the
// suppliers' second postcode part and the customers' balances. The placeholder rows of code 0 are there afterwards.
// What the new balances moved in each product's stock is recorded on the day it is done, as every change of the
// balances as they stand that no document records. The read on `fact` ends before the shop's side is committed; a link
// to `local` lost during that commit throws UnknownOutcome, since the server may have kept the import or not.
void Run(const Db& local, const Db& fact, bool pricesIncludeVat, const Progress& progress = {});

class UnknownOutcome : public DbError
{
public:
    explicit UnknownOutcome(const DbError& e) : DbError(e) {}
};

// What the window says of an import that ended with `e`: that nothing changed only when nothing can have.
QString failureMessage(const DbError& e);

} // namespace InvoicingImport
