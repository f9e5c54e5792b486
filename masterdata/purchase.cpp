/*
 * Computes purchase lines and their totals by VAT rate, keeps a purchase in memory as keyed lines
 * plus per-product size and colour split rows, and writes it to CF, CFExt and CFExtCT. A save or
 * cancel runs in one transaction. It first locks the stored version and the stock rows, then
 * undoes what the stored version added to the balances, and only then writes the new version. The
 * line column qtdstock records what each line really added, so a later undo takes back exactly
 * that amount. Listing statements and the line editor's product look-ups are also here.
 */
#include "masterdata/purchase.h"

#include "app/dbrow.h"
#include "app/dockind.h"
#include "app/globals.h"
#include "app/lockorder.h"
#include "app/pagedquery.h"
#include "app/report/reportformat.h"
#include "masterdata/documentversion.h"
#include "masterdata/product.h"
#include "masterdata/sqlvalues.h"
#include "masterdata/stockadjustment.h"

#include <QSet>
#include <QSqlRecord>

#include <algorithm>

PurchaseLineValues ComputePurchaseLine(Money preco, Money qtd, int iva, Money supplierDiscount, Money lineDiscount,
                                       bool vatIncluded)
{
    const Money hundred = Money::fromUnits(100);
    PurchaseLineValues v;
    // With VAT included, the price is made net in one ratio computed in 128-bit integers, so
    // nothing is rounded before the final division. For example, quantity 2 at 12,30 with 23% VAT
    // gives 2 × 12,30 × 100 / 123 = 20,00.
    if (vatIncluded)
        v.dextenso = Money::fromRatio(__int128(qtd.raw()) * preco.raw() * 100,
                                      __int128(Money::Scale) * Money::Scale * (100 + iva));
    else
        v.dextenso = Money::mul(qtd, preco);
    // The supplier's discount applies first and the line's discount then applies to the result.
    // For example, 100,00 with 10% and then 5% gives 90,00 and then 85,50, so desconto is 14,50.
    const Money n1 = Money::mulDiv(v.dextenso, hundred - supplierDiscount, hundred);
    v.valor = Money::mulDiv(n1, hundred - lineDiscount, hundred);
    v.desconto = v.dextenso - v.valor;
    // The line total adds VAT to the discounted net value: 85,50 at 23% gives 105,17 before any
    // rounding by mulDiv.
    v.total = Money::mulDiv(v.valor, Money::fromUnits(100 + iva), hundred);
    return v;
}

QString QuantityText(const Money& q)
{
    return ReportFormat::plain(QVariant::fromValue(q));
}

// Lines are grouped by VAT rate, one incidence per rate, summing net value and discount. The
// incidences are then sorted by ascending rate.
PurchaseTotals ComputePurchaseTotals(const QList<PurchaseLine>& lines)
{
    PurchaseTotals t;
    for (const PurchaseLine& l : lines) {
        auto it = std::find_if(t.incidences.begin(), t.incidences.end(),
                               [&](const PurchaseIncidence& i) { return i.iva == l.iva; });
        if (it == t.incidences.end()) {
            t.incidences.append(PurchaseIncidence{l.iva, {}, {}, {}});
            it = t.incidences.end() - 1;
        }
        it->incid += l.valor;
        it->desconto += l.desconto;
    }
    std::sort(t.incidences.begin(), t.incidences.end(),
              [](const PurchaseIncidence& a, const PurchaseIncidence& b) { return a.iva < b.iva; });
    for (PurchaseIncidence& i : t.incidences) {
        // The VAT of the rate's summed net value, not a sum of each line's VAT.
        i.valor = Money::mulDiv(i.incid, Money::fromUnits(100 + i.iva), Money::fromUnits(100)) - i.incid;
        // The document's totals are sums over the incidences, so the VAT total is the sum of each
        // rate's VAT.
        t.net += i.incid;
        t.vat += i.valor;
        t.discount += i.desconto;
    }
    return t;
}

// A line whose non-zero key is already present replaces that line in place and keeps its position.
// Any other line is appended under the next free key, even if it came with a non-zero key.
int Purchase::putLine(PurchaseLine line)
{
    for (PurchaseLine& l : m_lines) {
        if (line.key != 0 && l.key == line.key) {
            l = line;
            return line.key;
        }
    }
    line.key = m_nextKey++;
    m_lines.append(line);
    return line.key;
}

// An unknown key removes nothing.
void Purchase::removeLine(int key)
{
    m_lines.removeIf([key](const PurchaseLine& l) { return l.key == key; });
}

const PurchaseLine* Purchase::line(int key) const
{
    // The returned pointer points into the list and is valid only until lines are added or
    // removed.
    for (const PurchaseLine& l : m_lines)
        if (l.key == key)
            return &l;
    return nullptr;
}

QList<PurchaseLine> Purchase::linesByDescription() const
{
    QList<PurchaseLine> sorted = m_lines;
    // Sorting is by plain QString comparison, so case matters. The stable sort keeps lines with
    // equal descriptions in entry order.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const PurchaseLine& a, const PurchaseLine& b) { return a.descricao < b.descricao; });
    return sorted;
}

QList<PurchaseSplitRow> Purchase::split(int produto) const
{
    QList<PurchaseSplitRow> rows;
    // Split rows come back in the order they were entered.
    for (const PurchaseSplitRow& r : m_split)
        if (r.produto == produto)
            rows.append(r);
    return rows;
}

int Purchase::putSplitRow(PurchaseSplitRow row)
{
    // This uses the same keying as putLine, with its own counter.
    for (PurchaseSplitRow& r : m_split) {
        if (row.key != 0 && r.key == row.key) {
            r = row;
            return row.key;
        }
    }
    row.key = m_nextSplitKey++;
    m_split.append(row);
    return row.key;
}

void Purchase::removeSplitRow(int key)
{
    m_split.removeIf([key](const PurchaseSplitRow& r) { return r.key == key; });
}

std::optional<Purchase::SplitSummary> Purchase::splitSummary(int produto) const
{
    const QList<PurchaseSplitRow> rows = split(produto);
    if (rows.isEmpty())
        return std::nullopt;
    // The summary starts from the first row's prices, so each price becomes the highest across the
    // product's rows and the quantity their sum. For example, rows of 2 at 5,00 and 3 at 6,00 give
    // quantity 5 at 6,00.
    SplitSummary s{{}, rows.first().preco, rows.first().pvp1, rows.first().pvp2, rows.first().pvp3};
    for (const PurchaseSplitRow& r : rows) {
        s.qtd += r.qtd;
        s.preco = std::max(s.preco, r.preco);
        s.pvp1 = std::max(s.pvp1, r.pvp1);
        s.pvp2 = std::max(s.pvp2, r.pvp2);
        s.pvp3 = std::max(s.pvp3, r.pvp3);
    }
    return s;
}

QString Purchase::splitLineRefusal(int produto, int key) const
{
    // `key` is the line being edited, so that line does not count against itself.
    for (const PurchaseLine& l : m_lines)
        if (l.codigo == produto && l.key != key)
            return QStringLiteral("O produto %1 já está noutra linha deste documento: as cores e tamanhos de um "
                                  "produto ficam numa só linha. Modifique essa linha.")
                .arg(produto);
    return {};
}

QString Purchase::splitRefusal() const
{
    QSet<int> seen;
    for (const PurchaseLine& l : m_lines) {
        // Only a product that has split rows is refused for appearing on two lines. Repeated lines
        // without a split are accepted.
        if (seen.contains(l.codigo) && splitSummary(l.codigo))
            return QStringLiteral("O produto %1 está em mais de uma linha deste documento: as cores e tamanhos de um "
                                  "produto ficam numa só linha. Remova as outras linhas dele. Não foi gravada.")
                .arg(l.codigo);
        seen.insert(l.codigo);
    }
    // Each line with a split must have a quantity equal to the split's sum. For example, a line of
    // 5 with rows of 2 and 2 is refused, and the message shows 5 and 4.
    for (const PurchaseLine& l : m_lines)
        if (const std::optional<SplitSummary> s = splitSummary(l.codigo); s && l.qtd != s->qtd)
            return QStringLiteral("A quantidade da linha do produto %1 (%2) não é a soma das suas cores e tamanhos "
                                  "(%3): modifique a linha. Não foi gravada.")
                .arg(l.codigo)
                .arg(QuantityText(l.qtd), QuantityText(s->qtd));
    return {};
}

namespace {

Money money(const QSqlRecord& r, const char* field)
{
    return Money::fromSql(r.value(QLatin1String(field)));
}

// Takes back what the stored document added: each line the quantity it recorded as added to its product's
// balance, its split from the size and colour balances that exist. A line saved before that was recorded
// (qtdstock NULL) counts as the save would have moved it: a product not sold by editions. Quantities are
// summed first, so a product on two lines loses both.
const QString AddedByLine = QStringLiteral("COALESCE(l.qtdstock, CASE WHEN p.codigo IS NOT NULL AND "
                                           "COALESCE(p.edicoes, 0) = 0 THEN l.qtd ELSE 0 END)");

// What the stored document's lines added to their products' balances, dated as the document, for an undo's record
// (`sign` -1: taken back); then what its new lines add (+1).
void recordUndone(const Db& db, int numero, int sign)
{
    // `%1 * ?` multiplies each line's added quantity by the sign, so the same query records both
    // the removal (-1) and the re-addition (+1).
    StockAdjustment::recordUndone(db,
                                  QStringLiteral("SELECT c.data, l.codigo, %1 * ? AS q FROM CFExt l JOIN CF c ON "
                                                 "c.numero = l.numero LEFT JOIN produtos p ON p.codigo = l.codigo "
                                                 "WHERE l.numero = ?")
                                      .arg(AddedByLine),
                                  {sign, numero});
}

void takeBackStock(const Db& db, int numero)
{
    // Each product's quantities are summed before one subtraction from its balance row. Products
    // without a balance row are skipped.
    db.exec(QStringLiteral("UPDATE existencias e SET existencia = COALESCE(e.existencia, 0) - l.qtd "
                           "FROM (SELECT l.codigo, SUM(%1) AS qtd "
                           "FROM CFExt l LEFT JOIN produtos p ON p.codigo = l.codigo WHERE l.numero = ? "
                           "GROUP BY l.codigo) l WHERE e.codigo = l.codigo")
                .arg(AddedByLine),
            {numero});
    // Only size and colour balances that exist are reduced. No row is created, and rows that reach
    // zero stay.
    db.exec(QStringLiteral("UPDATE ExistenciasCT e SET existencia = COALESCE(e.existencia, 0) - s.qtd "
                           "FROM (SELECT produto, cor, tamanho, SUM(qtd) AS qtd FROM CFExtCT WHERE numero = ? "
                           "GROUP BY produto, cor, tamanho) s "
                           "WHERE e.codigo = s.produto AND e.cor = s.cor AND e.tamanho = s.tamanho"),
            {numero});
}

// The products whose purchase price is still the one the stored document gave them (its date, supplier and
// last price for the product): re-saving it must not push that price into ultprecocompra.
QSet<int> pricedByStored(const Db& db, int numero)
{
    QSet<int> out;
    // The price is the one on the document's last line for the product, meaning its highest autof.
    for (const QSqlRecord& r : db.rows(
             QStringLiteral("SELECT DISTINCT p.codigo FROM CF c JOIN CFExt l ON l.numero = c.numero "
                            "JOIN produtos p ON p.codigo = l.codigo WHERE c.numero = ? AND p.dataultcompra = c.data "
                            "AND p.fornecedor = c.cliente AND p.precocompra = (SELECT x.preco FROM CFExt x "
                            "WHERE x.numero = c.numero AND x.codigo = l.codigo ORDER BY x.autof DESC LIMIT 1)"),
             {numero}))
        out.insert(DbRow(r).toInt(QStringLiteral("codigo")));
    return out;
}

// Adds the line's quantity to its product's balance (managed stock only, and not for products sold by
// editions: their stock is per edition); returns what it added.
Money addStock(const Db& db, int codigo, const Money& qtd)
{
    // The statement updates a row only when the product has a balance row and is not sold by
    // editions. When no row changes, the function returns zero, and that zero is stored as the
    // line's qtdstock.
    const int n = db.exec(QStringLiteral("UPDATE existencias SET existencia = COALESCE(existencia, 0) + ? "
                                         "WHERE codigo = ? AND EXISTS "
                                         "(SELECT 1 FROM produtos WHERE codigo = ? AND COALESCE(edicoes, 0) = 0)"),
                          {qtd.toVariant(), codigo, codigo});
    return n > 0 ? qtd : Money();
}

// The products of the stored version `numero` (0: none) and of the new one.
QList<int> productsOf(const Db& db, const Purchase& p, int numero)
{
    // Codes can repeat, because the new lines and the stored lines are simply appended together.
    QList<int> products;
    for (const PurchaseLine& l : p.lines())
        products << l.codigo;
    if (numero != 0)
        for (const QSqlRecord& r : db.rows(QStringLiteral("SELECT codigo FROM CFExt WHERE numero = ?"), {numero}))
            products << DbRow(r).toInt(QStringLiteral("codigo"));
    return products;
}

} // namespace

namespace Purchases {

std::optional<Purchase> load(const Db& db, int numero)
{
    // xmin is the PostgreSQL transaction id of the row version, and its text serves as the version
    // a later save must still find.
    const QList<QSqlRecord> head =
        db.rows(QStringLiteral("SELECT *, xmin::text AS versao FROM CF WHERE numero = ?"), {numero});
    if (head.isEmpty())
        return std::nullopt;
    const QSqlRecord& h = head.first();
    Purchase p;
    p.numero = numero;
    p.cliente = h.value(QStringLiteral("cliente")).toInt();
    p.nome = h.value(QStringLiteral("nome")).toString();
    p.data = h.value(QStringLiteral("data")).toDate();
    // The header's discount percentage is kept as whole units only, and any fraction is dropped.
    p.dpercent = int(money(h, "dpercent").units());
    p.ivaincluido = h.value(QStringLiteral("ivaincluido")).toInt() != 0;
    p.versao = h.value(QStringLiteral("versao")).toString();
    p.chave = h.value(QStringLiteral("chave")).toString();
    // Lines are added through putLine in autof order, so their keys follow the stored order.
    for (const QSqlRecord& r :
         db.rows(QStringLiteral("SELECT * FROM CFExt WHERE numero = ? ORDER BY autof"), {numero})) {
        PurchaseLine l;
        l.codigo = r.value(QStringLiteral("codigo")).toInt();
        l.descricao = r.value(QStringLiteral("descricao")).toString();
        l.descforn = r.value(QStringLiteral("descforn")).toString();
        l.referencia = r.value(QStringLiteral("referencia")).toString();
        l.refforn = r.value(QStringLiteral("refforn")).toString();
        l.obs = r.value(QStringLiteral("obs")).toString();
        l.iva = r.value(QStringLiteral("iva")).toInt();
        l.preco = money(r, "preco");
        l.qtd = money(r, "qtd");
        l.valor = money(r, "valor");
        l.total = money(r, "total");
        l.dpercent = money(r, "dpercent");
        l.dvalor = money(r, "dvalor");
        l.dextenso = money(r, "dextenso");
        l.desconto = money(r, "desconto");
        l.pvp1 = money(r, "pvp1");
        l.pvp2 = money(r, "pvp2");
        l.pvp3 = money(r, "pvp3");
        l.ddoc = optMoney(r.value(QStringLiteral("ddoc")));
        p.putLine(l);
    }
    for (const QSqlRecord& r : db.rows(QStringLiteral("SELECT * FROM CFExtCT WHERE numero = ?"), {numero})) {
        PurchaseSplitRow s;
        s.produto = r.value(QStringLiteral("produto")).toInt();
        s.tamanho = r.value(QStringLiteral("tamanho")).toInt();
        s.cor = r.value(QStringLiteral("cor")).toInt();
        s.qtd = money(r, "qtd");
        s.preco = money(r, "preco");
        s.pvp1 = money(r, "pvp1");
        s.pvp2 = money(r, "pvp2");
        s.pvp3 = money(r, "pvp3");
        p.putSplitRow(s);
    }
    return p;
}

// The steps must run in this order: resolve the number, lock and compare the version, lock stock,
// hold the products, undo the stored version, then write. Each undo step reads CFExt, so it must
// run before the delete. Returns the document's number.
static int saveOnce(const Db& db, const Purchase& p)
{
    int numero = p.numero;
    // A new document whose earlier save was recorded, its answer lost: this save is that document's save again. (One
    // still being recorded holds its key: this one's header waits for it, and is refused once it is in.)
    const bool recordedUnseen = numero == 0 && !p.chave.isEmpty();
    // A key already in CF gives the number its earlier save received, and this save replaces that
    // document.
    if (recordedUnseen)
        numero = db.scalar(QStringLiteral("SELECT numero FROM CF WHERE chave = ?"), {p.chave}).toInt();
    QSet<int> ownPrice;
    // The stored version is locked, so a cancel or a save on another workstation waits for this save or goes
    // first; a save that went first leaves a version this editor did not open.
    if (numero != 0) {
        const QVariant stored = lockDocumentVersion(db, QStringLiteral("CF"), QStringLiteral("numero"), numero);
        if (!stored.isValid())
            throw DbError(
                QStringLiteral("A compra nº %1 já não existe (foi anulada entretanto); não foi gravada.").arg(numero));
        // A document found only by its key was never opened in this editor, so its version is not
        // compared.
        if (!recordedUnseen && stored.toString() != p.versao)
            throw DbError(QStringLiteral("A compra nº %1 foi alterada noutro posto depois de ter sido aberta: abra-a "
                                         "de novo. Não foi gravada.")
                              .arg(numero));
    }
    const bool again = numero != 0;
    // The stock rows in product order, then the number last, as a till's sale locks them.
    lockStock(db, productsOf(db, p, numero));
    // The products the lines name, held after them: one removed while the editor kept its line, or whose code went
    // to another product since, is refused.
    QList<ProductStore::NamedProduct> named;
    for (const PurchaseLine& l : p.lines())
        named << ProductStore::NamedProduct{l.codigo, l.descricao};
    // These are the codes the stored version already names, so holdProducts accepts their lines as
    // already saved.
    QSet<int> stored;
    if (again)
        for (const QSqlRecord& r : db.rows(QStringLiteral("SELECT codigo FROM CFExt WHERE numero = ?"), {numero}))
            stored << DbRow(r).toInt(QStringLiteral("codigo"));
    if (const QString gone = ProductStore::holdProducts(db, named, stored); !gone.isEmpty())
        throw DbError(gone);
    if (!again) {
        // A new document takes its number only after the stock rows are locked.
        numero = nextDocumentNumber(db, DocKind::Purchase);
    } else {
        recordUndone(db, numero, -1);
        takeBackStock(db, numero);
        // This must run before the delete, because it joins the stored CF and CFExt rows.
        ownPrice = pricedByStored(db, numero);
        db.exec(QStringLiteral("DELETE FROM CF WHERE numero = ?"), {numero});
        db.exec(QStringLiteral("DELETE FROM CFExt WHERE numero = ?"), {numero});
        db.exec(QStringLiteral("DELETE FROM CFExtCT WHERE numero = ?"), {numero});
    }
    const PurchaseTotals totals = p.totals();
    // chave is written as a typed NULL when empty, so an empty key is never stored as a value.
    db.exec(QStringLiteral("INSERT INTO CF (Numero, Cliente, Nome, Data, Liquido, Total, Anulado, dpercent, "
                           "descontos, ivaincluido, chave) VALUES (?, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?)"),
            {numero, p.cliente, p.nome, p.data, totals.net.toVariant(), totals.total().toVariant(),
             Money::fromUnits(p.dpercent).toVariant(), totals.discount.toVariant(), p.ivaincluido ? 1 : 0,
             p.chave.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(p.chave)});
    // A product with a split is on one line whose quantity is the split's total (checked before): the line adds
    // it to the product's balance and its rows to the size and colour balances.
    for (const PurchaseLine& l : p.lines()) {
        // What was actually added is stored as qtdstock, so an undo takes back exactly that amount
        // and not the line's quantity.
        const Money moved = addStock(db, l.codigo, l.qtd);
        db.exec(
            QStringLiteral("INSERT INTO CFExt (numero, codigo, descricao, descforn, iva, preco, qtd, valor, total, "
                           "referencia, refforn, ddoc, dpercent, dvalor, dextenso, desconto, obs, pvp1, pvp2, pvp3, "
                           "qtdstock) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {numero,
             l.codigo,
             l.descricao,
             l.descforn,
             l.iva,
             l.preco.toVariant(),
             l.qtd.toVariant(),
             l.valor.toVariant(),
             l.total.toVariant(),
             l.referencia,
             l.refforn,
             moneyVar(l.ddoc),
             l.dpercent.toVariant(),
             l.dvalor.toVariant(),
             l.dextenso.toVariant(),
             l.desconto.toVariant(),
             l.obs,
             l.pvp1.toVariant(),
             l.pvp2.toVariant(),
             l.pvp3.toVariant(),
             moved.toVariant()});
        // An older document must not overwrite the prices of a later purchase.
        const bool keepPrevious = ownPrice.remove(l.codigo);
        // Prices change only when this document is no older than the product's last purchase, and
        // an equal date counts. keepPrevious is true only for the product's first line when the
        // stored version gave the current price. Later lines of the same product shift precocompra
        // into ultprecocompra.
        db.exec(QStringLiteral("UPDATE produtos SET dataultcompra = ?, "
                               "ultprecocompra = CASE WHEN ? = 1 THEN ultprecocompra ELSE precocompra END, "
                               "precocompra = ?, precovenda = ?, fornecedor = ? "
                               "WHERE codigo = ? AND (dataultcompra IS NULL OR dataultcompra <= ?)"),
                {p.data, keepPrevious ? 1 : 0, l.preco.toVariant(), l.pvp1.toVariant(), p.cliente, l.codigo, p.data});
        for (const PurchaseSplitRow& s : p.split(l.codigo)) {
            db.exec(QStringLiteral("INSERT INTO CFExtCT (numero, produto, qtd, tamanho, cor, preco, pvp1, pvp2, pvp3) "
                                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                    {numero, s.produto, s.qtd.toVariant(), s.tamanho, s.cor, s.preco.toVariant(), s.pvp1.toVariant(),
                     s.pvp2.toVariant(), s.pvp3.toVariant()});
            // The upsert adds the quantity to an existing size and colour balance, or creates one
            // holding exactly that quantity.
            db.exec(QStringLiteral("INSERT INTO ExistenciasCT (codigo, existencia, cor, tamanho) VALUES (?, ?, ?, ?) "
                                   "ON CONFLICT (codigo, cor, tamanho) DO UPDATE "
                                   "SET existencia = COALESCE(ExistenciasCT.existencia, 0) + EXCLUDED.existencia"),
                    {s.produto, s.qtd.toVariant(), s.cor, s.tamanho});
        }
    }
    // Only a replaced document records its new lines as a separate +1 movement, after all of them
    // are written.
    if (again)
        recordUndone(db, numero, +1);
    return numero;
}

int save(const Db& db, const Purchase& p)
{
    // The split is checked before any transaction starts, so a refused document opens no
    // transaction.
    if (const QString refusal = p.splitRefusal(); !refusal.isEmpty())
        throw DbError(refusal);
    int numero = 0;
    db.transact([&] { numero = saveOnce(db, p); });
    return numero;
}

// Returns false when no CF row has the number, and then writes nothing. The header and lines are
// copied to the cancelled-document tables with the work date and user before anything is taken
// back or deleted.
static bool cancelOnce(const Db& db, int numero, const QDate& workDate, int userId)
{
    if (!lockDocumentVersion(db, QStringLiteral("CF"), QStringLiteral("numero"), numero).isValid())
        return false;
    // An empty Purchase makes productsOf return only the stored lines' products.
    lockStock(db, productsOf(db, Purchase(), numero));
    db.exec(QStringLiteral("INSERT INTO \"CF Anuladas\" (Numero, Cliente, Nome, Data, Liquido, Total, dpercent, "
                           "descontos, dataanul, \"user\") "
                           "SELECT Numero, Cliente, Nome, Data, Liquido, Total, dpercent, descontos, ?, ? "
                           "FROM CF WHERE numero = ?"),
            {workDate, userId, numero});
    db.exec(QStringLiteral("INSERT INTO \"CFExt Anuladas\" (numero, codigo, descricao, descforn, iva, preco, pvp1, "
                           "qtd, valor, total, referencia, refforn, ddoc, dpercent, dvalor, dextenso, desconto, obs) "
                           "SELECT numero, codigo, descricao, descforn, iva, preco, pvp1, qtd, valor, total, "
                           "referencia, refforn, ddoc, dpercent, dvalor, dextenso, desconto, obs "
                           "FROM CFExt WHERE numero = ? ORDER BY autof"),
            {numero});
    // This is recorded before the delete, because it reads the lines that the delete removes.
    recordUndone(db, numero, -1);
    takeBackStock(db, numero);
    db.exec(QStringLiteral("DELETE FROM CF WHERE numero = ?"), {numero});
    db.exec(QStringLiteral("DELETE FROM CFExt WHERE numero = ?"), {numero});
    return true;
}

bool cancel(const Db& db, int numero, const QDate& workDate, int userId)
{
    bool done = false;
    db.transact([&] { done = cancelOnce(db, numero, workDate, userId); });
    return done;
}

QString stockMovedSince(const QDate& from, QVariantList& params)
{
    // The date is appended to the caller's parameters, so the statement's single placeholder must
    // follow the caller's own.
    params << from;
    return QStringLiteral("SELECT l.codigo, %1 AS q, l.qtdstock IS NOT NULL AS recorded FROM CFExt l JOIN CF c ON "
                          "c.numero = l.numero "
                          "LEFT JOIN produtos p ON p.codigo = l.codigo WHERE c.data >= ?")
        .arg(AddedByLine);
}

ListQuery listQuery(int supplier, const QDate& from, const QDate& to)
{
    // A supplier of 0 or less covers every supplier from 0 to 999999999.
    const int low = supplier > 0 ? supplier : 0;
    const int high = supplier > 0 ? supplier : 999999999;
    return {QStringLiteral("SELECT numero, nome, data, total FROM CF "
                           "WHERE cliente >= ? AND cliente <= ? AND data >= ? AND data <= ? ORDER BY numero"),
            {low, high, from, to}};
}

ListRow listRow(const QSqlRecord& r)
{
    const DbRow row(r);
    return {row.toInt(QStringLiteral("numero")), row.toString(QStringLiteral("nome")),
            row.toDate(QStringLiteral("data")), row.toMoney(QStringLiteral("total"))};
}

QList<ListRow> list(const Db& db, int supplier, const QDate& from, const QDate& to)
{
    const ListQuery q = listQuery(supplier, from, to);
    QList<ListRow> rows;
    for (const QSqlRecord& r : db.rows(q.sql, q.params))
        rows.append(listRow(r));
    return rows;
}

std::optional<LineProduct> findProduct(const Db& db, const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    QList<QSqlRecord> rows;
    bool isCode = false;
    // At most nine digits are read as a code, and nine digits always fit in an int. Longer or
    // non-numeric text, or a code with no product, is tried as an exact barcode. For example,
    // "00012" finds code 12.
    const int code = t.size() <= 9 ? t.toInt(&isCode) : 0;
    if (isCode)
        rows = db.rows(QStringLiteral("SELECT * FROM produtos WHERE codigo = ?"), {code});
    if (rows.isEmpty()) {
        // The barcode search uses the trimmed text. The product found is then read in full by its
        // code.
        const QVariant byBarcode = db.scalar(QStringLiteral("SELECT codigo FROM produtos WHERE codbarras = ?"), {t});
        if (byBarcode.isValid())
            rows = db.rows(QStringLiteral("SELECT * FROM produtos WHERE codigo = ?"), {byBarcode});
    }
    if (rows.isEmpty())
        return std::nullopt;
    const QSqlRecord& r = rows.first();
    LineProduct p;
    p.codigo = r.value(QStringLiteral("codigo")).toInt();
    p.descricao = r.value(QStringLiteral("descricao")).toString();
    p.referencia = r.value(QStringLiteral("referencia")).toString();
    p.tamcor = r.value(QStringLiteral("tamcor")).toInt() != 0;
    p.ivacompra = r.value(QStringLiteral("ivacompra")).toInt();
    p.iva = r.value(QStringLiteral("iva")).toInt();
    p.precocompra = optMoney(r.value(QStringLiteral("precocompra")));
    p.precovenda = optMoney(r.value(QStringLiteral("precovenda")));
    p.precovenda2 = optMoney(r.value(QStringLiteral("precovenda2")));
    p.precovenda3 = optMoney(r.value(QStringLiteral("precovenda3")));
    return p;
}

namespace {
// `sql` names its columns codigo and descricao.
QList<std::pair<int, QString>> pairs(const Db& db, const QString& sql, int produto)
{
    QList<std::pair<int, QString>> out;
    for (const QSqlRecord& rec : db.rows(sql, {produto})) {
        const DbRow r(rec);
        out.append({r.toInt(QStringLiteral("codigo")), r.toString(QStringLiteral("descricao"))});
    }
    return out;
}
} // namespace

QList<std::pair<int, QString>> productSizes(const Db& db, int produto)
{
    // A product's sizes come back ordered by their description, not by code.
    return pairs(db,
                 QStringLiteral("SELECT produtos_tamanhos.tamanho AS codigo, tamanhos.descricao FROM produtos_tamanhos "
                                "INNER JOIN tamanhos ON produtos_tamanhos.tamanho = tamanhos.codigo "
                                "WHERE produtos_tamanhos.codigo = ? ORDER BY tamanhos.descricao"),
                 produto);
}

QList<std::pair<int, QString>> productColours(const Db& db, int produto)
{
    // Colours are ordered by description in the same way.
    return pairs(db,
                 QStringLiteral("SELECT produtos_cores.cor AS codigo, cores.descricao FROM produtos_cores "
                                "INNER JOIN cores ON produtos_cores.cor = cores.codigo "
                                "WHERE produtos_cores.codigo = ? ORDER BY cores.descricao"),
                 produto);
}

} // namespace Purchases

namespace PurchaseListings {

Selection detail(const QDate& from, const QDate& to, int supplierFrom, int supplierTo)
{
    // Only documents that are not cancelled are listed, ordered by date.
    return {QStringLiteral("SELECT * FROM cf WHERE (data >= ?) AND (data <= ?) AND (cliente >= ?) AND (cliente <= ?) "
                           "AND anulado = 0 ORDER BY data"),
            {from, to, supplierFrom, supplierTo}};
}

Selection detailLines(int numero)
{
    return {QStringLiteral("SELECT * FROM cfext WHERE numero = ? ORDER BY descricao"), {numero}};
}

Selection statement(const QDate& from, const QDate& to, int supplierFrom, int supplierTo)
{
    // The statement does not filter on anulado and orders by supplier and then date.
    return {QStringLiteral("SELECT * FROM cf WHERE (data >= ?) AND (data <= ?) AND (cliente >= ?) AND (cliente <= ?) "
                           "ORDER BY cliente, data"),
            {from, to, supplierFrom, supplierTo}};
}

} // namespace PurchaseListings
