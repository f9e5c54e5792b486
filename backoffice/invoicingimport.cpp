#include "backoffice/invoicingimport.h"

#include "app/money.h"
#include "app/startup.h"

#include <QDate>
#include <QSqlRecord>

namespace InvoicingImport {

namespace {
int whole(const QVariant& v)
{
    if (v.isNull())
        return 0;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? 1 : 0;
    return int(Money::fromSql(v).units());
}

QVariant dateOf(const QVariant& v)
{
    return v.isNull() ? QVariant() : QVariant(v.toDateTime().date());
}

QVariant first4(const QVariant& v)
{
    return v.isNull() ? QVariant() : QVariant(v.toString().left(4));
}

QVariant price(const QVariant& v, int vat, bool includesVat)
{
    if (v.isNull())
        return {};
    const Money p = Money::fromSql(v);
    return (includesVat ? p : Money::mulDiv(p, Money::fromUnits(100 + vat), Money::fromUnits(100))).toVariant();
}

QVariant money(const QVariant& v)
{
    return v.isNull() ? QVariant() : Money::fromSql(v).toVariant();
}

QString marks(int n)
{
    return QStringList(n, QStringLiteral("?")).join(QStringLiteral(", "));
}

// Copies the source rows through `map` into `table` (emptied first).
void replace(const Db& local, const Db& fact, const QString& table, const QStringList& columns,
             const std::function<QVariantList(const QSqlRecord&)>& map)
{
    local.exec(QStringLiteral("DELETE FROM %1").arg(table));
    const QString insert =
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, columns.join(", "), marks(columns.size()));
    for (const QSqlRecord& r : fact.rows(QStringLiteral("SELECT * FROM %1").arg(table)))
        local.exec(insert, map(r));
}
} // namespace

void Run(const Db& local, const Db& fact, bool pricesIncludeVat, const std::function<void()>& step)
{
    auto advance = [&] {
        if (step)
            step();
    };
    auto f = [](const QSqlRecord& r, const char* name) { return r.value(QString::fromLatin1(name)); };

    Transaction tr(local);
    advance();
    replace(local, fact, QStringLiteral("familias"), {QStringLiteral("codigo"), QStringLiteral("descricao")},
            [&](const QSqlRecord& r) { return QVariantList{f(r, "codigo"), f(r, "descricao")}; });
    advance();
    replace(local, fact, QStringLiteral("subfamilias"),
            {QStringLiteral("codigo"), QStringLiteral("descricao"), QStringLiteral("familia")},
            [&](const QSqlRecord& r) { return QVariantList{f(r, "codigo"), f(r, "descricao"), f(r, "familia")}; });
    advance();
    // A rate is known by its percentage here: code and factor are the same whole number.
    replace(local, fact, QStringLiteral("iva"),
            {QStringLiteral("codigo"), QStringLiteral("factor"), QStringLiteral("descricao")},
            [&](const QSqlRecord& r) {
                const int factor = whole(f(r, "factor"));
                return QVariantList{factor, factor, f(r, "descricao")};
            });
    advance();
    replace(local, fact, QStringLiteral("unidades"), {QStringLiteral("codigo"), QStringLiteral("descricao")},
            [&](const QSqlRecord& r) { return QVariantList{f(r, "codigo"), f(r, "descricao")}; });
    advance();
    replace(local, fact, QStringLiteral("existencias"),
            {QStringLiteral("codigo"), QStringLiteral("stkmin"), QStringLiteral("stkmax"), QStringLiteral("existencia")},
            [&](const QSqlRecord& r) {
                return QVariantList{f(r, "codigo"), money(f(r, "stkmin")), money(f(r, "stkmax")),
                                    Money::fromSql(f(r, "existencia")).toVariant()}; // a balance is never NULL
            });
    advance();

    local.exec(QStringLiteral("CREATE TEMP TABLE sync_fornecedores ON COMMIT DROP AS "
                              "SELECT codigo, codpostal1 FROM fornecedores"));
    replace(local, fact, QStringLiteral("fornecedores"),
            QStringLiteral("codigo nome morada codpostal codpostal1 localidade telefone fax telemovel email web "
                           "datacriacao contribuinte ivaincluido obs")
                .split(u' '),
            [&](const QSqlRecord& r) {
                return QVariantList{f(r, "codigo"),      f(r, "designacao"),   f(r, "morada"),
                                    first4(f(r, "codpostal")), QString(),      f(r, "localidade"),
                                    f(r, "telefone1"),   f(r, "fax"),          f(r, "telemovel"),
                                    f(r, "email"),       f(r, "web"),          dateOf(f(r, "datacriacao")),
                                    f(r, "contribuinte"), whole(f(r, "ivaincluido")), f(r, "obs")};
            });
    local.exec(QStringLiteral("UPDATE fornecedores SET codpostal1 = o.codpostal1 FROM sync_fornecedores o "
                              "WHERE fornecedores.codigo = o.codigo"));
    advance();

    QStringList kept{QStringLiteral("tamcor"), QStringLiteral("edicoes"), QStringLiteral("precovariavel"),
                     QStringLiteral("top"), QStringLiteral("balanca")};
    for (const char* c : {"promocao", "inicioprom", "fimprom", "percentprom"})
        if (local.tableHasColumn(QStringLiteral("produtos"), QString::fromLatin1(c)))
            kept << QString::fromLatin1(c);
    local.exec(QStringLiteral("CREATE TEMP TABLE sync_produtos ON COMMIT DROP AS SELECT codigo, %1 FROM produtos")
                   .arg(kept.join(", ")));
    replace(local, fact, QStringLiteral("produtos"),
            QStringLiteral("codigo descricao familia subfamilia unidade iva fornecedor foto precocompra precovenda "
                           "dataultcompra ultprecocompra datacriacao obs retalho composto ultprecovenda top ivacompra "
                           "codbarras devolucao datadevolucao referencia balanca precovenda2 precovenda3")
                .split(u' '),
            [&](const QSqlRecord& r) {
                const int vat = whole(f(r, "ivavenda"));
                const QVariant returned = dateOf(f(r, "devolucao"));
                return QVariantList{f(r, "codigo"),
                                    f(r, "descricao"),
                                    f(r, "familia"),
                                    f(r, "subfamilia"),
                                    f(r, "unidade"),
                                    vat,
                                    f(r, "fornecedor"),
                                    f(r, "foto"),
                                    money(f(r, "precocompra")),
                                    price(f(r, "precovenda1"), vat, pricesIncludeVat),
                                    dateOf(f(r, "dataultcompra")),
                                    money(f(r, "ultprecocompra")),
                                    dateOf(f(r, "datacriacao")),
                                    f(r, "obs"),
                                    whole(f(r, "retalho")),
                                    0,
                                    0,
                                    0,
                                    whole(f(r, "ivacompra")),
                                    f(r, "codbarras"),
                                    returned.isNull() ? 0 : 1,
                                    returned,
                                    f(r, "referencia"),
                                    whole(f(r, "balanca")),
                                    price(f(r, "precovenda2"), vat, pricesIncludeVat),
                                    price(f(r, "precovenda3"), vat, pricesIncludeVat)};
            });
    QStringList sets;
    for (const QString& c : kept)
        sets << QStringLiteral("%1 = o.%1").arg(c);
    local.exec(QStringLiteral("UPDATE produtos SET %1 FROM sync_produtos o WHERE produtos.codigo = o.codigo")
                   .arg(sets.join(", ")));
    advance();

    for (const QSqlRecord& r : fact.rows(QStringLiteral("SELECT * FROM Clientes")))
        local.exec(QStringLiteral(
                       "INSERT INTO clientes (codigo, nome, morada, codpostal, localidade, telefone, fax, telemovel, "
                       "email, web, obs, datacriacao, valormov, valordivida, contribuinte) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (codigo) DO UPDATE SET "
                       "nome = EXCLUDED.nome, morada = EXCLUDED.morada, codpostal = EXCLUDED.codpostal, "
                       "localidade = EXCLUDED.localidade, telefone = EXCLUDED.telefone, fax = EXCLUDED.fax, "
                       "telemovel = EXCLUDED.telemovel, email = EXCLUDED.email, web = EXCLUDED.web, "
                       "obs = EXCLUDED.obs, datacriacao = EXCLUDED.datacriacao, valormov = EXCLUDED.valormov, "
                       "valordivida = EXCLUDED.valordivida, contribuinte = EXCLUDED.contribuinte"),
                   {f(r, "codigo"), f(r, "nome"), f(r, "morada"), first4(f(r, "codpostal")), f(r, "localidade"),
                    f(r, "telefone1"), f(r, "fax"), f(r, "telemovel"), f(r, "email"), f(r, "web"),
                    f(r, "obs").toString().left(50), dateOf(f(r, "datacriacao")), money(f(r, "valormov")),
                    money(f(r, "valordivida")), f(r, "contribuinte")});

    InsertPlaceholderRows(local);
    tr.commit();
    advance();
}

} // namespace InvoicingImport
