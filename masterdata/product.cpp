#include "masterdata/product.h"

#include "app/dbrow.h"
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
    return db.scalar(QStringLiteral("SELECT COALESCE(MAX(codigo), 0) + 1 FROM produtos")).toInt();
}

std::optional<ProductData> load(const Db& db, int code)
{
    const QList<QSqlRecord> rows = db.rows(QStringLiteral("SELECT * FROM produtos WHERE codigo=?"), {code});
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
    if (q.indexOf("promocao") >= 0 && q.value("promocao").toInt() == 1) {
        r.promocao = true;
        r.inicioprom = q.value("inicioprom").toDate();
        r.fimprom = q.value("fimprom").toDate();
        r.percentprom = optMoney(q.value("percentprom"));
    }

    const QList<QSqlRecord> st =
        db.rows(QStringLiteral("SELECT stkmin, stkmax, existencia FROM existencias WHERE codigo=?"), {code});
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

static const char* const ProductColumns =
    "descricao, familia, subfamilia, unidade, iva, fornecedor, ivacompra, precocompra, precovenda, precovenda2, "
    "precovenda3, dataultcompra, ultprecocompra, datacriacao, obs, retalho, composto, top, codbarras, devolucao, "
    "datadevolucao, referencia, balanca, tamcor, edicoes, precovariavel, promocao, inicioprom, fimprom, "
    "percentprom";

static bool sizedOrColoured(const ProductData& d)
{
    return !d.sizes.isEmpty() || !d.colours.isEmpty();
}

static void writeStock(const Db& db, int code, const std::optional<ProductStock>& stock,
                       const std::optional<Money>& loaded, const QDate& day)
{
    const QDate when = StockAdjustment::changedNowOn(day);
    if (!stock) {
        // The balance goes with the row: what it held leaves the stock that day.
        const QList<QSqlRecord> gone =
            db.rows(QStringLiteral("DELETE FROM existencias WHERE codigo=? RETURNING existencia"), {code});
        if (!gone.isEmpty())
            StockAdjustment::recordMoved(db, when, code, -DbRow(gone[0]).toMoney(QStringLiteral("existencia")));
        return;
    }
    // Limits are set outright; the quantity moves by the change typed on screen (a NULL balance counts as 0).
    const Money delta = stock->existencia - loaded.value_or(Money());
    const bool had = db.scalar(QStringLiteral("SELECT 1 FROM existencias WHERE codigo=? FOR UPDATE"), {code}).isValid();
    db.exec(
        QStringLiteral("INSERT INTO existencias (codigo, serie, stkmin, stkmax, existencia) VALUES (?, 0, ?, ?, ?) "
                       "ON CONFLICT (codigo) DO UPDATE SET stkmin=EXCLUDED.stkmin, stkmax=EXCLUDED.stkmax, "
                       "existencia=COALESCE(existencias.existencia, 0) + ?"),
        {code, stock->stkmin.toVariant(), stock->stkmax.toVariant(), stock->existencia.toVariant(), delta.toVariant()});
    // A new row holds what was typed, an existing one moved by the change.
    StockAdjustment::recordMoved(db, when, code, had ? delta : stock->existencia);
}

// Locks the product for a change of its rows: its stock row, then its own row, as every writer takes them. What is
// there of the product shown under the code; without `shown`, only whether the code is gone.
static ShownProducts lockForChange(const Db& db, int code, const std::optional<QString>& shown)
{
    lockStock(db, {code});
    const bool there = db.scalar(QStringLiteral("SELECT 1 FROM produtos WHERE codigo=? FOR UPDATE"), {code}).isValid();
    if (shown)
        return holdShown(db, {{code, *shown}});
    return there ? ShownProducts{} : ShownProducts{{code}, {}};
}

ProductSaveResult save(const Db& db, const ProductData& data, const ProductSaveRequest& req)
{
    const ProductRecord& r = data.rec;
    const bool tamcor = sizedOrColoured(data);
    const int code = req.adding ? r.codigo : req.originalCode;
    Transaction t(db);
    QVariantList values = productValues(r, tamcor);
    if (req.adding) {
        if (db.scalar(QStringLiteral("SELECT 1 FROM produtos WHERE codigo=? FOR UPDATE"), {code}).isValid())
            return ProductSaveResult::DuplicateCode;
        values.prepend(code);
        values.append(r.foto.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(r.foto));
        const int n = db.exec(QStringLiteral("INSERT INTO produtos (codigo, %1, foto) VALUES (?%2) "
                                             "ON CONFLICT (codigo) DO NOTHING")
                                  .arg(QLatin1String(ProductColumns), QStringLiteral(", ?").repeated(31)),
                              values);
        if (n == 0)
            return ProductSaveResult::DuplicateCode;
    } else {
        if (!req.shown)
            throw std::logic_error("a product is modified as it was shown");
        const ShownProducts there = lockForChange(db, code, req.shown->rec.descricao);
        if (!there.gone.isEmpty())
            return ProductSaveResult::Missing;
        if (!there.taken.isEmpty())
            throw DbError(there.taken + NothingWritten);
        const QStringList columns = QString::fromLatin1(ProductColumns).split(QStringLiteral(", "));
        const QVariantList shown = productValues(req.shown->rec, sizedOrColoured(*req.shown));
        QStringList sets;
        QVariantList changed;
        for (qsizetype i = 0; i < columns.size(); ++i) {
            if (shown[i] == values[i])
                continue;
            sets << columns[i] + QStringLiteral("=?");
            changed << values[i];
        }
        if (req.pictureChanged) {
            sets << QStringLiteral("foto=?");
            changed << (r.foto.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(r.foto));
        }
        if (!sets.isEmpty()) {
            changed << code;
            db.exec(QStringLiteral("UPDATE produtos SET %1 WHERE codigo=?").arg(sets.join(QStringLiteral(", "))),
                    changed);
        }
    }

    writeStock(db, code, data.stock, req.loadedQuantity, req.day);

    db.exec(QStringLiteral("DELETE FROM propext WHERE codigo=?"), {code});
    for (const ProductCharacteristic& c : data.characteristics)
        db.exec(QStringLiteral("INSERT INTO propext (codigo, prop, valstr, valcor) VALUES (?, ?, ?, ?)"),
                {code, c.prop, c.valstr, c.valcor});
    db.exec(QStringLiteral("DELETE FROM produtos_tamanhos WHERE codigo=?"), {code});
    for (const ProductSize& s : data.sizes)
        db.exec(QStringLiteral("INSERT INTO produtos_tamanhos (codigo, tamanho, precovenda1, precovenda2, precovenda3, "
                               "precocompra) VALUES (?, ?, ?, ?, ?, ?)"),
                {code, s.tamanho, moneyVar(s.precovenda1), moneyVar(s.precovenda2), moneyVar(s.precovenda3),
                 moneyVar(s.precocompra)});
    db.exec(QStringLiteral("DELETE FROM produtos_cores WHERE codigo=?"), {code});
    for (int c : data.colours)
        db.exec(QStringLiteral("INSERT INTO produtos_cores (codigo, cor) VALUES (?, ?) ON CONFLICT DO NOTHING"),
                {code, c});
    t.commit();
    return ProductSaveResult::Saved;
}

QString removalRefusal(const Db& db, int code)
{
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
        cases << QStringLiteral("WHEN EXISTS (%1) THEN %2").arg(QString::fromUtf8(n.sql)).arg(cases.size());
        params << code;
    }
    const QVariant first = db.scalar(QStringLiteral("SELECT CASE %1 END").arg(cases.join(QLatin1Char(' '))), params);
    return first.isNull() ? QString() : QString::fromUtf8(names[first.toInt()].refusal);
}

ShownProducts holdShown(const Db& db, const QList<NamedProduct>& shown, const QSet<int>& stored)
{
    QList<int> wanted;
    for (const NamedProduct& n : shown)
        wanted << n.codigo;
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
        refusal = removalRefusal(db, code);
        if (!refusal.isEmpty())
            return;
        for (const char* table : {"propext", "existencias", "ExistenciasCT", "produtos_tamanhos", "produtos_cores",
                                  "produtos_edicoes", "ExistenciasJR", "movstock", "produtos"})
            db.exec(QStringLiteral("DELETE FROM %1 WHERE codigo=?").arg(QLatin1String(table)), {code});
    });
    return refusal;
}

} // namespace ProductStore

int Ean13CheckDigit(const QString& twelveDigits)
{
    int sum = 0;
    for (int i = 0; i < 6; ++i)
        sum += twelveDigits[2 * i].digitValue() + 3 * twelveDigits[2 * i + 1].digitValue();
    const int check = 10 - sum % 10;
    return check == 10 ? 0 : check;
}

QString AutoBarcode(qint64 code)
{
    const QString n = QString::number(code);
    if (code < 0 || n.size() > 9)
        return {};
    const QString s = QStringLiteral("560") + n.rightJustified(9, u'0');
    return s + QString::number(Ean13CheckDigit(s));
}
