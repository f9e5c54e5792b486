#include "till/buttonpages.h"

#include "app/dbrow.h"
#include "app/globals.h"
#include "app/text.h"

#include <optional>

QString ProductVatRateSql()
{
    return QStringLiteral("COALESCE(iva.factor, produtos.iva)");
}

namespace {

ButtonPages::Family familyOf(const QSqlRecord& r)
{
    const DbRow row(r);
    return {row.toInt(QStringLiteral("codigo")), row.toString(QStringLiteral("descricao"))};
}

} // namespace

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
        for (const QSqlRecord& r : m_db.rows(QStringLiteral("SELECT codigo, descricao FROM familias WHERE codigo > 0 "
                                                            "ORDER BY descricao, codigo LIMIT ? OFFSET ?"),
                                             {FamiliesPerPage, qMax(0, FamilyPageStart - 1)}))
            page.families.append(familyOf(r));
    }
    page.left = FamilyPageStart > 1;
    page.right = FamilyPageStart < FamilyCount;
    return page;
}

QList<ButtonPages::Family> ButtonPages::subfamilies(int family) const
{
    QList<Family> list;
    for (const QSqlRecord& r : m_db.rows(
             QStringLiteral("SELECT codigo, descricao FROM subfamilias WHERE familia=? ORDER BY descricao, codigo"),
             {family}))
        list.append(familyOf(r));
    return list;
}

void ButtonPages::clear()
{
    m_db.exec(QStringLiteral("DELETE FROM prodtemp WHERE sessao=?"), {run().SessionId});
}

int ButtonPages::load(Selection selection)
{
    m_selection = std::move(selection);
    ProductPageStart = 1;
    readPage();
    return m_page.products.size();
}

void ButtonPages::productsUp()
{
    ProductPageStart -= ProductsPerPage;
    readPage();
}

void ButtonPages::productsDown()
{
    ProductPageStart += ProductsPerPage;
    readPage();
}

// One statement puts the page on show into the session's prodtemp, in place of the last one, and returns it.
// Only the page's sixteen codes are looked for in the selection's order; the rest of each product is read for
// those alone.
void ButtonPages::readPage()
{
    m_page = ProductPage();
    if (m_selection.where.isEmpty()) {
        clear();
    } else {
        const QString sql =
            QStringLiteral(
                "WITH gone AS (DELETE FROM prodtemp WHERE sessao=?), "
                "shown AS (INSERT INTO prodtemp (sessao, codigo, descricao, foto, precovenda, iva, unidade, balanca, "
                "tamcor, edicoes, precovariavel) "
                "SELECT ?::integer, produtos.codigo, produtos.descricao, produtos.foto, produtos.precovenda, %1, "
                "produtos.unidade, produtos.balanca, produtos.tamcor, produtos.edicoes, produtos.precovariavel "
                "FROM (SELECT produtos.codigo FROM produtos WHERE %2 ORDER BY produtos.descricao, produtos.codigo "
                "LIMIT %3 OFFSET ?) page "
                "JOIN produtos ON produtos.codigo = page.codigo LEFT JOIN iva ON iva.codigo = produtos.iva "
                "RETURNING codigo, descricao, precovenda, foto) "
                "SELECT codigo, descricao, precovenda, foto FROM shown ORDER BY descricao, codigo")
                .arg(ProductVatRateSql(), m_selection.where)
                .arg(ProductsPerPage);
        QVariantList params;
        params << run().SessionId << run().SessionId << m_selection.params << qMax(0, ProductPageStart - 1);
        // Planner settings hold for this transaction only.
        std::optional<Transaction> t;
        if (!m_selection.plan.isEmpty()) {
            t.emplace(m_db);
            QStringList sets;
            for (const auto& [name, value] : m_selection.plan)
                sets << QStringLiteral("set_config('%1', '%2', true)").arg(name, value);
            m_db.scalar(QStringLiteral("SELECT ") + sets.join(QStringLiteral(", ")));
        }
        for (const QSqlRecord& r : m_db.rows(sql, params)) {
            const DbRow row(r);
            m_page.products.append({row.toInt(QStringLiteral("codigo")), row.toString(QStringLiteral("descricao")),
                                    row.toMoney(QStringLiteral("precovenda")),
                                    row.value(QStringLiteral("foto")).toByteArray()});
        }
        if (t)
            t->commit();
    }
    m_page.up = ProductPageStart > 1;
    // As the page arrow always did: on while the selection holds a second product from this page's first on.
    m_page.down = m_page.products.size() >= 2;
}

int ButtonPages::LoadFamilyProducts(int family)
{
    return load({QStringLiteral("produtos.familia=? AND produtos.retalho=1"), {family}, {}});
}

int ButtonPages::LoadSubfamilyProducts(int subfamily)
{
    // No retail filter here: a sub-family shows all its products.
    return load({QStringLiteral("produtos.subfamilia=?"), {subfamily}, {}});
}

int ButtonPages::LoadTopProducts()
{
    return load({QStringLiteral("produtos.top=1 AND produtos.retalho=1"), {}, {}});
}

int ButtonPages::SearchProducts(const QString& text)
{
    const QString wanted = FoldAccents(text.toUpper());
    if (wanted.isEmpty())
        return load({});
    // Folded on the server as here (tavix_fold inside tavix_procura, which joins description and reference with
    // a character no text holds); the indexes on that expression serve the walk in description order and the
    // trigram look-up. The text is a LIKE pattern only between the wildcards: its own %, _ and \ are literal.
    QString pattern = wanted;
    pattern.replace(u'\\', QLatin1String("\\\\"))
        .replace(u'%', QLatin1String("\\%"))
        .replace(u'_', QLatin1String("\\_"));
    Selection s{QStringLiteral("produtos.retalho=1 AND tavix_procura(produtos.descricao, produtos.referencia) LIKE ?"),
                {QString(u'%' + pattern + u'%')},
                {}};
    // Planned for each text: walking the index in description order suits a text that many products hold, the
    // trigram index one that few do, and a plan kept for every text would be wrong for one or the other.
    // Reading the table is never right (it folds every row again), nor is the trigram index for a text shorter
    // than a trigram (it hands back every row); a page is too small a job to share among workers.
    s.plan = {{QStringLiteral("plan_cache_mode"), QStringLiteral("force_custom_plan")},
              {QStringLiteral("enable_seqscan"), QStringLiteral("off")},
              {QStringLiteral("max_parallel_workers_per_gather"), QStringLiteral("0")}};
    if (wanted.size() < 3)
        s.plan.append({QStringLiteral("enable_bitmapscan"), QStringLiteral("off")});
    return load(std::move(s));
}
