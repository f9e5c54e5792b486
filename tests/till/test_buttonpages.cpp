/*
 * Checks how ButtonPages reads families and products from the database into pages for the touch
 * buttons. Families come eight to a page and products sixteen to a page, with left/right and
 * up/down flags saying whether a neighbouring page can be shown. Product pages come from a family,
 * a sub-family, the top products or a text search. Each page on show is also written to the
 * session's prodtemp rows (session 5 here). Each test inserts its own rows through the TillDbTest
 * fixture's database, then drives a ButtonPages built on it.
 */
#include "tests/till/tillfixture.h"

#include "till/buttonpages.h"

namespace {

using namespace tillfx;

class ButtonPagesTest : public TillDbTest
{
protected:
    // Names carry a two-digit number so they keep numeric order as text. Family 0 is added as
    // well, and the page tests expect it never to show: with n = 8, the first page holds exactly
    // those eight.
    static void addFamilies(int n)
    {
        for (int i = 1; i <= n; ++i)
            db().exec(QStringLiteral("INSERT INTO familias (codigo, descricao) VALUES (?, ?)"),
                      {i, QStringLiteral("Família %1").arg(i, 2, 10, QLatin1Char('0'))});
        db().exec(QStringLiteral("INSERT INTO familias (codigo, descricao) VALUES (0, '# NAO DEFINIDO #')"));
    }
    // Every product gets price 1.5 and VAT code 23. With retalho 0, the tests expect the product
    // to be left out of family, top and search pages but shown on a sub-family page. A non-zero
    // top puts it among the top products.
    static void addItem(int codigo, const QString& descricao, int familia, int subfamilia, int retalho, int top = 0,
                        const QString& referencia = QString())
    {
        db().exec(QStringLiteral("INSERT INTO produtos (codigo, descricao, familia, subfamilia, retalho, top, "
                                 "referencia, precovenda, iva) VALUES (?, ?, ?, ?, ?, ?, ?, 1.5, 23)"),
                  {codigo, descricao, familia, subfamilia, retalho, top, referencia});
    }
    // Descriptions of a page's buttons in the order shown, so a page can be compared with a list.
    static QStringList names(const ButtonPages::ProductPage& p)
    {
        QStringList l;
        for (const auto& b : p.products)
            l << b.descricao;
        return l;
    }
};

TEST_F(ButtonPagesTest, FamilyPagesOfEight)
{
    addFamilies(8);
    ButtonPages pages(db());
    pages.loadFamilies();
    auto page = pages.familyPage();
    EXPECT_EQ(page.families.size(), 8);
    EXPECT_FALSE(page.left);
    EXPECT_TRUE(page.right); // a full last page still leads on, to an empty page
    pages.familiesRight();
    page = pages.familyPage();
    EXPECT_TRUE(page.families.isEmpty());
    EXPECT_TRUE(page.left);

    // After the reload, the next familiesRight lands on the second page, so loadFamilies starts
    // again at the first page. With nine families that second page holds only Zzz and leads
    // nowhere.
    db().exec(QStringLiteral("INSERT INTO familias (codigo, descricao) VALUES (9, 'Zzz')"));
    pages.loadFamilies();
    pages.familiesRight();
    page = pages.familyPage();
    ASSERT_EQ(page.families.size(), 1);
    EXPECT_EQ(page.families[0].descricao, QStringLiteral("Zzz"));
    EXPECT_FALSE(page.right);
}

TEST_F(ButtonPagesTest, SourcesFillTheSessionsProductPages)
{
    db().exec(QStringLiteral("INSERT INTO iva (codigo, descricao, factor) VALUES (23, 'Normal', 23)"));
    // Twenty retail products in family 1 make one full page of sixteen and a second page of four.
    for (int i = 1; i <= 20; ++i)
        addItem(100 + i, QStringLiteral("Artigo %1").arg(i, 2, 10, QLatin1Char('0')), 1, 0, 1);
    addItem(200, QStringLiteral("Grossista"), 1, 5, 0, 1);
    addItem(201, QStringLiteral("Topo"), 2, 5, 1, 1);
    // A row of another session, which loading this session's pages must leave alone; it is counted
    // again at the end.
    db().exec(QStringLiteral("INSERT INTO prodtemp (sessao, codigo, descricao) VALUES (6, 1, 'outra caixa')"));

    ButtonPages pages(db());
    EXPECT_EQ(pages.LoadFamilyProducts(1), 16); // the first page; not the wholesale-only product
    auto page = pages.productPage();
    EXPECT_EQ(page.products.size(), 16);
    EXPECT_FALSE(page.up);
    EXPECT_TRUE(page.down);
    EXPECT_EQ(page.products[0].precovenda, money("1.5"));
    pages.productsDown();
    page = pages.productPage();
    EXPECT_EQ(names(page), (QStringList{QStringLiteral("Artigo 17"), QStringLiteral("Artigo 18"),
                                        QStringLiteral("Artigo 19"), QStringLiteral("Artigo 20")}));
    EXPECT_TRUE(page.up);
    EXPECT_TRUE(page.down); // as ever: on while a second product follows the page's first, so it leads on
    // The session's prodtemp holds the page on show, where a product button reads its product.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT string_agg(codigo::text, ',' ORDER BY codigo) FROM prodtemp "
                                         "WHERE sessao=5"))
                  .toString(),
              QStringLiteral("117,118,119,120"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT iva FROM prodtemp WHERE sessao=5 AND codigo=117")).toInt(), 23);
    pages.productsDown();
    // A third page is empty, clears the session's prodtemp rows and offers no way down; going back
    // up brings back the four.
    EXPECT_TRUE(pages.productPage().products.isEmpty());
    EXPECT_FALSE(pages.productPage().down);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM prodtemp WHERE sessao=5")).toInt(), 0);
    pages.productsUp();
    EXPECT_EQ(pages.productPage().products.size(), 4);

    EXPECT_EQ(pages.LoadSubfamilyProducts(5), 2); // a sub-family shows wholesale products too
    // Loading a new source resets the page start to 1.
    EXPECT_EQ(pages.ProductPageStart, 1);
    // Only Topo counts here: Grossista has top set too, but it is wholesale-only.
    EXPECT_EQ(pages.LoadTopProducts(), 1);
    EXPECT_EQ(names(pages.productPage()), QStringList{QStringLiteral("Topo")});
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM prodtemp WHERE sessao=6")).toInt(), 1);
}

TEST_F(ButtonPagesTest, SearchIgnoresCaseAndAccentsInDescriptionOrReference)
{
    addItem(1, QStringLiteral("MAÇÃ VERDE"), 1, 0, 1);
    addItem(2, QStringLiteral("Sumo"), 1, 0, 1, 0, QStringLiteral("xmacay"));
    addItem(3, QStringLiteral("Maçã grossista"), 1, 0, 0);
    addItem(4, QStringLiteral("Pera"), 1, 0, 1);
    addItem(5, QStringLiteral("Açúcar 50% menos"), 1, 0, 1);
    addItem(6, QStringLiteral("Açúcar 500g"), 1, 0, 1);
    addItem(7, QStringLiteral("Ref_A"), 1, 0, 1);
    addItem(8, QStringLiteral("RefXA"), 1, 0, 1);
    ButtonPages pages(db());
    // MAÇÃ VERDE matches through case and accents and Sumo through its reference, while the
    // wholesale-only Maçã grossista stays out.
    EXPECT_EQ(pages.SearchProducts(QStringLiteral("maca")), 2);
    EXPECT_EQ(names(pages.productPage()), (QStringList{QStringLiteral("MAÇÃ VERDE"), QStringLiteral("Sumo")}));
    // An empty text finds nothing rather than everything.
    EXPECT_EQ(pages.SearchProducts(QString()), 0);
    EXPECT_TRUE(pages.productPage().products.isEmpty());
    // The operator's % and _ are letters like any other, not wildcards.
    EXPECT_EQ(pages.SearchProducts(QStringLiteral("ucar 50%")), 1);
    EXPECT_EQ(names(pages.productPage()), QStringList{QStringLiteral("Açúcar 50% menos")});
    // Likewise _ is literal, so RefXA stays out.
    EXPECT_EQ(pages.SearchProducts(QStringLiteral("f_a")), 1);
    EXPECT_EQ(names(pages.productPage()), QStringList{QStringLiteral("Ref_A")});
    // Texts too short for trigrams follow the same rule.
    EXPECT_EQ(pages.SearchProducts(QStringLiteral("_")), 1);
    // Two characters, matched without accents, find both Açúcar products.
    EXPECT_EQ(pages.SearchProducts(QStringLiteral("çú")), 2);
}

// A search reads its selection a page at a time in description order; a match in either text counts once, and
// no match spans the description and the reference.
TEST_F(ButtonPagesTest, SearchPagesThroughEveryMatchInOrder)
{
    // Descriptions number down from 40 as the code goes up, so description order differs from code
    // order. Odd codes also carry the reference PAO and so match twice, yet must appear once.
    for (int i = 1; i <= 40; ++i)
        addItem(i, QStringLiteral("Pão %1").arg(41 - i, 2, 10, QLatin1Char('0')), 1, 0, 1, 0,
                i % 2 ? QStringLiteral("PAO") : QString());
    // This product would match only if the description and the reference were joined into one
    // text.
    addItem(50, QStringLiteral("Leite PA"), 1, 0, 1, 0, QStringLiteral("O"));
    addItem(51, QStringLiteral("Pão grossista"), 1, 0, 0);
    ButtonPages pages(db());
    EXPECT_EQ(pages.SearchProducts(QStringLiteral("pao")), 16);
    QStringList seen;
    // Pages of 16, 16 and 8, then the empty fourth page ends the loop.
    for (int n = 0; n < 4 && !pages.productPage().products.isEmpty(); ++n) {
        seen << names(pages.productPage());
        pages.productsDown();
    }
    ASSERT_EQ(seen.size(), 40);
    EXPECT_EQ(seen.first(), QStringLiteral("Pão 01"));
    EXPECT_EQ(seen.last(), QStringLiteral("Pão 40"));
    EXPECT_EQ(seen.removeDuplicates(), 0);
    // A new search starts again at its first page.
    EXPECT_EQ(pages.SearchProducts(QStringLiteral("PÃO 3")), 10);
    EXPECT_EQ(pages.ProductPageStart, 1);
    EXPECT_FALSE(pages.productPage().up);
}

TEST_F(ButtonPagesTest, OnlyTwoOrMoreSubfamiliesMakeAList)
{
    db().exec(QStringLiteral("INSERT INTO subfamilias (codigo, descricao, familia) VALUES (1, 'B', 1), (2, 'A', 1), "
                             "(3, 'C', 2)"));
    ButtonPages pages(db());
    // The list is ordered by description, so A (code 2) comes before B (code 1). Family 2's single
    // sub-family still comes back as a list of one.
    const auto subs = pages.subfamilies(1);
    ASSERT_EQ(subs.size(), 2);
    EXPECT_EQ(subs[0].codigo, 2);
    EXPECT_EQ(pages.subfamilies(2).size(), 1);
}

} // namespace
