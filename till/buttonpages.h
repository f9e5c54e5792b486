#pragma once

#include "app/db.h"
#include "app/money.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The VAT rate a product sells at, as SQL over produtos LEFT JOIN iva ON iva.codigo = produtos.iva: the
// factor of its VAT row, or its VAT code (codes equal rates) when that row is missing. Buttons and codes
// both read it, so a product gets the same rate either way.
QString ProductVatRateSql();

// The till's button pages: eight families per page along the bottom, a sub-family list, and sixteen
// products per page from a family, a sub-family, the best sellers or a text search. A selection is read a page
// at a time straight from produtos, so its size costs nothing; the page on show is what the session's prodtemp
// holds, which is where a product button reads its product from.
class ButtonPages
{
public:
    static constexpr int FamiliesPerPage = 8;
    static constexpr int ProductsPerPage = 16;

    struct Family
    {
        int codigo = 0;
        QString descricao;
    };
    struct ProductButton
    {
        int codigo = 0;
        QString descricao;
        Money precovenda;
        QByteArray foto;
    };
    struct FamilyPage
    {
        QList<Family> families; // at most eight
        bool left = false;      // famL enabled
        bool right = false;     // famR enabled
    };
    struct ProductPage
    {
        QList<ProductButton> products; // at most sixteen
        bool up = false;               // produp enabled
        bool down = false;             // proddw enabled
    };

    explicit ButtonPages(const Db& db = Db(QStringLiteral("cn")));

    // Counts the families and goes to the first page (FormCreate).
    void loadFamilies();
    FamilyPage familyPage() const;
    void familiesLeft() { FamilyPageStart -= FamiliesPerPage; }
    void familiesRight() { FamilyPageStart += FamiliesPerPage; }

    // Sub-families of a family in list order; fewer than two means the family's products load directly.
    QList<Family> subfamilies(int family) const;

    // Each load makes its products the selection, goes to its first page and returns how many products that
    // page shows (0: nothing to show).
    int LoadFamilyProducts(int family);
    int LoadSubfamilyProducts(int subfamily);
    int LoadTopProducts();
    // Products sold at retail whose description or, failing that, reference holds the text, ignoring case
    // and accents. An empty text finds nothing.
    int SearchProducts(const QString& text);

    // The page on show, ordered by description; the arrows move through the selection.
    const ProductPage& productPage() const { return m_page; }
    void productsUp();
    void productsDown();
    // The same page read again: a product on it changed or went since.
    void readPageAgain() { readPage(); }

    // Deletes the session's rows (creation and closing of the sales screen).
    void clear();

    int FamilyPageStart = 0;
    int FamilyCount = 0;
    int ProductPageStart = 0;

private:
    struct Selection
    {
        QString where; // over produtos; empty: nothing
        QVariantList params;
        QList<std::pair<QString, QString>> plan; // planner settings for its statement
    };
    int load(Selection selection);
    void readPage();

    Db m_db;
    Selection m_selection;
    ProductPage m_page;
};
