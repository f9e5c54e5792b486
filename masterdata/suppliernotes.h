#pragma once

#include "app/db.h"
#include "app/money.h"
#include "masterdata/fieldrules.h"
#include "masterdata/product.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

struct ListQuery;

// Supplier delivery notes ("GF": editions received) and return notes ("DF": unsold editions sent back).
enum class SupplierNoteKind { Delivery, Return };

// The header of a saved note; numero 0 while it is new. semana: the return week (return notes only).
struct SupplierNoteHeader
{
    int numero = 0;
    QDate data;
    int fornecedor = 0;
    QString nomeforn;
    QDate dataguia;
    QString numforn;
    int empid = 0;
    int semana = 0;
    QString versao; // the stored row's version when it was read: a save refuses a note changed since
};

// The header as typed in an editor.
struct SupplierNoteInput
{
    QString data, cliente, numforn, dataguia, semana;
};

// A supplier as a document's header shows it, with its VAT mode (prices with VAT included or not).
struct DocumentSupplier
{
    QString nome;
    bool ivaincluido = false;
};

// A product found by its barcode for a note line.
struct SupplierProduct
{
    int codigo = 0;
    QString descricao;
    Money precovenda;
    int fornecedor = 0;
};

namespace SupplierNotes {
// The first header field that keeps the note from being saved, in the order the editor checks them. A
// return note also needs the supplier's number and a week that its year has (`weekYear`: the ISO year).
std::optional<CheckFailure> checkHeader(SupplierNoteKind kind, const SupplierNoteInput& in, int weekYear);
// The notes of one supplier (0: every supplier) dated from `from` to `to`, by number: their query, for a list that
// reads it a page at a time, each record read as a header by headerOf; or all of them.
ListQuery listQuery(SupplierNoteKind kind, int supplier, const QDate& from, const QDate& to);
SupplierNoteHeader headerOf(const QSqlRecord& r);
QList<SupplierNoteHeader> list(const Db& db, SupplierNoteKind kind, int supplier, const QDate& from, const QDate& to);
// The saved note's header; nothing when it is not there (deleted meanwhile).
std::optional<SupplierNoteHeader> header(const Db& db, SupplierNoteKind kind, int numero);
// The supplier of this code; nothing when there is none.
std::optional<DocumentSupplier> supplier(const Db& db, int code);
// The product with this barcode, with the message that refuses it: an unknown barcode, or a product of
// another supplier than `supplier`. The message is empty when the product may go on the note.
std::optional<SupplierProduct> productForNote(const Db& db, const QString& barcode, int supplier, QString* refusal);
// Deletes a saved note in one transaction, giving back its stock: the balance rows that exist move back by
// the note's quantities, missing ones stay missing; for the stock on a date, on the day it is really made (the note's
// own day when later), as StockAdjustment::recordUndone dates it.
void remove(const Db& db, SupplierNoteKind kind, int numero);

// The saved note's header; a database error when it is gone.
SupplierNoteHeader storedHeader(const Db& db, SupplierNoteKind kind, int numero);
// Saves the note in one transaction and returns its number: a new note (numero 0) takes the kind's next
// number, a saved one first has its stored stock effect undone and its rows deleted (the header row is locked
// first, so two workstations never undo the same note twice; a note removed meanwhile, or saved on another
// workstation since `stored` was read, is refused with a database error and nothing is written). `products`
// are the new lines' products as the lines name them: their stock rows are locked before the number is taken,
// and one removed meanwhile, or whose code went to another product, refuses the save. `writeLines` writes
// the lines under the number, again when a deadlock made the transaction run again; `stored` takes the number
// and the new version once committed. A saved note saved again changes the stock on the day it is really made (the
// note's own day when later), as StockAdjustment::recordUndone dates it.
int save(const Db& db, SupplierNoteKind kind, SupplierNoteHeader& stored,
         const QList<ProductStore::NamedProduct>& products, const std::function<void(int numero)>& writeLines);
// The stock the notes of the kind dated `from` or later moved in the products' balances, as SQL rows (codigo, q,
// recorded) whose values go to `params`: a delivery adds its quantities, a return takes away what it returned; each
// line moved its product's balance, so each is `recorded`.
QString stockMovedSince(SupplierNoteKind kind, const QDate& from, QVariantList& params);
// Inside the caller's transaction: the product's and the edition's balances moved by `delta`; a missing
// product balance is created with stkmin 0 and stkmax `stkmax`, a missing edition balance with `delta`.
void moveStock(const Db& db, int codigo, int edicao, const Money& delta, const Money& stkmax);
} // namespace SupplierNotes
