/*
 * Stores a product together with its stock balance, sizes, colours and characteristics. A new
 * product is inserted whole. A changed product is first locked (stock row, then product row), then
 * compared field by field across four copies: loaded, shown, typed and stored. A conflict refuses
 * the save; otherwise only the changed columns and lists are written. The stock quantity moves by
 * the change typed, and each move is recorded through StockAdjustment. Removal first looks for any
 * document naming the product, in one query, then deletes every row under the code. EAN-13 helpers
 * build barcodes from product codes.
 */
#include "masterdata/product.h"

#include "app/dbrow.h"
#include "app/fieldedit.h"
#include "app/lockorder.h"
#include "masterdata/sqlvalues.h"
#include "masterdata/stockadjustment.h"

#include <QHash>
#include <QSet>
#include <QSqlRecord>

#include <algorithm>
#include <stdexcept>

namespace ProductStore {

int nextCode(const Db& db)
{
    // COALESCE makes an empty table give 1. The code is not reserved here: if another product
    // takes it meanwhile, save's duplicate check catches that.
    return db.scalar(QStringLiteral("SELECT COALESCE(MAX(codigo), 0) + 1 FROM produtos")).toInt();
}

std::optional<ProductData> load(const Db& db, int code)
{
    const QList<QSqlRecord> rows = db.rows(QStringLiteral("SELECT * FROM produtos WHERE codigo=?"), {code});
    // An unknown code gives no data at all, not an empty product.
    if (rows.isEmpty())
        return std::nullopt;
    const QSqlRecord& q = rows[0];
    ProductData d;
    ProductRecord& r = d.rec;
    r.codigo = q.value("codigo").toInt();
    r.descricao = q.value("descricao").toString();
    r.familia = q.value("familia").toInt();
    r.subfamilia = q.value("subfamilia").toInt();
    r.unidade = q.value("unidade").toInt();
    r.iva = q.value("iva").toInt();
    r.fornecedor = q.value("fornecedor").toInt();
    r.ivacompra = q.value("ivacompra").toInt();
    r.foto = q.value("foto").toByteArray();
    r.precocompra = optMoney(q.value("precocompra"));
    r.precovenda = optMoney(q.value("precovenda"));
    r.precovenda2 = optMoney(q.value("precovenda2"));
    r.precovenda3 = optMoney(q.value("precovenda3"));
    r.ultprecocompra = optMoney(q.value("ultprecocompra"));
    r.ultprecovenda = optMoney(q.value("ultprecovenda"));
    r.dataultcompra = q.value("dataultcompra").toDate();
    r.datacriacao = q.value("datacriacao").toDate();
    r.obs = q.value("obs").toString();
    // Flags are stored as integers: any nonzero value reads as true.
    r.retalho = q.value("retalho").toInt() != 0;
    r.composto = q.value("composto").toInt() != 0;
    r.top = q.value("top").toInt() != 0;
    r.codbarras = q.value("codbarras").toString();
    r.devolucao = q.value("devolucao").toInt() != 0;
    r.datadevolucao = q.value("datadevolucao").toDate();
    r.referencia = q.value("referencia").toString();
    r.balanca = q.value("balanca").toInt() != 0;
    r.edicoes = q.value("edicoes").toInt() != 0;
    r.precovariavel = q.value("precovariavel").toInt();
    // The promotion columns may be missing from the table. The promotion dates and percentage are
    // read only when promocao is 1; otherwise they keep their defaults.
    if (q.indexOf("promocao") >= 0 && q.value("promocao").toInt() == 1) {
        r.promocao = true;
        r.inicioprom = q.value("inicioprom").toDate();
        r.fimprom = q.value("fimprom").toDate();
        r.percentprom = optMoney(q.value("percentprom"));
    }

    const QList<QSqlRecord> st =
        db.rows(QStringLiteral("SELECT stkmin, stkmax, existencia FROM existencias WHERE codigo=?"), {code});
    // With no existencias row, stock stays empty. The rest of this file reads that as the product
    // not keeping stock.
    if (!st.isEmpty()) {
        const DbRow s(st[0]);
        d.stock = ProductStock{s.toMoney(QStringLiteral("stkmin")), s.toMoney(QStringLiteral("stkmax")),
                               s.toMoney(QStringLiteral("existencia"))};
    }

    // Sizes joined to tamanhos: a size removed from its table no longer shows.
    for (const QSqlRecord& rec :
         db.rows(QStringLiteral("SELECT produtos_tamanhos.tamanho, tamanhos.descricao, produtos_tamanhos.precovenda1, "
                                "produtos_tamanhos.precovenda2, produtos_tamanhos.precovenda3, "
                                "produtos_tamanhos.precocompra FROM produtos_tamanhos INNER JOIN tamanhos ON "
                                "produtos_tamanhos.tamanho = tamanhos.codigo WHERE produtos_tamanhos.codigo=? "
                                "ORDER BY tamanhos.descricao"),
                 {code})) {
        const DbRow s(rec);
        d.sizes.append(ProductSize{
            s.toInt(QStringLiteral("tamanho")), s.toString(QStringLiteral("descricao")),
            optMoney(s.value(QStringLiteral("precovenda1"))), optMoney(s.value(QStringLiteral("precovenda2"))),
            optMoney(s.value(QStringLiteral("precovenda3"))), optMoney(s.value(QStringLiteral("precocompra")))});
    }
    for (const QSqlRecord& c :
         db.rows(QStringLiteral("SELECT cor FROM produtos_cores WHERE codigo=? ORDER BY cor"), {code}))
        d.colours.append(DbRow(c).toInt(QStringLiteral("cor")));
    for (const QSqlRecord& rec :
         db.rows(QStringLiteral("SELECT prop, valstr, valcor FROM propext WHERE codigo=? ORDER BY prop"), {code})) {
        const DbRow p(rec);
        d.characteristics.append(ProductCharacteristic{
            p.toInt(QStringLiteral("prop")), p.toString(QStringLiteral("valstr")), p.toInt(QStringLiteral("valcor"))});
    }
    return d;
}

// The values must follow ProductColumnList entry for entry: 30 of them. tamcor is passed in
// because it comes from the size and colour lists, not from the record. The devolution date is
// NULL unless devolucao is set.
static QVariantList productValues(const ProductRecord& r, bool tamcor)
{
    const bool promo = r.promocao;
    return {r.descricao, r.familia, r.subfamilia, r.unidade, r.iva, r.fornecedor, r.ivacompra, moneyVar(r.precocompra),
            moneyVar(r.precovenda), moneyVar(r.precovenda2), moneyVar(r.precovenda3), dateVar(r.dataultcompra),
            moneyVar(r.ultprecocompra), dateVar(r.datacriacao), r.obs, int(r.retalho), int(r.composto), int(r.top),
            r.codbarras, int(r.devolucao), r.devolucao ? dateVar(r.datadevolucao) : QVariant(), r.referencia,
            int(r.balanca), int(tamcor), int(r.edicoes), r.precovariavel,
            // No promotion is promocao 0 with NULL dates and percentage, as the family dialog writes it.
            int(promo), promo ? dateVar(r.inicioprom) : QVariant(), promo ? dateVar(r.fimprom) : QVariant(),
            promo ? moneyVar(r.percentprom) : QVariant()};
}

namespace {
// The columns of productValues, in its order, with the editor's caption of each: a refusal names them so.
struct ProductColumn
{
    // Column name used both in the INSERT column list and in the UPDATE SET.
    const char* name;
    const char* caption; // none: derived from other rows, never typed
    // How a value of this column is put into words, handed to FieldEdit along with it; null when
    // none is given.
    QString (*told)(const QVariant&);
};
// Index i here matches value i of productValues, and modify asserts that the sizes agree. Adding a
// column means adding it to both, at the same position.
const ProductColumn ProductColumnList[] = {
    {"descricao", "Descrição", FieldEdits::text},
    {"familia", "Família", nullptr},
    {"subfamilia", "SubFamília", nullptr},
    {"unidade", "Unidade", nullptr},
    {"iva", "Iva", nullptr},
    {"fornecedor", "Fornecedor", nullptr},
    {"ivacompra", "Iva Compra", nullptr},
    {"precocompra", "Preço Compra", FieldEdits::money},
    {"precovenda", "Preço Venda", FieldEdits::money},
    {"precovenda2", "Preço Venda 2", FieldEdits::money},
    {"precovenda3", "Preço Venda 3", FieldEdits::money},
    {"dataultcompra", "Data Últ. Compra", FieldEdits::date},
    {"ultprecocompra", "Preço Compra Anterior", FieldEdits::money},
    {"datacriacao", "Data Criação", FieldEdits::date},
    {"obs", "Observações", nullptr},
    {"retalho", "Retalho (vendido no frontoffice)", FieldEdits::yesNo},
    {"composto", "Composto", FieldEdits::yesNo},
    {"top", "Incluir na lista de mais vendidos", FieldEdits::yesNo},
    {"codbarras", "Código Barras", FieldEdits::text},
    {"devolucao", "Com prazo de devolução", FieldEdits::yesNo},
    {"datadevolucao", "Data a devolver", FieldEdits::date},
    {"referencia", "Referência", FieldEdits::text},
    {"balanca", "Balança", FieldEdits::yesNo},
    {"tamcor", nullptr, nullptr},
    {"edicoes", "Com números de edição", FieldEdits::yesNo},
    {"precovariavel", "Preço variável", nullptr},
    {"promocao", "Em promoção", FieldEdits::yesNo},
    {"inicioprom", "Inicio da promoção", FieldEdits::date},
    {"fimprom", "Fim da promoção", FieldEdits::date},
    {"percentprom", "Desconto (%) da promoção", FieldEdits::money},
};

// Gives "descricao, familia, …, percentprom", the column list for the INSERT in save, where codigo
// comes before it and foto after it.
QString productColumns()
{
    QStringList names;
    for (const ProductColumn& c : ProductColumnList)
        names << QLatin1String(c.name);
    return names.join(QStringLiteral(", "));
}
} // namespace

static bool sizedOrColoured(const ProductData& d)
{
    // The result goes into the tamcor column: set if the product has at least one size or one
    // colour.
    return !d.sizes.isEmpty() || !d.colours.isEmpty();
}

// A new product's balance: the row with what was typed, recorded as moved that day.
static void addStock(const Db& db, int code, const ProductStock& stock, const QDate& when)
{
    // If a row already exists, the limits are replaced but the typed quantity is added to what the
    // row already holds. Serie is always 0. The quantity is then recorded as a move on the given
    // day.
    db.exec(QStringLiteral("INSERT INTO existencias (codigo, serie, stkmin, stkmax, existencia) VALUES (?, 0, ?, ?, ?) "
                           "ON CONFLICT (codigo) DO UPDATE SET stkmin=EXCLUDED.stkmin, stkmax=EXCLUDED.stkmax, "
                           "existencia=COALESCE(existencias.existencia, 0) + EXCLUDED.existencia"),
            {code, stock.stkmin.toVariant(), stock.stkmax.toVariant(), stock.existencia.toVariant()});
    StockAdjustment::recordMoved(db, when, code, stock.existencia);
}

static void writeSizes(const Db& db, int code, const QList<ProductSize>& sizes)
{
    // The list is replaced whole: an empty list leaves the product with no sizes.
    db.exec(QStringLiteral("DELETE FROM produtos_tamanhos WHERE codigo=?"), {code});
    for (const ProductSize& s : sizes)
        db.exec(QStringLiteral("INSERT INTO produtos_tamanhos (codigo, tamanho, precovenda1, precovenda2, precovenda3, "
                               "precocompra) VALUES (?, ?, ?, ?, ?, ?)"),
                {code, s.tamanho, moneyVar(s.precovenda1), moneyVar(s.precovenda2), moneyVar(s.precovenda3),
                 moneyVar(s.precocompra)});
}

static void writeColours(const Db& db, int code, const QList<int>& colours)
{
    db.exec(QStringLiteral("DELETE FROM produtos_cores WHERE codigo=?"), {code});
    for (int c : colours)
        db.exec(QStringLiteral("INSERT INTO produtos_cores (codigo, cor) VALUES (?, ?) ON CONFLICT DO NOTHING"),
                {code, c});
}

static void writeCharacteristics(const Db& db, int code, const QList<ProductCharacteristic>& values)
{
    db.exec(QStringLiteral("DELETE FROM propext WHERE codigo=?"), {code});
    for (const ProductCharacteristic& c : values)
        db.exec(QStringLiteral("INSERT INTO propext (codigo, prop, valstr, valcor) VALUES (?, ?, ?, ?)"),
                {code, c.prop, c.valstr, c.valcor});
}

// Locks the product for a change of its rows: its stock row, then its own row, as every writer takes them. What is
// there of the product shown under the code; without `shown`, only whether the code is gone.
static ShownProducts lockForChange(const Db& db, int code, const std::optional<QString>& shown)
{
    // Taking the stock row first, in the same order as the other writers, stops two saves from
    // each holding the lock the other needs.
    lockStock(db, {code});
    const bool there = db.scalar(QStringLiteral("SELECT 1 FROM produtos WHERE codigo=? FOR UPDATE"), {code}).isValid();
    if (shown)
        return holdShown(db, {{code, *shown}});
    // Without a shown description, gone lists the code only when its row was not found.
    return there ? ShownProducts{} : ShownProducts{{code}, {}};
}

namespace {

// The side lists as one value each, whatever order the editor keeps them in (sizes without the description the
// size table gives them).
QVariant sizesValue(const ProductData& d)
{
    QStringList out;
    for (const ProductSize& s : d.sizes)
        out << QStringList{QString::number(s.tamanho), moneyVar(s.precovenda1).toString(),
                           moneyVar(s.precovenda2).toString(), moneyVar(s.precovenda3).toString(),
                           moneyVar(s.precocompra).toString()}
                   .join(u'|');
    // Sorting makes two lists holding the same entries in a different order compare equal. For
    // example, size 3 becomes "3|" followed by the four prices, each separated by "|".
    out.sort();
    return out;
}

QVariant coloursValue(const ProductData& d)
{
    QStringList out;
    for (int c : d.colours)
        out << QString::number(c);
    out.sort();
    return out;
}

QVariant characteristicsValue(const ProductData& d)
{
    QStringList out;
    for (const ProductCharacteristic& c : d.characteristics)
        out << QStringList{QString::number(c.prop), QString::number(c.valcor), c.valstr}.join(u'|');
    out.sort();
    return out;
}

QVariant kept(const ProductData& d)
{
    // Gives yes/no: whether the product has a balance at all.
    return d.stock.has_value();
}

QVariant stockValue(const ProductData& d, Money ProductStock::*m)
{
    // m picks the limit or quantity to read. A product with no balance gives an invalid QVariant,
    // so it compares equal to another product with none.
    return d.stock ? QVariant((*d.stock.*m).toSql()) : QVariant();
}

// Entry i names the existencias column for balance[i] in modify.
const char* const LimitColumns[] = {"stkmin", "stkmax"};

// What a modify finds of the product it is about to write: the loaded, shown and typed copies beside the stored one.
struct ProductEdit
{
    const ProductData& loaded;
    const ProductData& shown;
    const ProductData& typed;
    const ProductData& stored;

    FieldEdit field(const QString& caption, QVariant (*value)(const ProductData&),
                    QString (*told)(const QVariant&) = nullptr) const
    {
        // The four copies in one FieldEdit, each reduced by the same function.
        return {caption, value(loaded), value(shown), value(typed), value(stored), told};
    }

    FieldEdit stockField(const QString& caption, Money ProductStock::*m) const
    {
        return {
            caption,          stockValue(loaded, m), stockValue(shown, m), stockValue(typed, m), stockValue(stored, m),
            FieldEdits::money};
    }

    // The balance's limits or quantity typed over those shown: they need the balance still kept.
    bool balanceEdited() const
    {
        return shown.stock && typed.stock &&
               (shown.stock->stkmin != typed.stock->stkmin || shown.stock->stkmax != typed.stock->stkmax ||
                shown.stock->existencia != typed.stock->existencia);
    }
};

} // namespace

// A modify: only what the user changed from the copy shown is written, so what another workstation wrote meanwhile
// stays; a field that the user changed and that changed elsewhere since refuses the whole save.
static void modify(const Db& db, int code, const ProductData& typed, const ProductSaveRequest& req)
{
    // save has already refused a request without a shown copy.
    const ProductData& shown = *req.shown;
    // The row was locked and found by lockForChange, so stored is set.
    const std::optional<ProductData> stored = load(db, code);
    // Without a separately loaded copy, the shown copy stands in as the loaded one.
    const ProductEdit e{req.loaded ? *req.loaded : shown, shown, typed, *stored};

    // tamcor is false in all four rows, so that column never differs among them; it is computed
    // and written below, from the lists.
    const QVariantList loadedRow = productValues(e.loaded.rec, false), shownRow = productValues(shown.rec, false),
                       typedRow = productValues(typed.rec, false), storedRow = productValues(stored->rec, false);
    Q_ASSERT(loadedRow.size() == std::ssize(ProductColumnList));
    QList<FieldEdit> row;
    for (qsizetype i = 0; i < std::ssize(ProductColumnList); ++i) {
        const ProductColumn& c = ProductColumnList[i];
        row << FieldEdit{c.caption ? QString::fromUtf8(c.caption) : QString(),
                         loadedRow[i],
                         shownRow[i],
                         typedRow[i],
                         storedRow[i],
                         c.told};
        // With shown set equal to typed, the comparison sees no edit by the user of a derived
        // column.
        if (!c.caption) // derived: written with the lists it follows
            row.last().shown = row.last().typed;
    }
    // The picture counts as changed only when the user loaded or cleared one.
    FieldEdit foto{QStringLiteral("Fotografia"), e.loaded.rec.foto, shown.rec.foto,
                   req.pictureChanged ? typed.rec.foto : shown.rec.foto, stored->rec.foto};

    FieldEdit keeping = e.field(QStringLiteral("Faz Gestão de Existências"), kept, FieldEdits::yesNo);
    // Switched on, the balance takes the values typed, which mean nothing against one switched on elsewhere.
    keeping.sameChangeAgrees = false;
    // Editing the limits or quantity counts as a change to stock keeping, so a balance removed
    // elsewhere refuses those edits.
    keeping.alsoChanged = e.balanceEdited();
    // The limits, in the order of LimitColumns.
    QList<FieldEdit> balance;
    // The limits are compared only when they were edited and both the stored and loaded copies
    // have a balance; otherwise the list stays empty and nothing is written to them.
    if (keeping.alsoChanged && stored->stock && e.loaded.stock)
        balance = {e.stockField(QStringLiteral("Existência Mínima"), &ProductStock::stkmin),
                   e.stockField(QStringLiteral("Reposição"), &ProductStock::stkmax)};

    const FieldEdit sizes = e.field(QStringLiteral("Tamanhos"), sizesValue);
    const FieldEdit colours = e.field(QStringLiteral("Cores"), coloursValue);
    const FieldEdit characteristics = e.field(QStringLiteral("Características"), characteristicsValue);

    const QList<FieldEdit> all =
        row + QList<FieldEdit>{foto, keeping} + balance + QList<FieldEdit>{sizes, colours, characteristics};
    // One refusal stops the whole save before anything is written.
    if (const QString refusal = FieldEdits::refusal(all); !refusal.isEmpty())
        throw DbError(refusal);

    // The row: the columns the user changed, and whether it is sized or coloured when a list of those is written.
    QStringList sets;
    QVariantList values;
    for (qsizetype i = 0; i < std::ssize(ProductColumnList); ++i)
        if (row[i].changed()) {
            sets << QLatin1String(ProductColumnList[i].name) + QStringLiteral("=?");
            values << row[i].typed;
        }
    if (foto.changed()) {
        sets << QStringLiteral("foto=?");
        // An empty picture is written as a NULL of byte-array type.
        values << (typed.rec.foto.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(typed.rec.foto));
    }
    if (sizes.changed() || colours.changed()) {
        // tamcor is worked out on the stored copy, with only the lists this user changed replaced.
        // A list changed elsewhere and left alone here still counts.
        ProductData after = *stored;
        if (sizes.changed())
            after.sizes = typed.sizes;
        if (colours.changed())
            after.colours = typed.colours;
        sets << QStringLiteral("tamcor=?");
        values << int(sizedOrColoured(after));
    }
    // Nothing is updated when no column changed. The code is added as the last parameter, for the
    // WHERE.
    if (!sets.isEmpty())
        db.exec(QStringLiteral("UPDATE produtos SET %1 WHERE codigo=?").arg(sets.join(QStringLiteral(", "))),
                values << code);

    // The balance: switched off it leaves with what it holds, switched on it holds what was typed; kept, its limits
    // are set as typed and its quantity moves by the change typed, so a sale made meanwhile stays counted.
    const QDate when = StockAdjustment::changedOn(db);
    // Switched off: the balance's quantity is recorded as leaving. For example, a row holding 5
    // records a move of -5.
    if (keeping.changed() && !typed.stock) {
        const QList<QSqlRecord> gone =
            db.rows(QStringLiteral("DELETE FROM existencias WHERE codigo=? RETURNING existencia"), {code});
        if (!gone.isEmpty())
            StockAdjustment::recordMoved(db, when, code, -DbRow(gone[0]).toMoney(QStringLiteral("existencia")));
    } else if (keeping.changed() && !shown.stock) {
        addStock(db, code, *typed.stock, when);
    } else if (keeping.changed()) {
        for (qsizetype i = 0; i < balance.size(); ++i)
            if (balance[i].changed())
                db.exec(
                    QStringLiteral("UPDATE existencias SET %1=? WHERE codigo=?").arg(QLatin1String(LimitColumns[i])),
                    {balance[i].typed, code});
        // For example, 10 shown and 12 typed move the stock by +2. If a sale left 9 stored
        // meanwhile, the result is 11, not 12.
        const Money delta = typed.stock->existencia - shown.stock->existencia;
        if (!delta.isZero()) {
            // The row is held since the check above found it kept: a change no row took would be stock lost.
            if (db.exec(QStringLiteral("UPDATE existencias SET existencia=COALESCE(existencia, 0) + ? WHERE codigo=?"),
                        {delta.toVariant(), code}) != 1)
                throw DbError(
                    QStringLiteral("O produto %1 deixou de fazer gestão de existências entretanto.").arg(code) +
                    NothingWritten);
            StockAdjustment::recordMoved(db, when, code, delta);
        }
    }

    // Each side list is rewritten only when this user changed it, so a list changed elsewhere
    // keeps that change.
    if (characteristics.changed())
        writeCharacteristics(db, code, typed.characteristics);
    if (sizes.changed())
        writeSizes(db, code, typed.sizes);
    if (colours.changed())
        writeColours(db, code, typed.colours);
}

ProductSaveResult save(const Db& db, const ProductData& data, const ProductSaveRequest& req)
{
    const ProductRecord& r = data.rec;
    // A modify is keyed by the code the product was loaded with. codigo is not among the columns
    // written, so a modify never changes the code.
    const int code = req.adding ? r.codigo : req.originalCode;
    Transaction t(db);
    if (req.adding) {
        // FOR UPDATE holds an existing row. Returning here skips the commit, so nothing is
        // written.
        if (db.scalar(QStringLiteral("SELECT 1 FROM produtos WHERE codigo=? FOR UPDATE"), {code}).isValid())
            return ProductSaveResult::DuplicateCode;
        QVariantList values = productValues(r, sizedOrColoured(data));
        values.prepend(code);
        values.append(r.foto.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(r.foto));
        // codigo plus 30 columns plus foto makes 32 placeholders: the first "?" and 31 more. ON
        // CONFLICT covers a row inserted by another session after the check above; n is then 0.
        const int n = db.exec(QStringLiteral("INSERT INTO produtos (codigo, %1, foto) VALUES (?%2) "
                                             "ON CONFLICT (codigo) DO NOTHING")
                                  .arg(productColumns(), QStringLiteral(", ?").repeated(31)),
                              values);
        if (n == 0)
            return ProductSaveResult::DuplicateCode;
        if (data.stock)
            addStock(db, code, *data.stock, StockAdjustment::changedOn(db));
        // The lists are written even when empty, which also clears any rows already kept under
        // this code.
        writeCharacteristics(db, code, data.characteristics);
        writeSizes(db, code, data.sizes);
        writeColours(db, code, data.colours);
    } else {
        if (!req.shown)
            throw std::logic_error("a product is modified as it was shown");
        // The shown description lets the lock notice when the code now belongs to another product.
        const ShownProducts there = lockForChange(db, code, req.shown->rec.descricao);
        if (!there.gone.isEmpty())
            return ProductSaveResult::Missing;
        if (!there.taken.isEmpty())
            throw DbError(there.taken + NothingWritten);
        modify(db, code, data, req);
    }
    // Only a save that reaches this point commits; each early return above leaves the transaction
    // uncommitted.
    t.commit();
    return ProductSaveResult::Saved;
}

QString removalRefusal(const Db& db, int code)
{
    // The order sets which refusal is given: CASE takes the first WHEN that matches.
    static const struct
    {
        const char* sql;
        const char* refusal;
    } names[] = {
        {"SELECT 1 FROM vendas WHERE codigo=? LIMIT 1", "Atenção, não se podem remover produtos que foram vendidos"},
        {"SELECT 1 FROM CFExt WHERE codigo=? LIMIT 1",
         "Atenção, não se podem remover produtos que constam de compras a fornecedores"},
        {"SELECT 1 FROM CFExtCT WHERE produto=? LIMIT 1",
         "Atenção, não se podem remover produtos que constam de compras a fornecedores"},
        {"SELECT 1 FROM \"CFExt Anuladas\" WHERE codigo=? LIMIT 1",
         "Atenção, não se podem remover produtos que constam de compras a fornecedores"},
        {"SELECT 1 FROM guiasext WHERE codigo=? LIMIT 1",
         "Atenção, não se podem remover produtos que constam de guias de fornecedores"},
        {"SELECT 1 FROM guiasdevext WHERE codigo=? LIMIT 1",
         "Atenção, não se podem remover produtos que constam de devoluções a fornecedores"},
        {"SELECT 1 FROM acertostk WHERE codigo=? LIMIT 1",
         "Atenção, não se podem remover produtos que constam de acertos de stock"},
        {"SELECT 1 FROM produtos_edicoes WHERE codigo=? LIMIT 1",
         "Atenção, não se podem remover produtos que têm edições"},
        {"SELECT 1 FROM suspext WHERE codigo=? LIMIT 1",
         "Atenção, não se podem remover produtos que constam de vendas suspensas"},
        {"SELECT 1 FROM consumo WHERE codigo=? LIMIT 1",
         "Atenção, não se podem remover produtos que estão numa venda em curso"},
    };
    // One statement, so one view of the tables: a sale recorded or parked meanwhile moves its lines from the
    // screen to a document at once, and is seen in one place or the other.
    QStringList cases;
    QVariantList params;
    for (const auto& n : names) {
        // The number is taken before the append, so WHEN k gives k, the index into names. For
        // example, a product both sold and in a suspended sale gives 0, the sold message.
        cases << QStringLiteral("WHEN EXISTS (%1) THEN %2").arg(QString::fromUtf8(n.sql)).arg(cases.size());
        // One code for each subquery's placeholder, in the same order.
        params << code;
    }
    const QVariant first = db.scalar(QStringLiteral("SELECT CASE %1 END").arg(cases.join(QLatin1Char(' '))), params);
    // When no WHEN matches, CASE gives NULL and there is no refusal.
    return first.isNull() ? QString() : QString::fromUtf8(names[first.toInt()].refusal);
}

ShownProducts holdShown(const Db& db, const QList<NamedProduct>& shown, const QSet<int>& stored)
{
    QList<int> wanted;
    for (const NamedProduct& n : shown)
        wanted << n.codigo;
    // Sorting and removing duplicates hands each code to the global holdProducts once, in
    // ascending order.
    std::sort(wanted.begin(), wanted.end());
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
    const QHash<int, QString> there = ::holdProducts(db, wanted);
    ShownProducts out;
    for (int c : wanted)
        if (!there.contains(c))
            out.gone << c;
    for (const NamedProduct& n : shown)
        if (there.contains(n.codigo) && !stored.contains(n.codigo) && there.value(n.codigo) != n.descricao) {
            out.taken = CodeTakenRefusal(n.descricao, n.codigo, there.value(n.codigo));
            break;
        }
    return out;
}

QString holdProducts(const Db& db, const QList<NamedProduct>& named, const QSet<int>& stored)
{
    const ShownProducts there = holdShown(db, named, stored);
    // A missing product is reported before a taken code. Only the first code that is gone is
    // named.
    if (!there.gone.isEmpty())
        return QStringLiteral("O produto %1 já não existe: foi removido entretanto. Não foi gravada.")
            .arg(there.gone.first());
    if (!there.taken.isEmpty())
        return there.taken + QStringLiteral(" Não foi gravada.");
    return {};
}

QString remove(const Db& db, int code, const std::optional<QString>& shown)
{
    QString refusal;
    db.transact([&] {
        // A till adds a line only while the product is there and holds it while it does: once this lock is
        // taken, a line added before is seen below, and one being added waits and then finds the product gone.
        // The list may have shown another product under this code: it was removed and its code given since.
        if (const QString taken = lockForChange(db, code, shown).taken; !taken.isEmpty()) {
            refusal = taken + NothingRemoved;
            return;
        }
        // A product named in any document is kept, with no rows deleted.
        refusal = removalRefusal(db, code);
        if (!refusal.isEmpty())
            return;
        // Every row that names it goes with it: the next product given its code starts with nothing of this one.
        for (const char* table : {"propext", "existencias", "ExistenciasCT", "produtos_tamanhos", "produtos_cores",
                                  "produtos_edicoes", "ExistenciasJR", "movstock", "folhaservicos", "produtos"})
            db.exec(QStringLiteral("DELETE FROM %1 WHERE codigo=?").arg(QLatin1String(table)), {code});
    });
    return refusal;
}

} // namespace ProductStore

// Expects at least twelve digits. Even positions weigh 1, odd ones 3. For example, "560000000001"
// gives 5 + 18 + 3 = 26, so the check digit is 10 - 6 = 4.
int Ean13CheckDigit(const QString& twelveDigits)
{
    int sum = 0;
    for (int i = 0; i < 6; ++i)
        sum += twelveDigits[2 * i].digitValue() + 3 * twelveDigits[2 * i + 1].digitValue();
    const int check = 10 - sum % 10;
    // A sum that is a multiple of ten gives 10 here, which becomes 0.
    return check == 10 ? 0 : check;
}

QString AutoBarcode(qint64 code)
{
    const QString n = QString::number(code);
    // Negative codes and codes over nine digits get no barcode, since nine digits are all the
    // space there is after the prefix.
    if (code < 0 || n.size() > 9)
        return {};
    // For example, code 1 gives "560" plus "000000001", and then check digit 4: "5600000000014".
    const QString s = QStringLiteral("560") + n.rightJustified(9, u'0');
    return s + QString::number(Ean13CheckDigit(s));
}
