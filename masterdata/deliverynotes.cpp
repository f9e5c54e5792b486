/*
 * Loads and saves supplier delivery notes, and turns an editor's typed line into a checked
 * DeliveryLine. The header goes through SupplierNotes under the Delivery kind, and the lines live
 * in guiasext. save hands the lines' codes and descriptions to SupplierNotes::save. That call
 * invokes the callback with the note's number to move stock, write the edition rows and insert the
 * lines. makeLine checks the fields in order, fills defaults for empty ones and stops at the first
 * bad field.
 */
#include "masterdata/deliverynotes.h"

#include "app/dbrow.h"
#include "masterdata/isoweek.h"
#include "masterdata/product.h"

#include <QSqlRecord>

namespace DeliveryNotes {

DeliveryNote load(const Db& db, int numero)
{
    DeliveryNote note;
    note.header = SupplierNotes::storedHeader(db, SupplierNoteKind::Delivery, numero);
    for (const QSqlRecord& r :
         db.rows(QStringLiteral("SELECT codigo, edicao, descricao, codbarras, preco, qtd, semana, "
                                "iniciodev, fimdev, criacao FROM guiasext WHERE numero=? "
                                "ORDER BY id"),
                 {numero})) {
        const DbRow row(r);
        DeliveryLine l;
        l.codigo = row.toInt(QStringLiteral("codigo"));
        l.edicao = row.toInt(QStringLiteral("edicao"));
        l.descricao = row.toString(QStringLiteral("descricao"));
        // Trimmed, as makeLine trims the typed barcode.
        l.codbarras = row.toString(QStringLiteral("codbarras")).trimmed();
        l.preco = row.toMoney(QStringLiteral("preco"));
        l.qtd = row.toInt(QStringLiteral("qtd"));
        l.semana = row.toInt(QStringLiteral("semana"));
        l.iniciodev = row.toDate(QStringLiteral("iniciodev"));
        l.fimdev = row.toDate(QStringLiteral("fimdev"));
        l.criacao = row.toDate(QStringLiteral("criacao"));
        note.lines << l;
    }
    return note;
}

int save(const Db& db, DeliveryNote& note)
{
    // Each line's code with the description it shows, for SupplierNotes::save.
    QList<ProductStore::NamedProduct> products;
    for (const DeliveryLine& l : note.lines)
        products << ProductStore::NamedProduct{l.codigo, l.descricao};
    return SupplierNotes::save(db, SupplierNoteKind::Delivery, note.header, products, [&](int numero) {
        // Ids restart at 1 for each save, so a note's lines are numbered 1 to n.
        int id = 0;
        for (const DeliveryLine& l : note.lines) {
            // The same quantity, in Money units, is passed as both amounts moveStock takes.
            const Money q = Money::fromUnits(l.qtd);
            SupplierNotes::moveStock(db, l.codigo, l.edicao, q, q);
            // The edition's purchase price is copied from the product's current precocompra. On
            // conflict every column is replaced, so the latest saved note sets the edition's price
            // and dates.
            db.exec(QStringLiteral("INSERT INTO produtos_edicoes (codigo, edicao, preco, precocompra, iniciodevolucao, "
                                   "fimdevolucao, criacao) VALUES (?, ?, ?, (SELECT precocompra FROM produtos WHERE "
                                   "codigo=?), ?, ?, ?) ON CONFLICT (codigo, edicao) DO UPDATE SET "
                                   "preco=EXCLUDED.preco, precocompra=EXCLUDED.precocompra, "
                                   "iniciodevolucao=EXCLUDED.iniciodevolucao, fimdevolucao=EXCLUDED.fimdevolucao, "
                                   "criacao=EXCLUDED.criacao"),
                    {l.codigo, l.edicao, l.preco.toVariant(), l.codigo, l.iniciodev, l.fimdev, l.criacao});
            db.exec(
                QStringLiteral("INSERT INTO guiasext (numero, id, codigo, edicao, codbarras, descricao, preco, "
                               "semana, iniciodev, fimdev, qtd, criacao) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {numero, ++id, l.codigo, l.edicao, l.codbarras, l.descricao, l.preco.toVariant(), l.semana, l.iniciodev,
                 l.fimdev, l.qtd, l.criacao});
        }
    });
}

std::optional<CheckFailure> makeLine(const DeliveryLineInput& in, const QDate& workDate, DeliveryLine* out)
{
    auto fail = [](const char* message, const char* field) {
        return CheckFailure{QString::fromUtf8(message), QString::fromLatin1(field)};
    };
    // Each failure returns before `out` is written, so `out` changes only on success.
    if (in.codbarras.trimmed().isEmpty())
        return fail("Falta introduzir o código de barras", "codbarras");
    DeliveryLine l;
    l.codbarras = in.codbarras.trimmed();
    // A code that is not a number reads as 0 and is refused like an unknown barcode.
    l.codigo = in.codigo.trimmed().toInt();
    l.descricao = in.descricao;
    if (l.codigo <= 0)
        return fail("Código de barras desconhecido!", "codbarras");
    bool ok = false;
    l.edicao = in.edicao.trimmed().toInt(&ok);
    if (!ok || l.edicao < 0)
        return fail("Nº de edição incorrecto!", "edicao");
    // When the quantity is empty, `ok` still holds true from the edition check above.
    l.qtd = in.qtd.trimmed().isEmpty() ? 1 : in.qtd.trimmed().toInt(&ok);
    if (!ok)
        return fail("Quantidade incorrecta", "qtd");
    // ShortestAmount gives no value for text it cannot read. Its result is taken to parse as Money
    // below.
    const std::optional<QString> price = in.preco.trimmed().isEmpty() ? QStringLiteral("0") : ShortestAmount(in.preco);
    if (!price)
        return fail("Preço incorrecto!", "preco");
    l.preco = *Money::parse(*price);
    if (in.semana.trimmed().isEmpty())
        return fail("Falta indicar a semana de devolução", "semana");
    l.semana = in.semana.trimmed().toInt(&ok);
    if (!ok)
        return fail("Semana incorrecta!", "semana");
    // The week is checked against the ISO week-year of the work date.
    if (const QString bad = IsoWeeks::check(IsoWeeks::of(workDate).year, l.semana); !bad.isEmpty())
        return CheckFailure{bad, QStringLiteral("semana")};
    // An empty field takes the default. Otherwise, no value from ParseShortDate means the date is
    // refused.
    const auto date = [&](const QString& text, const QDate& otherwise) -> std::optional<QDate> {
        if (text.trimmed().isEmpty())
            return otherwise;
        return ParseShortDate(text);
    };
    const std::optional<QDate> criacao = date(in.criacao, workDate);
    if (!criacao)
        return fail("Data incorrecta!", "criacao");
    const std::optional<QDate> inicio = date(in.iniciodev, workDate);
    if (!inicio)
        return fail("Data incorrecta!", "iniciodev");
    // The end defaults to the start already resolved, which may itself be the work date.
    const std::optional<QDate> fim = date(in.fimdev, *inicio);
    if (!fim)
        return fail("Data incorrecta!", "fimdev");
    l.criacao = *criacao;
    l.iniciodev = *inicio;
    l.fimdev = *fim;
    *out = l;
    return std::nullopt;
}

} // namespace DeliveryNotes
