#pragma once

#include "app/db.h"
#include "app/money.h"
#include "app/worktables.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QUuid>
#include <QVariant>

#include <optional>

struct ListQuery;

// One line of a purchase (CFExt), as the editor holds it. `key` orders and identifies the line inside the
// editor; it is not stored.
struct PurchaseLine
{
    int key = 0;
    int codigo = 0;
    QString descricao, descforn, referencia, refforn, obs;
    int iva = 0;
    int ivavenda = 0;
    Money preco, qtd, valor, total, dpercent, dvalor, dextenso, desconto, pvp1, pvp2, pvp3;
    std::optional<Money> ddoc; // never set by the line dialog; kept as loaded
};

// One size and colour row of a product's split (CFExtCT).
struct PurchaseSplitRow
{
    int key = 0;
    int produto = 0;
    int tamanho = 0;
    int cor = 0;
    Money qtd, preco, pvp1, pvp2, pvp3;
};

// The VAT of one rate: computed once on the sum of the rate's net values.
struct PurchaseIncidence
{
    int iva = 0;
    Money incid, valor, desconto;
};

struct PurchaseTotals
{
    QList<PurchaseIncidence> incidences; // by rate
    Money net, vat, discount;
    Money total() const { return net + vat; }
};

// What the line dialog computes from a typed price P, quantity Q, rate R, the supplier's discount D1 and
// the line's discount D2 (whole percentages); each step rounds to four decimals.
struct PurchaseLineValues
{
    Money dextenso, valor, desconto, total;
};
PurchaseLineValues ComputePurchaseLine(Money preco, Money qtd, int iva, Money supplierDiscount, Money lineDiscount,
                                       bool vatIncluded);
PurchaseTotals ComputePurchaseTotals(const QList<PurchaseLine>& lines);
// A quantity as the user types it: "2,5", "3".
QString QuantityText(const Money& q);

// The purchase being edited: header, lines and size/colour split, held in memory by one editor so two
// workstations never mix their lines.
class Purchase
{
public:
    int numero = 0; // 0: a new document
    int cliente = 0;
    QString nome;
    QDate data;
    int dpercent = 0; // supplier discount, whole percent
    bool ivaincluido = false;
    QString versao; // the stored document's version when it was loaded: a save refuses one changed since
    // Names the document from its first save on, kept with it: a save again after one whose answer was lost (the
    // link gone with its COMMIT) finds what that one recorded, if it did, instead of recording it twice.
    QString chave = QUuid::createUuid().toString(QUuid::WithoutBraces);

    const QList<PurchaseLine>& lines() const { return m_lines; }
    // Adds the line (given a new key) or replaces the line with the same key; returns the key.
    int putLine(PurchaseLine line);
    void removeLine(int key);
    const PurchaseLine* line(int key) const;
    // The lines in description order, as the printed document lists them.
    QList<PurchaseLine> linesByDescription() const;
    PurchaseTotals totals() const { return ComputePurchaseTotals(m_lines); }

    // The split of a product: its rows, whatever line they were keyed from.
    QList<PurchaseSplitRow> split(int produto) const;
    const QList<PurchaseSplitRow>& allSplit() const { return m_split; }
    int putSplitRow(PurchaseSplitRow row);
    void removeSplitRow(int key);
    // Quantity (sum) and prices (highest of each) of the product's split; nothing when it has no rows.
    struct SplitSummary
    {
        Money qtd, preco, pvp1, pvp2, pvp3;
    };
    std::optional<SplitSummary> splitSummary(int produto) const;
    // A product's split is one set of rows, so a product sold by size and colour has one line: why `produto`
    // may not go on the line `key` (0: a new line), or empty when it may.
    QString splitLineRefusal(int produto, int key) const;
    // Why the document may not be saved as it stands: a product with a split on more than one line, or a line
    // whose quantity is not its split's total (the split was changed and the line not confirmed again). Empty
    // when it may: then the lines' quantities and values are what the split brings in.
    QString splitRefusal() const;

private:
    QList<PurchaseLine> m_lines;
    QList<PurchaseSplitRow> m_split;
    int m_nextKey = 1;
    int m_nextSplitKey = 1;
};

namespace Purchases {

// The saved document, with its lines in keying order and its split; nothing when it is not there.
std::optional<Purchase> load(const Db& db, int numero);
// Writes the document in one transaction and returns its number: a new one takes the next "CF" number (one whose
// earlier save was recorded though its answer was lost is that document, saved again); a saved one (refused when it was
// cancelled, or saved on another workstation since it was loaded) first takes back the stock its stored version added.
// Then the lines add their quantities (products not sold by editions that have a balance row; a product with a split
// adds the split's total once) and record what they added, the split adds to the size and colour balances (rows created
// when missing), and products whose last purchase is not later than the document take its prices and supplier (a
// product whose price the stored version set keeps its previous purchase price). A saved one saved again on a later day
// than its lines' date changes the stock on the day it is really done, for the stock on a date
// (StockAdjustment::recordUndone).
int save(const Db& db, const Purchase& p);
// Moves the document to "CF Anuladas" / "CFExt Anuladas" and takes back the stock its save added, in one
// transaction; `workDate` is the day of cancellation it records; for the stock on a date the stock taken back is
// dated by StockAdjustment::recordUndone. False when it was no longer there.
bool cancel(const Db& db, int numero, const QDate& workDate, int userId);
// The stock the lines of the purchases dated `from` or later added, as SQL rows (codigo, q, recorded) whose values go
// to `params`; `recorded`: the line says what it added (one saved before lines kept it counts as its save would have
// added it).
QString stockMovedSince(const QDate& from, QVariantList& params);

// A row of the purchase list.
struct ListRow
{
    int numero = 0;
    QString nome;
    QDate data;
    Money total;
};
// The purchases of a supplier (0: all) dated within the range, by number: their query, for a list that reads it a
// page at a time, each record read as a row by listRow; or all of them.
ListQuery listQuery(int supplier, const QDate& from, const QDate& to);
ListRow listRow(const QSqlRecord& r);
QList<ListRow> list(const Db& db, int supplier, const QDate& from, const QDate& to);

// A product as the line dialog takes it.
struct LineProduct
{
    int codigo = 0;
    QString descricao, referencia;
    bool tamcor = false;
    int ivacompra = 0, iva = 0;
    std::optional<Money> precocompra, precovenda, precovenda2, precovenda3;
};
// A typed code: up to 9 characters a product code, else (or when no product has it) a barcode.
std::optional<LineProduct> findProduct(const Db& db, const QString& text);

// The sizes and colours a product is sold in, by description: (code, description).
QList<std::pair<int, QString>> productSizes(const Db& db, int produto);
QList<std::pair<int, QString>> productColours(const Db& db, int produto);

} // namespace Purchases

// The statements of the purchase listings: the detail (not cancelled, by date) and the statement by supplier.
namespace PurchaseListings {
using Selection = WorkTables::Selection;
Selection detail(const QDate& from, const QDate& to, int supplierFrom, int supplierTo);
Selection detailLines(int numero);
Selection statement(const QDate& from, const QDate& to, int supplierFrom, int supplierTo);
} // namespace PurchaseListings
