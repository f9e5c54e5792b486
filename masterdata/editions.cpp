/*
 * Reads, shows, defaults and writes a product's editions (rows of produtos_edicoes) and their
 * stock rows in ExistenciasJR. load builds an Edition from the row plus its stock, fieldsOf turns
 * it into the editor's text, and withDefaults turns typed text back into an Edition, keeping
 * stored amounts whose text the user left as shown. save runs in one transaction: an optional hold
 * on the product, then either a field-by-field modify against the edition as the editor showed it,
 * or an upsert of the whole row, with the stock moved by the typed stock minus loadedStock. remove
 * deletes the edition inside a transaction and drops its stock row only when no whole unit
 * remains.
 */
#include "masterdata/editions.h"

#include "app/dbrow.h"
#include "app/fieldedit.h"
#include "masterdata/fieldrules.h"
#include "masterdata/product.h"
#include "masterdata/sqlvalues.h"

#include <QSqlRecord>

namespace Editions {

int nextNumber(const Db& db, int product)
{
    // MAX over no rows is NULL, so COALESCE makes the first edition 1. Two workstations asking
    // before either saves get the same number; save's ON CONFLICT upsert then updates that row
    // instead of inserting a second one.
    return db
        .scalar(QStringLiteral("SELECT COALESCE(MAX(edicao), 0) + 1 FROM produtos_edicoes WHERE codigo=?"), {product})
        .toInt();
}

Money stock(const Db& db, int product, int edition)
{
    // An edition with no stock row gives an invalid QVariant and counts as 0.
    const QVariant v = db.scalar(QStringLiteral("SELECT existencia FROM ExistenciasJR WHERE codigo=? AND edicao=?"),
                                 {product, edition});
    return v.isValid() ? Money::fromSql(v) : Money();
}

static Money amountOr0(const QString& text)
{
    const std::optional<QString> s = ShortestAmount(text);
    // Text that ShortestAmount refuses counts as 0. The dereference relies on ShortestAmount's
    // shortened text parsing again as a Money.
    return s ? *Money::parse(*s) : Money();
}

std::optional<Edition> load(const Db& db, int product, int edition)
{
    const QList<QSqlRecord> r = db.rows(
        QStringLiteral("SELECT preco, precocompra, criacao, iniciodevolucao, fimdevolucao FROM produtos_edicoes "
                       "WHERE codigo=? AND edicao=?"),
        {product, edition});
    // No row means the edition was removed or never saved.
    if (r.isEmpty())
        return std::nullopt;
    const DbRow row(r[0]);
    Edition e;
    e.codigo = product;
    e.edicao = edition;
    e.preco = row.toMoney(QStringLiteral("preco"));
    // Unlike preco, the purchase price goes through optMoney into an optional field, which is how
    // Edition keeps a price that is not known.
    e.precocompra = optMoney(row.value(QStringLiteral("precocompra")));
    e.criacao = row.toDate(QStringLiteral("criacao"));
    e.iniciodevolucao = row.toDate(QStringLiteral("iniciodevolucao"));
    e.fimdevolucao = row.toDate(QStringLiteral("fimdevolucao"));
    // Stock lives in ExistenciasJR, not in the edition row, so it takes a second query.
    e.emstock = stock(db, product, edition);
    return e;
}

QString amountText(const Money& m, int decimals)
{
    QString s = m.toPlain(4);
    // keep is the length that holds `decimals` decimals; qBound clamps it to the 4 that toPlain
    // wrote. Example: 2.5 with decimals 2 gives "2,5000", the comma at 1, keep 4, so it is trimmed
    // to "2,50". 2.1234 stays "2,1234".
    const qsizetype keep = s.indexOf(u',') + 1 + qBound(0, decimals, 4);
    while (s.size() > keep && s.endsWith(u'0'))
        s.chop(1);
    // With decimals 0 a whole amount trims to "3,", and this drops the comma: 3 becomes "3".
    if (s.endsWith(u','))
        s.chop(1);
    return s;
}

static QString dateText(const QDate& d)
{
    // An invalid date, as load gives for an empty column, shows as an empty field.
    return d.isValid() ? ShortDate(d) : QString();
}

EditionInput fieldsOf(const Edition& e, int decimals)
{
    return EditionInput{e.codigo,
                        QString::number(e.edicao),
                        amountText(e.preco, decimals),
                        amountText(e.precocompra.value_or(Money()), decimals),
                        dateText(e.criacao),
                        dateText(e.iniciodevolucao),
                        dateText(e.fimdevolucao),
                        amountText(e.emstock, 0)};
}

Edition withDefaults(const EditionInput& in, const QDate& workDate, const Edition* loaded, int decimals)
{
    Edition e;
    e.codigo = in.codigo;
    // An edition number that does not convert becomes 0 through toInt.
    e.edicao = in.edicao.trimmed().toInt();
    e.preco = amountOr0(in.preco);
    e.precocompra = amountOr0(in.precocompra);
    e.criacao = ParseShortDate(in.criacao).value_or(workDate);
    e.iniciodevolucao = ParseShortDate(in.iniciodev).value_or(workDate);
    // The return end defaults to the return start that the line above has just computed, so these
    // two lines must stay in this order.
    e.fimdevolucao = ParseShortDate(in.fimdev).value_or(e.iniciodevolucao);
    e.emstock = amountOr0(in.emstock);
    // The stored values may replace typed ones only for the same product and edition number.
    // Another edition's values would otherwise leak into this one.
    if (loaded && loaded->codigo == e.codigo && loaded->edicao == e.edicao) {
        // An amount left as shown stays as stored, also where the text cannot say it (an unknown price).
        const EditionInput shown = fieldsOf(*loaded, decimals);
        if (in.preco == shown.preco)
            e.preco = loaded->preco;
        // fieldsOf shows an unknown purchase price as "0" through value_or, so a "0" left
        // untouched keeps it unknown instead of writing 0.
        if (in.precocompra == shown.precocompra)
            e.precocompra = loaded->precocompra;
        if (in.emstock == shown.emstock)
            e.emstock = loaded->emstock;
    }
    return e;
}

namespace {

// The fields of an edition as its editor shows them, with the columns they are written to.
struct EditionField
{
    // column is what the UPDATE sets, caption names the field for FieldEdits, value extracts the
    // field of an Edition as a bindable QVariant, and told is passed on to each FieldEdit.
    const char* column;
    const char* caption;
    QVariant (*value)(const Edition&);
    QString (*told)(const QVariant&);
};
// Stock is not listed here: it is never compared or set field by field, but moved by
// moveEditionStock.
const EditionField EditionFields[] = {
    {"preco", "Preço Venda", [](const Edition& e) { return e.preco.toVariant(); }, FieldEdits::money},
    {"precocompra", "Preço de Compra", [](const Edition& e) { return moneyVar(e.precocompra); }, FieldEdits::money},
    {"criacao", "Criado em", [](const Edition& e) { return dateVar(e.criacao); }, FieldEdits::date},
    {"iniciodevolucao", "Devolver entre", [](const Edition& e) { return dateVar(e.iniciodevolucao); },
     FieldEdits::date},
    {"fimdevolucao", "Devolver entre", [](const Edition& e) { return dateVar(e.fimdevolucao); }, FieldEdits::date},
};

// The edition's stock: a new row holds what was typed, one there moves by what was typed minus `loadedStock`, so a
// copy sold meanwhile stays counted.
void moveEditionStock(const Db& db, const Edition& e, const Money& loadedStock)
{
    // Example: the editor loaded 10 and the user typed 12, while a sale elsewhere left the row at
    // 9. The row exists, so it becomes 9 + (12 − 10) = 11. A new row takes the typed 12. COALESCE
    // counts a NULL existencia as 0.
    db.exec(QStringLiteral(
                "INSERT INTO ExistenciasJR (codigo, existencia, edicao) VALUES (?, ?, ?) "
                "ON CONFLICT (codigo, edicao) DO UPDATE SET existencia=COALESCE(ExistenciasJR.existencia, 0) + ?"),
            {e.codigo, e.emstock.toVariant(), e.edicao, (e.emstock - loadedStock).toVariant()});
}

// A modify of the edition the editor showed as `shown`: the fields the user changed, refused when one of them also
// changed elsewhere since.
void modify(const Db& db, const Edition& e, const Edition& shown)
{
    // FOR UPDATE holds the row until the transaction ends, so the stored values compared below
    // cannot change before the UPDATE. No row means another workstation removed it.
    if (db.rows(QStringLiteral("SELECT 1 FROM produtos_edicoes WHERE codigo=? AND edicao=? FOR UPDATE"),
                {e.codigo, e.edicao})
            .isEmpty())
        throw DbError(
            QStringLiteral("A edição %1 já não existe: foi removida entretanto noutro posto. Nada foi gravado.")
                .arg(e.edicao));
    // The row was just found and locked, so load has a value to dereference.
    const Edition stored = *load(db, e.codigo, e.edicao);
    QList<FieldEdit> fields;
    QStringList sets;
    QVariantList values;
    for (const EditionField& f : EditionFields) {
        // Each field carries what the editor showed, what was typed now and what is stored now.
        // Only fields FieldEdit::changed reports enter the SET list, and their typed values are
        // bound in the same order.
        fields << FieldEdit{
            QString::fromUtf8(f.caption), f.value(shown), f.value(shown), f.value(e), f.value(stored), f.told};
        if (fields.last().changed()) {
            sets << QLatin1String(f.column) + QStringLiteral("=?");
            values << fields.last().typed;
        }
    }
    // A refusal throws before the UPDATE, so none of this edition's fields are written.
    if (const QString refusal = FieldEdits::refusal(fields); !refusal.isEmpty())
        throw DbError(refusal);
    // When nothing changed, no UPDATE runs. The key values are appended after the SET values to
    // match the placeholders' order.
    if (!sets.isEmpty())
        db.exec(QStringLiteral("UPDATE produtos_edicoes SET %1 WHERE codigo=? AND edicao=?")
                    .arg(sets.join(QStringLiteral(", "))),
                values << e.codigo << e.edicao);
}

} // namespace

void save(const Db& db, const Edition& e, const Money& loadedStock, const std::optional<QString>& shownProduct,
          const std::optional<Edition>& shown)
{
    // Every throw below leaves before t.commit(), and both paths commit only after their last
    // write.
    Transaction t(db);
    if (shownProduct)
        if (const QString gone = ProductStore::holdProducts(db, {{e.codigo, *shownProduct}}); !gone.isEmpty())
            throw DbError(gone);
    if (shown) {
        modify(db, e, *shown);
        // On modify the stock moves only when the typed stock differs from what was loaded. A
        // difference of zero would add nothing.
        if (e.emstock != loadedStock)
            moveEditionStock(db, e, loadedStock);
        t.commit();
        return;
    }
    // On the new-edition path, a number saved meanwhile by another workstation has all its fields
    // overwritten with the typed ones.
    db.exec(QStringLiteral("INSERT INTO produtos_edicoes (codigo, edicao, preco, precocompra, iniciodevolucao, "
                           "fimdevolucao, criacao) VALUES (?, ?, ?, ?, ?, ?, ?) ON CONFLICT (codigo, edicao) DO UPDATE "
                           "SET preco=EXCLUDED.preco, precocompra=EXCLUDED.precocompra, "
                           "iniciodevolucao=EXCLUDED.iniciodevolucao, fimdevolucao=EXCLUDED.fimdevolucao, "
                           "criacao=EXCLUDED.criacao"),
            {e.codigo, e.edicao, e.preco.toVariant(), moneyVar(e.precocompra), e.iniciodevolucao, e.fimdevolucao,
             e.criacao});
    // This always runs for a new edition, so its stock row is created even when the stock is 0.
    moveEditionStock(db, e, loadedStock);
    t.commit();
}

void remove(const Db& db, int product, int edition, const std::optional<QString>& shownProduct)
{
    Transaction t(db);
    if (shownProduct)
        if (const QString taken = ProductStore::holdShown(db, {{product, *shownProduct}}).taken; !taken.isEmpty())
            throw DbError(taken + NothingRemoved);
    // The stock is read before the deletes, because it decides whether the stock row goes too.
    const Money n = stock(db, product, edition);
    db.exec(QStringLiteral("DELETE FROM produtos_edicoes WHERE codigo=? AND edicao=?"), {product, edition});
    // A stock holding a fraction, such as 0.5, has no whole unit, so its row is deleted; any whole
    // unit keeps it.
    if (n.units() == 0)
        db.exec(QStringLiteral("DELETE FROM ExistenciasJR WHERE codigo=? AND edicao=?"), {product, edition});
    t.commit();
}

QString removeQuestion(const Money& stock)
{
    // Example: a stock of 3 units asks about "3 unidades". A fractional remainder gives the plain
    // question.
    if (stock.units() != 0)
        return QStringLiteral("Existem %1 unidades desta edição em stock! Deseja mesmo apagar esta edição?")
            .arg(stock.units());
    return QStringLiteral("Deseja mesmo apagar esta edição?");
}

} // namespace Editions
