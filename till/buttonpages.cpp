#include "till/buttonpages.h"

#include "app/globals.h"
#include "app/text.h"

namespace {

const QString ProductColumns =
    QStringLiteral("SELECT produtos.codigo, produtos.descricao, produtos.foto, produtos.precovenda, %1 AS iva, "
                   "produtos.unidade, produtos.balanca, produtos.tamcor, produtos.edicoes, produtos.precovariavel "
                   "FROM produtos LEFT JOIN iva ON iva.codigo = produtos.iva ")
        .arg(ProductVatRateSql());

} // namespace

QString ProductVatRateSql()
{
    return QStringLiteral("COALESCE(iva.factor, produtos.iva)");
}

ButtonPages::ButtonPages(const Db& db) : m_db(db) {}

void ButtonPages::loadFamilies()
{
    FamilyCount = m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM familias WHERE codigo > 0")).toInt();
    FamilyPageStart = FamilyCount > 0 ? 1 : 0;
}

ButtonPages::FamilyPage ButtonPages::familyPage() const
{
    FamilyPage page;
    if (FamilyCount > 0) {
        QSqlQuery q = m_db.query(QStringLiteral("SELECT codigo, descricao FROM familias WHERE codigo > 0 "
                                                "ORDER BY descricao, codigo LIMIT ? OFFSET ?"),
                                 {FamiliesPerPage, qMax(0, FamilyPageStart - 1)});
        while (q.next())
            page.families.append({q.value(0).toInt(), q.value(1).toString()});
    }
    page.left = FamilyPageStart > 1;
    page.right = FamilyPageStart < FamilyCount;
    return page;
}

QList<ButtonPages::Family> ButtonPages::subfamilies(int family) const
{
    QList<Family> list;
    QSqlQuery q = m_db.query(
        QStringLiteral("SELECT codigo, descricao FROM subfamilias WHERE familia=? ORDER BY descricao, codigo"), {family});
    while (q.next())
        list.append({q.value(0).toInt(), q.value(1).toString()});
    return list;
}

void ButtonPages::clear()
{
    m_db.exec(QStringLiteral("DELETE FROM prodtemp WHERE sessao=?"), {run().SessionId});
}

// Copies the products the statement selects (in ProductColumns order) into the session's prodtemp.
int ButtonPages::loadFrom(const QString& where, const QVariantList& params)
{
    clear();
    QVariantList p;
    p << run().SessionId << params;
    ProductCount = m_db.exec(QStringLiteral("INSERT INTO prodtemp (sessao, codigo, descricao, foto, precovenda, iva, "
                                            "unidade, balanca, tamcor, edicoes, precovariavel) "
                                            "SELECT ?::integer, q.* FROM (")
                                 + ProductColumns + where + QStringLiteral(") q"),
                             p);
    startProductPage();
    return ProductCount;
}

void ButtonPages::startProductPage()
{
    if (ProductCount > 0)
        ProductPageStart = 1;
}

int ButtonPages::LoadFamilyProducts(int family)
{
    return loadFrom(QStringLiteral("WHERE produtos.familia=? AND produtos.retalho=1"), {family});
}

int ButtonPages::LoadSubfamilyProducts(int subfamily)
{
    // No retail filter here: a sub-family shows all its products.
    return loadFrom(QStringLiteral("WHERE produtos.subfamilia=?"), {subfamily});
}

int ButtonPages::LoadTopProducts()
{
    return loadFrom(QStringLiteral("WHERE produtos.top=1 AND produtos.retalho=1"), {});
}

int ButtonPages::SearchProducts(const QString& text)
{
    const QString wanted = FoldAccents(text.toUpper());
    if (wanted.isEmpty()) {
        clear();
        ProductCount = 0;
        return 0;
    }
    // One statement on the server, folded there as here (tavix_fold). From three characters on, the trigram
    // indexes on the folded texts serve it (the text is a LIKE pattern only between the wildcards: its own
    // %, _ and \ are literal); a shorter text has no trigram and matches much of the catalogue, which one
    // pass over the table finds faster than the index.
    if (wanted.size() < 3)
        return loadFrom(QStringLiteral("WHERE produtos.retalho=1 AND (strpos(tavix_fold(produtos.descricao), ?) > 0 "
                                       "OR strpos(tavix_fold(produtos.referencia), ?) > 0)"),
                        {wanted, wanted});
    QString pattern = wanted;
    pattern.replace(u'\\', QLatin1String("\\\\")).replace(u'%', QLatin1String("\\%")).replace(u'_', QLatin1String("\\_"));
    pattern = u'%' + pattern + u'%';
    // Planned for this text each time: a plan kept for every text would read the whole catalogue once wide
    // texts have made the index look dear.
    Transaction t(m_db);
    m_db.exec(QStringLiteral("SET LOCAL plan_cache_mode = force_custom_plan"));
    const int found = loadFrom(QStringLiteral("WHERE produtos.retalho=1 AND (tavix_fold(produtos.descricao) LIKE ? "
                                              "OR tavix_fold(produtos.referencia) LIKE ?)"),
                               {pattern, pattern});
    t.commit();
    return found;
}

ButtonPages::ProductPage ButtonPages::productPage() const
{
    ProductPage page;
    QSqlQuery q = m_db.query(QStringLiteral("SELECT codigo, descricao, precovenda, foto FROM prodtemp WHERE sessao=? "
                                            "ORDER BY descricao, codigo LIMIT ? OFFSET ?"),
                             {run().SessionId, ProductsPerPage, qMax(0, ProductPageStart - 1)});
    while (q.next())
        page.products.append({q.value(0).toInt(), q.value(1).toString(), Money::fromSql(q.value(2)),
                              q.value(3).toByteArray()});
    page.up = ProductPageStart > 1;
    page.down = ProductPageStart < ProductCount;
    return page;
}
