#include "masterdata/editions.h"

#include "masterdata/fieldrules.h"

namespace Editions {

int nextNumber(const Db& db, int product)
{
    return db
        .scalar(QStringLiteral("SELECT COALESCE(MAX(edicao), 0) + 1 FROM produtos_edicoes WHERE codigo=?"), {product})
        .toInt();
}

Money stock(const Db& db, int product, int edition)
{
    const QVariant v = db.scalar(QStringLiteral("SELECT existencia FROM ExistenciasJR WHERE codigo=? AND edicao=?"),
                                 {product, edition});
    return v.isValid() ? Money::fromSql(v) : Money();
}

static Money amountOr0(const QString& text)
{
    const std::optional<QString> s = ShortestAmount(text);
    return s ? *Money::parse(*s) : Money();
}

Edition withDefaults(const EditionInput& in, const QDate& workDate)
{
    Edition e;
    e.codigo = in.codigo;
    e.edicao = in.edicao.trimmed().toInt();
    e.preco = amountOr0(in.preco);
    e.precocompra = amountOr0(in.precocompra);
    e.criacao = ParseShortDate(in.criacao).value_or(workDate);
    e.iniciodevolucao = ParseShortDate(in.iniciodev).value_or(workDate);
    e.fimdevolucao = ParseShortDate(in.fimdev).value_or(e.iniciodevolucao);
    e.emstock = amountOr0(in.emstock);
    return e;
}

void save(const Db& db, const Edition& e, const Money& loadedStock)
{
    Transaction t(db);
    db.exec(QStringLiteral("INSERT INTO produtos_edicoes (codigo, edicao, preco, precocompra, iniciodevolucao, "
                           "fimdevolucao, criacao) VALUES (?, ?, ?, ?, ?, ?, ?) ON CONFLICT (codigo, edicao) DO UPDATE "
                           "SET preco=EXCLUDED.preco, precocompra=EXCLUDED.precocompra, "
                           "iniciodevolucao=EXCLUDED.iniciodevolucao, fimdevolucao=EXCLUDED.fimdevolucao, "
                           "criacao=EXCLUDED.criacao"),
            {e.codigo, e.edicao, e.preco.toVariant(), e.precocompra.toVariant(), e.iniciodevolucao, e.fimdevolucao,
             e.criacao});
    db.exec(QStringLiteral(
                "INSERT INTO ExistenciasJR (codigo, existencia, edicao) VALUES (?, ?, ?) "
                "ON CONFLICT (codigo, edicao) DO UPDATE SET existencia=COALESCE(ExistenciasJR.existencia, 0) + ?"),
            {e.codigo, e.emstock.toVariant(), e.edicao, (e.emstock - loadedStock).toVariant()});
    t.commit();
}

void remove(const Db& db, int product, int edition)
{
    Transaction t(db);
    const Money n = stock(db, product, edition);
    db.exec(QStringLiteral("DELETE FROM produtos_edicoes WHERE codigo=? AND edicao=?"), {product, edition});
    if (n.units() == 0)
        db.exec(QStringLiteral("DELETE FROM ExistenciasJR WHERE codigo=? AND edicao=?"), {product, edition});
    t.commit();
}

QString removeQuestion(const Money& stock)
{
    if (stock.units() != 0)
        return QStringLiteral("Existem %1 unidades desta edição em stock! Deseja mesmo apagar esta edição?")
            .arg(stock.units());
    return QStringLiteral("Deseja mesmo apagar esta edição?");
}

} // namespace Editions
