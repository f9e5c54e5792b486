/*
 * Loads and saves return notes, whose lines live in guiasdevext, and proposes lines and stock
 * figures for the editor. `lineOf` turns any row selected under the six column names into a
 * ReturnLine, which is why both `load` and `toReturn` use exactly those names (with aliases in
 * `toReturn`). `save` leaves numbering, the header and the transaction to `SupplierNotes::save`
 * and writes stock moves and lines in the callback it passes.
 */
#include "masterdata/returnnotes.h"

#include "app/dbrow.h"
#include "masterdata/product.h"

#include <QSqlRecord>

namespace ReturnNotes {

namespace {

ReturnLine lineOf(const QSqlRecord& r)
{
    // Both quantities are read as Money and cut to whole units; the barcode is trimmed.
    const DbRow row(r);
    return ReturnLine{row.toInt(QStringLiteral("codigo")),
                      row.toInt(QStringLiteral("edicao")),
                      row.toString(QStringLiteral("descricao")),
                      row.toString(QStringLiteral("codbarras")).trimmed(),
                      int(row.toMoney(QStringLiteral("qtd")).units()),
                      int(row.toMoney(QStringLiteral("devolver")).units())};
}

} // namespace

ReturnNote load(const Db& db, int numero)
{
    ReturnNote note;
    note.header = SupplierNotes::storedHeader(db, SupplierNoteKind::Return, numero);
    // `ORDER BY id` restores the order `save` wrote, because ids run 1..n in list order.
    for (const QSqlRecord& r : db.rows(QStringLiteral("SELECT codigo, edicao, descricao, codbarras, qtd, devolver "
                                                      "FROM guiasdevext WHERE numero=? ORDER BY id"),
                                       {numero}))
        note.lines << lineOf(r);
    return note;
}

int save(const Db& db, ReturnNote& note)
{
    QList<ProductStore::NamedProduct> products;
    for (const ReturnLine& l : note.lines)
        products << ProductStore::NamedProduct{l.codigo, l.descricao};
    // The callback receives the note's number, so the lines are inserted under it.
    return SupplierNotes::save(db, SupplierNoteKind::Return, note.header, products, [&](int numero) {
        // Ids restart at 1 for each save, so a resaved note's lines are numbered again from 1 in
        // list order.
        int id = 0;
        for (const ReturnLine& l : note.lines) {
            // The balance moves by minus the quantity returned, passed with the line's recorded
            // stock.
            SupplierNotes::moveStock(db, l.codigo, l.edicao, -Money::fromUnits(l.devolver), Money::fromUnits(l.qtd));
            db.exec(QStringLiteral("INSERT INTO guiasdevext (numero, id, codigo, edicao, codbarras, descricao, qtd, "
                                   "devolver) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                    {numero, ++id, l.codigo, l.edicao, l.codbarras, l.descricao, l.qtd, l.devolver});
        }
    });
}

QList<ReturnLine> toReturn(const Db& db, int supplier, const WeekPeriod& week)
{
    QList<ReturnLine> out;
    // Both `qtd` and `devolver` take `existencia`, so each proposed line returns its whole stock.
    // The return period must start by Monday and end no earlier than Sunday.
    for (const QSqlRecord& r :
         db.rows(QStringLiteral("SELECT j.codigo, j.edicao, p.descricao, p.codbarras, j.existencia AS qtd, "
                                "j.existencia AS devolver "
                                "FROM ExistenciasJR j "
                                "INNER JOIN produtos_edicoes e ON j.codigo = e.codigo AND j.edicao = e.edicao "
                                "INNER JOIN produtos p ON e.codigo = p.codigo "
                                "WHERE e.iniciodevolucao <= ? AND e.fimdevolucao >= ? AND p.fornecedor = ? "
                                "AND j.existencia > 0 ORDER BY j.codigo, j.edicao"),
                 {week.monday, week.sunday, supplier}))
        out << lineOf(r);
    return out;
}

int lastEdition(const Db& db, int product)
{
    // COALESCE turns "no editions", which is a NULL MAX, into 0.
    return db.scalar(QStringLiteral("SELECT COALESCE(MAX(edicao), 0) FROM produtos_edicoes WHERE codigo=?"), {product})
        .toInt();
}

ReturnStock stock(const Db& db, int product, int edition)
{
    const QVariant v = db.scalar(QStringLiteral("SELECT existencia FROM ExistenciasJR WHERE codigo=? AND edicao=?"),
                                 {product, edition});
    // When the edition has no balance row, the value is invalid and both figures are 0. For
    // example, a balance of -2 gives qtd -2 and devolver 0.
    const int whole = v.isValid() ? int(Money::fromSql(v).units()) : 0;
    return {whole, whole > 0 ? whole : 0};
}

} // namespace ReturnNotes
