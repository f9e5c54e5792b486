/*
 * Handles direct product entry: a session's lines are added to, listed from and removed from
 * insertprod, each keyed by its autof. confirm runs confirmOnce in one transaction. confirmOnce
 * locks the stock rows, holds the products the lines show, writes prices and stock, and gathers
 * labels. Single labels are collected in the Outcome, and sheet labels go to the session's label
 * rows. print then prints the Outcome, reading the sheet back from those rows, so it must follow
 * confirm for the same session.
 */
#include "masterdata/directentry.h"

#include "app/dbrow.h"
#include "app/lockorder.h"
#include "masterdata/product.h"
#include "masterdata/stockadjustment.h"

#include <QSqlRecord>

namespace DirectEntry {

std::optional<Product> findProduct(const Db& db, int codigo)
{
    const QList<QSqlRecord> r =
        db.rows(QStringLiteral("SELECT descricao, precovenda FROM produtos WHERE codigo = ?"), {codigo});
    if (r.isEmpty())
        return std::nullopt;
    const DbRow p(r[0]);
    return Product{p.toString(QStringLiteral("descricao")), p.toMoney(QStringLiteral("precovenda"))};
}

// The list and the label rows are emptied together or not at all.
void start(const Db& db, int sessao)
{
    Transaction tr(db);
    db.exec(QStringLiteral("DELETE FROM insertprod WHERE sessao = ?"), {sessao});
    LabelRows::clear(db, sessao);
    tr.commit();
}

int add(const Db& db, int sessao, const Line& l)
{
    return db
        .scalar(QStringLiteral("INSERT INTO insertprod (codigo, descricao, pvp, etiquetas, qtd, sessao) "
                               "VALUES (?, ?, ?, ?, ?, ?) RETURNING autof"),
                {l.codigo, l.descricao, l.pvp.toVariant(), l.etiquetas, l.qtd.toVariant(), sessao})
        .toInt();
}

// Matching the session too keeps an autof from removing another session's line.
void remove(const Db& db, int sessao, int autof)
{
    db.exec(QStringLiteral("DELETE FROM insertprod WHERE autof = ? AND sessao = ?"), {autof, sessao});
}

// autof order is the order the lines were added.
QList<Line> lines(const Db& db, int sessao)
{
    QList<Line> out;
    for (const QSqlRecord& rec : db.rows(QStringLiteral("SELECT autof, codigo, descricao, pvp, etiquetas, qtd "
                                                        "FROM insertprod WHERE sessao = ? ORDER BY autof"),
                                         {sessao})) {
        const DbRow r(rec);
        out.append({r.toInt(QStringLiteral("autof")), r.toInt(QStringLiteral("codigo")),
                    r.toString(QStringLiteral("descricao")), r.toMoney(QStringLiteral("pvp")),
                    r.toInt(QStringLiteral("etiquetas")), r.toMoney(QStringLiteral("qtd"))});
    }
    return out;
}

static void confirmOnce(const Db& db, int sessao, const LabelSettings& s, int startLabel, const QDate& day,
                        Outcome& out)
{
    const auto format = LabelFormat(s.LabelType);
    const bool sheet = s.LabelType >= 1 && s.LabelType <= 4;
    // Cleared first, so a rerun of the body does not repeat the labels of an earlier run.
    LabelRows::clear(db, sessao);
    const QList<Line> entered = lines(db, sessao);
    // The stock rows in product order, as a till's sale locks them, before the lines move them in their order.
    QList<int> products;
    for (const Line& l : entered)
        products << l.codigo;
    lockStock(db, products);
    // Held after them: a line whose code went to another product since it was listed would write that one's price
    // and stock. A line whose product is gone and its code free is passed over.
    QList<ProductStore::NamedProduct> shown;
    for (const Line& l : entered)
        shown << ProductStore::NamedProduct{l.codigo, l.descricao};
    if (const QString taken = ProductStore::holdShown(db, shown).taken; !taken.isEmpty())
        throw DbError(taken + NothingWritten);
    for (const Line& l : entered) {
        // Lines with a quantity of 0 or less change neither price nor stock, but their labels
        // still print.
        if (l.qtd > Money()) {
            // The stock insert selects from produtos, so a product that is gone affects no row.
            // The move is recorded only when a row was written.
            db.exec(QStringLiteral("UPDATE produtos SET precovenda = ? WHERE codigo = ?"),
                    {l.pvp.toVariant(), l.codigo});
            // A delivery raises the replenishment level only when it was lower: it is a level, not a quantity.
            if (db.exec(QStringLiteral("INSERT INTO existencias (codigo, existencia, stkmin, stkmax) "
                                       "SELECT codigo, ?, 0, ? FROM produtos WHERE codigo = ? "
                                       "ON CONFLICT (codigo) DO UPDATE SET "
                                       "existencia = COALESCE(existencias.existencia, 0) + EXCLUDED.existencia, "
                                       "stkmax = GREATEST(COALESCE(existencias.stkmax, 0), EXCLUDED.stkmax)"),
                        {l.qtd.toVariant(), l.qtd.toVariant(), l.codigo}) > 0)
                StockAdjustment::recordMoved(db, day, l.codigo, l.qtd);
        }
        // Labels are skipped when none are asked for, or when the format is neither individual nor
        // a sheet type 1 to 4.
        if (l.etiquetas <= 0 || (format != LabelFormat::Individual && !sheet))
            continue;
        // Read again after the update, so the label carries the price as stored now.
        const QList<QSqlRecord> rows = db.rows(
            QStringLiteral("SELECT descricao, referencia, precovenda, codbarras FROM produtos WHERE codigo = ?"),
            {l.codigo});
        if (rows.isEmpty())
            continue;
        const DbRow p(rows[0]);
        ShelfLabel label{s.Titulo, QString::number(l.codigo), p.toString(QStringLiteral("descricao")),
                         p.toMoney(QStringLiteral("precovenda")), p.toString(QStringLiteral("codbarras"))};
        if (!sheet) {
            // Only single labels show the reference in place of the description.
            if (s.ByReference)
                label.descricao = p.toString(QStringLiteral("referencia"));
            for (int i = 0; i < l.etiquetas; ++i)
                out.single.append(label);
        } else {
            LabelRows::add(db, sessao, label, l.etiquetas);
            out.sheet = true;
        }
    }
    // For example, starting at label 3 adds 2 blanks. A start of 0 or 1 adds none.
    if (out.sheet)
        LabelRows::addBlanks(db, sessao, std::max(0, startLabel - 1));
}

Outcome confirm(const Db& db, int sessao, const LabelSettings& s, int startLabel, const QDate& day)
{
    Outcome out;
    // `out` is reset at each run of the body, so a repeated run keeps nothing from an earlier one.
    db.transact([&] {
        out = Outcome();
        confirmOnce(db, sessao, s, startLabel, day, out);
    });
    return out;
}

bool print(const Db& db, int sessao, const LabelSettings& s, const Outcome& o)
{
    // Single labels print first, one job each, and the first failure stops before the sheet.
    for (const ShelfLabel& label : o.single)
        if (!SingleLabelReport(label, s)->print())
            return false;
    // The sheet is built from the session's label rows as confirm left them.
    return !o.sheet || LabelSheetReport(LabelFormat(s.LabelType), LabelRows::read(db, sessao), s)->print();
}

} // namespace DirectEntry
