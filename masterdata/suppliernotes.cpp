/*
 * Reads, checks, saves and removes supplier delivery notes and supplier returns. Both kinds share
 * one code path: tables() picks each kind's table names and stock sign. In save(), all in one
 * transaction, a stored note is first undone by undoStored (its balances put back, its rows
 * deleted). Then the products are locked and held, a new note gets a number, the caller's
 * writeLines writes the lines, and the header is inserted again. The header's xmin, read back as
 * versao, is the version the next save of that note must still find. Every undo and rewrite is
 * also recorded through StockAdjustment::recordUndone.
 */
#include "masterdata/suppliernotes.h"

#include "app/dbrow.h"
#include "app/dockind.h"
#include "app/globals.h"
#include "app/lockorder.h"
#include "app/pagedquery.h"
#include "masterdata/documentversion.h"
#include "masterdata/isoweek.h"
#include "masterdata/product.h"
#include "masterdata/stockadjustment.h"

#include <QSet>
#include <QSqlRecord>

namespace SupplierNotes {

namespace {

// Every query here takes its table names, quantity column, sign and messages from one of these, so
// the two kinds differ only in what tables() returns.
struct Tables
{
    QString header, lines, quantity;
    int sign;        // how the stored quantity moves the stock back
    DocKind doc;     // the numbering
    QString missing; // a saved note that is gone
    QString changed; // a saved note saved again on another workstation since it was opened
};

// A delivery's stored qtd moves stock back at -1, so undoing a delivery takes the goods off again;
// a return's devolver moves it at +1. Any kind other than Delivery gets the return's tables.
Tables tables(SupplierNoteKind kind)
{
    if (kind == SupplierNoteKind::Delivery)
        return {QStringLiteral("guiasforn"),
                QStringLiteral("guiasext"),
                QStringLiteral("qtd"),
                -1,
                DocKind::SupplierDelivery,
                QStringLiteral("A guia %1 já não existe."),
                QStringLiteral("A guia %1 foi alterada noutro posto depois de ter sido aberta: abra-a de novo.")};
    return {QStringLiteral("guiasdev"),
            QStringLiteral("guiasdevext"),
            QStringLiteral("devolver"),
            +1,
            DocKind::SupplierReturn,
            QStringLiteral("A devolução %1 já não existe."),
            QStringLiteral("A devolução %1 foi alterada noutro posto depois de ter sido aberta: abra-a de novo.")};
}

// The message is decoded as UTF-8 because the Portuguese texts carry accented letters; the field
// name is plain ASCII.
CheckFailure failure(const char* message, const char* field)
{
    return {QString::fromUtf8(message), QString::fromLatin1(field)};
}

} // namespace

// Checks in a fixed order and returns only the first failure: document date present and parseable,
// supplier, supplier's number (returns only), issue date present and parseable. A delivery stops
// there; a return must also give a week that IsoWeeks::check accepts for weekYear. Fields are
// trimmed before the emptiness tests.
std::optional<CheckFailure> checkHeader(SupplierNoteKind kind, const SupplierNoteInput& in, int weekYear)
{
    const bool ret = kind == SupplierNoteKind::Return;
    if (in.data.trimmed().isEmpty())
        return failure("Falta introduzir a data do documento!", "data");
    if (!ParseShortDate(in.data))
        return failure("Data incorrecta!", "data");
    if (in.cliente.trimmed().isEmpty())
        return failure("Falta introduzir o fornecedor!", "cliente");
    if (ret && in.numforn.trimmed().isEmpty())
        return failure("Falta introduzir número de documento do fornecedor!", "numforn");
    if (in.dataguia.trimmed().isEmpty())
        return failure("Falta introduzir a data de emissão do fornecedor!", "dataguia");
    if (!ParseShortDate(in.dataguia))
        return failure("Data incorrecta!", "dataguia");
    if (!ret)
        return std::nullopt;
    if (in.semana.trimmed().isEmpty())
        return failure("Falta indicar a semana de devolução", "semana");
    // A week that is not a number reaches IsoWeeks::check as 0, since toInt returns 0 when it
    // fails.
    const QString bad = IsoWeeks::check(weekYear, in.semana.trimmed().toInt());
    if (!bad.isEmpty())
        return CheckFailure{bad, QStringLiteral("semana")};
    return std::nullopt;
}

namespace {

QString headerSql(SupplierNoteKind kind, const QString& where)
{
    // Deliveries select a constant 0 as semana so both kinds give headerOf the same columns.
    const QString week = kind == SupplierNoteKind::Return ? QStringLiteral("semana") : QStringLiteral("0 AS semana");
    // xmin changes with every save (the row is written anew), so it tells the version an editor opened.
    return QStringLiteral("SELECT numero, data, fornecedor, nomeforn, dataguia, numforn, empid, %1, "
                          "xmin::text AS versao FROM %2 WHERE %3 ORDER BY numero")
        .arg(week, tables(kind).header, where);
}

QList<SupplierNoteHeader> headers(const Db& db, SupplierNoteKind kind, const QString& where, const QVariantList& params)
{
    QList<SupplierNoteHeader> out;
    for (const QSqlRecord& r : db.rows(headerSql(kind, where), params))
        out << headerOf(r);
    return out;
}

} // namespace

// Reads the columns headerSql selects, so a delivery's semana is 0 and versao is the xmin text of
// the row when read.
SupplierNoteHeader headerOf(const QSqlRecord& r)
{
    const DbRow row(r);
    SupplierNoteHeader h;
    h.numero = row.toInt(QStringLiteral("numero"));
    h.data = row.toDate(QStringLiteral("data"));
    h.fornecedor = row.toInt(QStringLiteral("fornecedor"));
    h.nomeforn = row.toString(QStringLiteral("nomeforn"));
    h.dataguia = row.toDate(QStringLiteral("dataguia"));
    h.numforn = row.toString(QStringLiteral("numforn"));
    h.empid = row.toInt(QStringLiteral("empid"));
    h.semana = row.toInt(QStringLiteral("semana"));
    h.versao = row.toString(QStringLiteral("versao"));
    return h;
}

// A supplier of 0 or less lists every supplier through the range 0 to 999999999; otherwise both
// bounds are that supplier (12 gives 12 to 12). Both dates are inclusive.
ListQuery listQuery(SupplierNoteKind kind, int supplier, const QDate& from, const QDate& to)
{
    return {headerSql(kind, QStringLiteral("fornecedor >= ? AND fornecedor <= ? AND data >= ? AND data <= ?")),
            {supplier > 0 ? supplier : 0, supplier > 0 ? supplier : 999999999, from, to}};
}

QList<SupplierNoteHeader> list(const Db& db, SupplierNoteKind kind, int supplier, const QDate& from, const QDate& to)
{
    const ListQuery q = listQuery(kind, supplier, from, to);
    QList<SupplierNoteHeader> out;
    for (const QSqlRecord& r : db.rows(q.sql, q.params))
        out << headerOf(r);
    return out;
}

std::optional<SupplierNoteHeader> header(const Db& db, SupplierNoteKind kind, int numero)
{
    const QList<SupplierNoteHeader> h = headers(db, kind, QStringLiteral("numero = ?"), {numero});
    if (h.isEmpty())
        return std::nullopt;
    return h[0];
}

// For callers that need the note to exist: a missing number raises the kind's "no longer exists"
// message with the number filled in.
SupplierNoteHeader storedHeader(const Db& db, SupplierNoteKind kind, int numero)
{
    const std::optional<SupplierNoteHeader> h = header(db, kind, numero);
    if (!h)
        throw DbError(tables(kind).missing.arg(numero));
    return *h;
}

std::optional<DocumentSupplier> supplier(const Db& db, int code)
{
    const QList<QSqlRecord> r =
        db.rows(QStringLiteral("SELECT nome, ivaincluido FROM fornecedores WHERE codigo=?"), {code});
    if (r.isEmpty())
        return std::nullopt;
    const DbRow row(r[0]);
    return DocumentSupplier{row.toString(QStringLiteral("nome")), row.toBool(QStringLiteral("ivaincluido"))};
}

// `refusal` must point to a string and is always written. Products sharing a barcode resolve to
// the lowest codigo. An unknown barcode gives nothing. A product of another supplier is still
// returned, with the refusal text set, so the caller decides; otherwise refusal is emptied.
std::optional<SupplierProduct> productForNote(const Db& db, const QString& barcode, int supplier, QString* refusal)
{
    const QList<QSqlRecord> r =
        db.rows(QStringLiteral(
                    "SELECT codigo, descricao, precovenda, fornecedor FROM produtos WHERE codbarras=? ORDER BY codigo"),
                {barcode.trimmed()});
    if (r.isEmpty()) {
        *refusal = QStringLiteral("Código de barras desconhecido!");
        return std::nullopt;
    }
    const DbRow row(r[0]);
    SupplierProduct p{row.toInt(QStringLiteral("codigo")), row.toString(QStringLiteral("descricao")),
                      row.toMoney(QStringLiteral("precovenda")), row.toInt(QStringLiteral("fornecedor"))};
    *refusal =
        p.fornecedor != supplier ? QStringLiteral("Este produto não pertence ao fornecedor seleccionado!") : QString();
    return p;
}

// Lines of notes dated `from` or later, each quantity times -sign: a delivery of qtd 5 counts +5,
// a return of devolver 5 counts -5. The parameters follow the placeholders: factor, then date.
QString stockMovedSince(SupplierNoteKind kind, const QDate& from, QVariantList& params)
{
    const Tables t = tables(kind);
    params << -t.sign << from;
    return QStringLiteral("SELECT x.codigo, x.%1 * ? AS q, TRUE AS recorded FROM %2 x JOIN %3 h ON h.numero = x.numero "
                          "WHERE h.data >= ?")
        .arg(t.quantity, t.lines, t.header);
}

// Adds `delta` to the balance, creating the row when missing; stkmax is set only on a new row, and
// an existing row keeps its limits. A NULL balance counts as 0.
void moveStock(const Db& db, int codigo, int edicao, const Money& delta, const Money& stkmax)
{
    db.exec(QStringLiteral("INSERT INTO existencias (codigo, stkmin, stkmax, existencia) VALUES (?, 0, ?, ?) "
                           "ON CONFLICT (codigo) DO UPDATE "
                           "SET existencia = COALESCE(existencias.existencia, 0) + EXCLUDED.existencia"),
            {codigo, stkmax.toVariant(), delta.toVariant()});
    // The same delta goes to the (codigo, edicao) row of ExistenciasJR, created the same way.
    db.exec(QStringLiteral(
                "INSERT INTO ExistenciasJR (codigo, edicao, existencia) VALUES (?, ?, ?) "
                "ON CONFLICT (codigo, edicao) DO UPDATE SET existencia = COALESCE(ExistenciasJR.existencia, 0) + "
                "EXCLUDED.existencia"),
            {codigo, edicao, delta.toVariant()});
}

namespace {

// What the note's lines moved in their products' balances, dated as the note, for an undo's record: `sign` 1 when they
// are undone, -1 when they are written anew.
void recordUndone(const Db& db, SupplierNoteKind kind, int numero, int sign)
{
    // q is quantity times the table's sign times `sign`. A delivery line of qtd 5 gives -5 when
    // undone and +5 when written anew; a return line of 5 gives +5 and -5.
    const Tables t = tables(kind);
    StockAdjustment::recordUndone(
        db,
        QStringLiteral("SELECT h.data, x.codigo, x.%1 * ? AS q FROM %2 x JOIN %3 h ON h.numero = x.numero "
                       "WHERE x.numero = ?")
            .arg(t.quantity, t.lines, t.header),
        {t.sign * sign, numero});
}

// False when the note is no longer there (removed on another workstation). `version`: the one the editor
// opened; a note saved since is refused. `products`: those of the lines that replace the stored ones, locked
// with the stored lines' own, which go to `storedProducts` when given.
bool undoStored(const Db& db, SupplierNoteKind kind, int numero, const std::optional<QString>& version,
                QList<int> products = {}, QSet<int>* storedProducts = nullptr)
{
    const Tables t = tables(kind);
    // An invalid value means no header has that number: nothing is undone and the caller decides
    // what that means.
    const QVariant stored = lockDocumentVersion(db, t.header, QStringLiteral("numero"), numero);
    if (!stored.isValid())
        return false;
    // Without a version, as in a removal, any stored version is accepted.
    if (version && stored.toString() != *version)
        throw DbError(t.changed.arg(numero) + QStringLiteral(" Não foi gravada."));
    // The stored lines' products join the caller's, so one lockStock call covers old and new lines
    // alike.
    for (const QSqlRecord& r : db.rows(QStringLiteral("SELECT codigo FROM %1 WHERE numero=?").arg(t.lines), {numero})) {
        products << DbRow(r).toInt(QStringLiteral("codigo"));
        if (storedProducts)
            storedProducts->insert(products.last());
    }
    lockStock(db, products);
    // Recorded before the balances change and the rows are deleted, because its query reads the
    // stored lines and the header's date.
    recordUndone(db, kind, numero, 1);
    // Summed per balance row: an UPDATE ... FROM applies one source row per target only.
    db.exec(QStringLiteral("UPDATE existencias e SET existencia = COALESCE(e.existencia, 0) + s.q FROM "
                           "(SELECT codigo, SUM(%1) * ? AS q FROM %2 WHERE numero=? GROUP BY codigo) s "
                           "WHERE e.codigo = s.codigo")
                .arg(t.quantity, t.lines),
            {t.sign, numero});
    // As for existencias, only rows already there change; a (codigo, edicao) without a row takes
    // nothing.
    db.exec(QStringLiteral("UPDATE ExistenciasJR e SET existencia = COALESCE(e.existencia, 0) + s.q FROM "
                           "(SELECT codigo, edicao, SUM(%1) * ? AS q FROM %2 WHERE numero=? GROUP BY codigo, edicao) s "
                           "WHERE e.codigo = s.codigo AND e.edicao = s.edicao")
                .arg(t.quantity, t.lines),
            {t.sign, numero});
    // Header and lines are deleted last, after every step that reads them; a later save inserts
    // them again under the same number.
    db.exec(QStringLiteral("DELETE FROM %1 WHERE numero=?").arg(t.header), {numero});
    db.exec(QStringLiteral("DELETE FROM %1 WHERE numero=?").arg(t.lines), {numero});
    return true;
}

void insertHeader(const Db& db, SupplierNoteKind kind, const SupplierNoteHeader& h)
{
    if (kind == SupplierNoteKind::Delivery)
        db.exec(QStringLiteral("INSERT INTO guiasforn (numero, data, fornecedor, nomeforn, dataguia, numforn, empid) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                {h.numero, h.data, h.fornecedor, h.nomeforn, h.dataguia, h.numforn, h.empid});
    else
        db.exec(QStringLiteral("INSERT INTO guiasdev (numero, data, fornecedor, nomeforn, dataguia, numforn, empid, "
                               "semana) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                {h.numero, h.data, h.fornecedor, h.nomeforn, h.dataguia, h.numforn, h.empid, h.semana});
}

} // namespace

// `stored` is the editor's header. A numero of 0 or less means a new note. On success `stored`
// gets the number and the new versao; on a throw it is left as it was, since h is copied back only
// after the transaction. `writeLines` writes the lines for the number it is given, inside the
// transaction.
int save(const Db& db, SupplierNoteKind kind, SupplierNoteHeader& stored,
         const QList<ProductStore::NamedProduct>& products, const std::function<void(int numero)>& writeLines)
{
    QList<int> codes;
    for (const ProductStore::NamedProduct& p : products)
        codes << p.codigo;
    SupplierNoteHeader h;
    db.transact([&] {
        h = stored;
        // The stock rows in product order, then the number last, as a till's sale locks them.
        const bool saved = h.numero > 0;
        QSet<int> storedProducts;
        if (saved) {
            // Removed meanwhile: writing it again would bring back its number and its stock.
            if (!undoStored(db, kind, h.numero, h.versao, codes, &storedProducts))
                throw DbError(tables(kind).missing.arg(h.numero) + QStringLiteral(" Não foi gravada."));
        } else {
            lockStock(db, codes);
        }
        // The products the lines name, held after the stock rows: one removed while the editor kept its line, or
        // whose code went to another product since, is refused rather than written under a code that is not its.
        if (const QString gone = ProductStore::holdProducts(db, products, storedProducts); !gone.isEmpty())
            throw DbError(gone);
        // A number is drawn only after every lock, and only for a new note; a saved note keeps its
        // own.
        if (!saved)
            h.numero = nextDocumentNumber(db, tables(kind).doc);
        // Lines before the header, in the same transaction, so a failure in writeLines leaves
        // neither.
        writeLines(h.numero);
        insertHeader(db, kind, h);
        // The rewritten lines are recorded with sign -1, pairing with the undo undoStored
        // recorded. A new note records nothing here.
        if (saved)
            recordUndone(db, kind, h.numero, -1);
        // Read after the insert: the new row's xmin is the version the editor must present on its
        // next save.
        h.versao =
            db.scalar(QStringLiteral("SELECT xmin::text FROM %1 WHERE numero=?").arg(tables(kind).header), {h.numero})
                .toString();
    });
    stored = h;
    return h.numero;
}

void remove(const Db& db, SupplierNoteKind kind, int numero)
{
    // A note already gone leaves nothing to do: undoStored's false is ignored here, unlike in
    // save.
    db.transact([&] { undoStored(db, kind, numero, std::nullopt); });
}

} // namespace SupplierNotes
