#pragma once

#include "app/db.h"
#include "app/mastertable.h"
#include "app/money.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// A size the product is sold in, with its own prices (empty: none typed).
struct ProductSize
{
    int tamanho = 0;
    QString descricao = {};
    std::optional<Money> precovenda1 = {}, precovenda2 = {}, precovenda3 = {}, precocompra = {};
    bool operator==(const ProductSize&) const = default;
};

// A characteristic value of the product (valcor: the colour's index for a colour characteristic).
struct ProductCharacteristic
{
    int prop = 0;
    QString valstr;
    int valcor = 0;
    bool operator==(const ProductCharacteristic&) const = default;
};

struct ProductStock
{
    Money stkmin, stkmax, existencia;
};

// One row of produtos as the editor shows it.
struct ProductRecord
{
    int codigo = 0;
    QString descricao;
    int familia = 0;
    int subfamilia = 0;
    int unidade = 1;
    int iva = 0;
    int fornecedor = 0;
    int ivacompra = 0;
    QByteArray foto;
    std::optional<Money> precocompra, precovenda, precovenda2, precovenda3, ultprecocompra, ultprecovenda;
    QDate dataultcompra, datacriacao;
    QString obs;
    bool retalho = true;
    bool composto = false;
    bool top = false;
    QString codbarras;
    bool devolucao = false;
    QDate datadevolucao;
    QString referencia;
    bool balanca = false;
    bool edicoes = false;
    int precovariavel = 0;
    bool promocao = false;
    QDate inicioprom, fimprom;
    std::optional<Money> percentprom;
};

// A product with everything the editor writes in one save.
struct ProductData
{
    ProductRecord rec;
    std::optional<ProductStock> stock; // managed stock exactly when set
    QList<ProductSize> sizes;
    QList<int> colours; // colour codes, in list order
    QList<ProductCharacteristic> characteristics;
};

// How the editor asks for a save: adding or modifying the product it opened.
struct ProductSaveRequest
{
    bool adding = true;
    int originalCode = 0;       // modifying: the code the editor opened, never the typed one
    bool pictureChanged = true; // modifying: false keeps the stored picture
    // modifying: the product as the editor showed it, which a modify needs. Its description tells the row under the
    // code is still that product; only what the user changed from it is written, so what a purchase, a stock
    // adjustment or another editor wrote meanwhile stays.
    std::optional<ProductData> shown = {};
    // modifying: the product as read when the editor opened (`shown` is it through the editor's fields); none: as
    // shown. A field the user changed that no longer holds what was read refuses the save.
    std::optional<ProductData> loaded = {};
};

enum class ProductSaveResult { Saved, DuplicateCode, Missing };

namespace ProductStore {

// Highest product code plus 1; 1 for an empty table.
int nextCode(const Db& db);
std::optional<ProductData> load(const Db& db, int code);
// Writes product, balance, characteristics, sizes and colours in one transaction. A modify writes only what the user
// changed from what the editor showed: a column, whether the stock is kept ("Faz Gestão de Existências") and its
// limits, a list of sizes, colours or characteristics; one that also changed elsewhere since the editor read it
// refuses the save (DbError naming it) and nothing is written. The balance moves by what the user changed on screen
// (typed minus shown), so a sale made meanwhile at a till stays counted; a new balance row holds what was typed, and
// a balance no longer kept leaves with what it held. What it moved is recorded for the stock on a date. A modify
// whose code another product has taken since the editor showed it (removed and its code given to a new one) is
// refused (DbError) and nothing is written.
ProductSaveResult save(const Db& db, const ProductData& data, const ProductSaveRequest& req);
// Why the product may not be removed: the first kind of document that names its code (sales, purchases and
// cancelled purchases, delivery and return notes, stock adjustments, editions, parked sales, a sale on a till's
// screen). A product given that code later would take over what those documents say, and a cancel would move
// its stock. Empty when no document names it.
QString removalRefusal(const Db& db, int code);
// A product as a document's line names it: its code and the description the line shows.
struct NamedProduct
{
    int codigo = 0;
    QString descricao;
};
// What a writer finds of the products it showed, once it holds them.
struct ShownProducts
{
    QList<int> gone; // codes no product has now, in code order
    // "O código 80 já não é Vela: é agora Pão." for the first product whose code another one has now (renamed, or
    // removed and its code given to a new product): writing it would change that one. Empty when none has.
    QString taken;
};
// Holds the products a writer is about to write under the codes it showed them with, until its transaction ends,
// after their stock rows (the writers' lock order): a removal waits for the writer and then sees what it wrote.
// `stored`: codes a saved document named already, which no removal could take from it; their lines keep the
// descriptions they were saved with. Every writer by a shown code asks here, so they all tell it alike.
ShownProducts holdShown(const Db& db, const QList<NamedProduct>& shown, const QSet<int>& stored = {});
// For a document about to name the products: the refusal to save when one of them was removed meanwhile (an editor
// kept its line), or its code went to another product since (a line would then move that one's stock and prices);
// empty when all are there.
QString holdProducts(const Db& db, const QList<NamedProduct>& named, const QSet<int>& stored = {});

// Removes the product and every row that hangs on its code, so a new product with that code inherits nothing;
// unless a document names it (checked in the same transaction, once its stock row is locked as a sale locks
// it and its own row as a till adding a line holds it): then nothing is removed and the refusal comes back.
// With `shown`, the description of the product the user chose: a code that went to another product since
// is refused too. Empty when it was removed.
QString remove(const Db& db, int code, const std::optional<QString>& shown = std::nullopt);
// The refusal of a line, a button or a list row that shows a product under a code that names another one now.
using ::CodeTakenRefusal;

} // namespace ProductStore

// The "(Auto)" barcode: "560", the code padded to 9 digits, and the EAN-13 check digit; empty when the
// code has more than 9 digits.
QString AutoBarcode(qint64 code);
// The EAN-13 check digit of 12 digits.
int Ean13CheckDigit(const QString& twelveDigits);
