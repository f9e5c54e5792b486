/*
 * Tests purchase documents at three levels: the line formula alone, the in-memory `Purchase`
 * model's totals and size/colour split, and the store that numbers, saves, modifies, cancels,
 * lists and prints purchases. The helpers build each line through `ComputePurchaseLine`, so a
 * line's derived values agree with its price and quantity before `putLine` takes it. The store
 * fixture empties the purchase, cancelled-purchase and supplier tables and sets the `CF` counter
 * to 0, so the first save in each test is number 1. Balances are read back from `existencias` and
 * `ExistenciasCT` to check exactly what each save, re-save and cancel added or took back.
 */
#include "masterdata/product.h"
#include "masterdata/purchase.h"
#include "masterdata/purchasereport.h"
#include "masterdatafixture.h"
#include "tests/app/report/reporttest.h"

#include <QRegularExpression>

namespace {

// Parses a decimal literal into Money and dereferences the result directly; each literal in this
// file is a plain decimal.
Money m(const char* t)
{
    return *Money::parse(QString::fromLatin1(t));
}

PurchaseLine line(int codigo, const char* qtd, const char* preco, int iva = 23)
{
    PurchaseLine l;
    l.codigo = codigo;
    l.descricao = QStringLiteral("Produto %1").arg(codigo);
    l.iva = iva;
    l.qtd = m(qtd);
    l.preco = m(preco);
    l.pvp1 = m("9");
    const PurchaseLineValues v = ComputePurchaseLine(l.preco, l.qtd, iva, Money(), Money(), false);
    l.dextenso = v.dextenso;
    l.valor = v.valor;
    l.desconto = v.desconto;
    l.total = v.total;
    return l;
}

// One size/colour row of a product. The purchase price defaults to 5 and all three retail prices
// are 10, so a summary's highest pvp is 10 unless a row is changed.
PurchaseSplitRow splitRow(int produto, int tamanho, int cor, const char* qtd, const char* preco = "5")
{
    PurchaseSplitRow r;
    r.produto = produto;
    r.tamanho = tamanho;
    r.cor = cor;
    r.qtd = m(qtd);
    r.preco = m(preco);
    r.pvp1 = r.pvp2 = r.pvp3 = m("10");
    return r;
}

} // namespace

TEST(PurchaseLineFormula, ComputesEachStepRoundedOnce)
{
    struct Case
    {
        const char *preco, *qtd;
        int iva;
        const char *d1, *d2;
        bool vatIncluded;
        const char *dextenso, *valor, *desconto, *total;
    };
    // First case traced: 10 × 3 = 30, less 10% = 27, less 5% = 25.65, so desconto is 30 − 25.65 =
    // 4.35 and total is 25.65 × 1.23 = 31.5495. The last case's 100% second discount leaves valor
    // 0 and the whole 6.25 as desconto.
    const Case cases[] = {
        {"10", "3", 23, "10", "5", false, "30", "25.65", "4.35", "31.5495"},
        // The typed price holds the VAT: the gross value is taken without it.
        {"12.30", "1", 23, "0", "0", true, "10", "10", "0", "12.3"},
        {"1", "1", 23, "0", "0", true, "0.813", "0.813", "0", "1"}, // 0.81300813..., then 0.99999
        {"2.5", "2.5", 6, "0", "100", false, "6.25", "0", "6.25", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preco);
        // d1 and d2 are applied one after the other, the second on what the first left.
        const PurchaseLineValues v = ComputePurchaseLine(m(c.preco), m(c.qtd), c.iva, m(c.d1), m(c.d2), c.vatIncluded);
        EXPECT_EQ(v.dextenso, m(c.dextenso));
        EXPECT_EQ(v.valor, m(c.valor));
        EXPECT_EQ(v.desconto, m(c.desconto));
        EXPECT_EQ(v.total, m(c.total));
    }
}

TEST(PurchaseModel, IncidencesByRateTakeTheVatOfTheSummedNetValue)
{
    Purchase p;
    for (int iva : {23, 6, 23, 13, 23}) {
        PurchaseLine l = line(1, "1", "1.0001", iva);
        // Only the stored discount is overwritten, not valor. The totals sum it separately (5 ×
        // 0.5 = 2.5 overall, 1.5 for the three 23% lines), while net stays 5 × 1.0001 = 5.0005.
        l.desconto = m("0.5");
        p.putLine(l);
    }
    const PurchaseTotals t = p.totals();
    // One incidence per distinct rate, in ascending order of rate, whatever order the lines were
    // put in.
    ASSERT_EQ(t.incidences.size(), 3);
    EXPECT_EQ(t.incidences[0].iva, 6);
    EXPECT_EQ(t.incidences[1].iva, 13);
    EXPECT_EQ(t.incidences[2].iva, 23);
    EXPECT_EQ(t.incidences[2].incid, m("3.0003"));
    // 3.0003 x 23% = 0.690069; three lines' own VAT would give 3 x 0.2300.
    EXPECT_EQ(t.incidences[2].valor, m("0.6901"));
    EXPECT_EQ(t.incidences[2].desconto, m("1.5"));
    EXPECT_EQ(t.net, m("5.0005"));
    // The VAT total is the sum of each rate's rounded VAT: 6% of 1.0001 is 0.060006, which rounds
    // to 0.0600, and 13% is 0.130013, which rounds to 0.1300.
    EXPECT_EQ(t.vat, m("0.6901") + m("0.0600") + m("0.1300"));
    EXPECT_EQ(t.discount, m("2.5"));
    EXPECT_EQ(t.total(), t.net + t.vat);
}

TEST(PurchaseModel, SplitSummaryIsTheSumOfQuantitiesAtTheHighestPrices)
{
    Purchase p;
    // A product with no split rows has no summary at all, rather than a zero one.
    EXPECT_FALSE(p.splitSummary(7));
    p.putSplitRow(splitRow(7, 1, 1, "2", "5.00"));
    PurchaseSplitRow dear = splitRow(7, 2, 1, "3", "6.00");
    dear.pvp2 = m("12");
    p.putSplitRow(dear);
    p.putSplitRow(splitRow(8, 1, 1, "9", "99")); // another product
    // Only product 7's rows count: qtd 2 + 3 = 5, preco is the higher 6, and each pvp is the
    // highest of its own column, so pvp2 is 12 from the dearer row.
    const auto s = p.splitSummary(7);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->qtd, m("5"));
    EXPECT_EQ(s->preco, m("6"));
    EXPECT_EQ(s->pvp1, m("10"));
    EXPECT_EQ(s->pvp2, m("12"));

    // Modifying a row keeps its key; removing it leaves the others.
    PurchaseSplitRow changed = p.split(7).first();
    changed.qtd = m("4");
    p.putSplitRow(changed);
    EXPECT_EQ(p.splitSummary(7)->qtd, m("7"));
    p.removeSplitRow(changed.key);
    EXPECT_EQ(p.splitSummary(7)->qtd, m("3"));
}

// Each test starts from empty purchase tables and a zero document counter, so numbers and counts
// are predictable. When the base fixture skips for lack of a database, the clean-up is skipped
// too.
class PurchaseStoreTest : public MasterDataTest
{
protected:
    void SetUp() override
    {
        MasterDataTest::SetUp();
        if (IsSkipped())
            return;
        // Table names that contain spaces are quoted so that the DELETE parses.
        for (const char* table : {"CF", "CFExt", "CFExtCT", "\"CF Anuladas\"", "\"CFExt Anuladas\"", "fornecedores"})
            db().exec(QStringLiteral("DELETE FROM ") + QLatin1String(table));
        db().exec(QStringLiteral("UPDATE numdoc SET CF = 0"));
    }

    // A product; stock: a balance row with that quantity, or none.
    static void product(int code, std::optional<int> stock, bool edicoes = false, bool tamcor = false,
                        const QString& barcode = {})
    {
        // Each product is inserted with purchase price 1, which the price test relies on as the
        // earlier price. The flags are stored as 0 or 1.
        db().exec(QStringLiteral("INSERT INTO produtos (codigo, descricao, edicoes, tamcor, precocompra, codbarras) "
                                 "VALUES (?, ?, ?, ?, 1, ?)"),
                  {code, QStringLiteral("Produto %1").arg(code), edicoes ? 1 : 0, tamcor ? 1 : 0, barcode});
        // Without a balance row the product's stock is not managed, and a purchase must not create
        // one.
        if (stock)
            db().exec(QStringLiteral("INSERT INTO existencias (codigo, existencia) VALUES (?, ?)"), {code, *stock});
    }
    static Money stock(int code)
    {
        return Money::fromSql(
            db().scalar(QStringLiteral("SELECT existencia FROM existencias WHERE codigo = ?"), {code}));
    }
    static QVariant ctStock(int code, int cor, int tamanho)
    {
        return db().scalar(
            QStringLiteral("SELECT existencia FROM ExistenciasCT WHERE codigo = ? AND cor = ? AND tamanho = ?"),
            {code, cor, tamanho});
    }
    // Supplier 4, dated 10 March 2024 unless told otherwise; the printed test looks for that date.
    static Purchase purchase(const QDate& data = QDate(2024, 3, 10))
    {
        Purchase p;
        p.cliente = 4;
        p.nome = QStringLiteral("Fornecedor Quatro");
        p.data = data;
        return p;
    }
};

TEST_F(PurchaseStoreTest, SaveThenModifyReversesTheStoredStockExactly)
{
    TAVIX_REQUIRE_DB();
    product(1, 10);
    product(2, std::nullopt);   // no managed stock
    product(3, 10, true);       // sold by editions
    product(4, 0, false, true); // sold by size and colour
    db().exec(QStringLiteral("INSERT INTO ExistenciasCT (codigo, existencia, cor, tamanho) VALUES (4, 1, 1, 1)"));

    Purchase p = purchase();
    p.dpercent = 5;
    p.putLine(line(1, "5", "2"));
    p.putLine(line(2, "3", "2"));
    p.putLine(line(3, "4", "2", 6));
    // The line's quantity of 5 equals its split rows, 2 + 3, which the store requires of a
    // size/colour product.
    p.putLine(line(4, "5", "5"));
    p.putSplitRow(splitRow(4, 1, 1, "2"));
    p.putSplitRow(splitRow(4, 2, 1, "3"));
    // The counter was reset to 0, so this first save takes number 1 and stores 1 back in numdoc.
    const int numero = Purchases::save(db(), p);
    EXPECT_EQ(numero, 1);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT CF FROM numdoc")).toInt(), 1);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT Anulado FROM CF WHERE numero = 1")).toInt(), 0);
    EXPECT_EQ(Money::fromSql(db().scalar(QStringLiteral("SELECT Liquido FROM CF WHERE numero = 1"))), p.totals().net);
    EXPECT_EQ(Money::fromSql(db().scalar(QStringLiteral("SELECT dpercent FROM CF WHERE numero = 1"))), m("5"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CFExt WHERE numero = 1")), 4);
    // The balance of 10 gains the 5 bought.
    EXPECT_EQ(stock(1), m("15"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM existencias WHERE codigo = 2")), 0);
    // A product sold by editions keeps its balance when bought.
    EXPECT_EQ(stock(3), m("10"));
    // Split rows move ExistenciasCT by size and colour. The existing row for size 1, colour 1 goes
    // from 1 to 1 + 2 = 3.
    EXPECT_EQ(Money::fromSql(ctStock(4, 1, 1)), m("3"));
    EXPECT_EQ(Money::fromSql(ctStock(4, 1, 2)), m("3")); // created with the split quantity

    // Modify: 5 -> 3 of product 1, one split row less; the number stays.
    std::optional<Purchase> loaded = Purchases::load(db(), numero);
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->lines().size(), 4);
    ASSERT_EQ(loaded->allSplit().size(), 2);
    EXPECT_EQ(loaded->dpercent, 5);
    PurchaseLine first = loaded->lines().first();
    first.qtd = m("3");
    loaded->putLine(first);
    // The split loses a row; its line is confirmed again with the split's new total, as the line dialog does.
    loaded->removeSplitRow(loaded->split(4).last().key);
    PurchaseLine split = loaded->lines().last();
    split.qtd = m("2");
    loaded->putLine(split);
    EXPECT_EQ(Purchases::save(db(), *loaded), numero);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT CF FROM numdoc")).toInt(), 1);
    // The modify reverses the stored 5 and applies the new 3: 15 − 5 + 3 = 13.
    EXPECT_EQ(stock(1), m("13"));
    EXPECT_EQ(stock(3), m("10"));
    EXPECT_EQ(Money::fromSql(ctStock(4, 1, 1)), m("3"));
    // The removed row's 3 units are taken back, and its balance row stays at 0 rather than being
    // deleted.
    EXPECT_EQ(Money::fromSql(ctStock(4, 1, 2)), m("0"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CFExt WHERE numero = 1")), 4);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CFExtCT WHERE numero = 1")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CF")), 1);
}

TEST_F(PurchaseStoreTest, ASizeAndColourProductIsOnOneLineThatCountsWhatItsSplitBrings)
{
    TAVIX_REQUIRE_DB();
    product(4, 0, false, true);
    // A refused save must leave no document, no line, no split row, an unchanged counter and no
    // stock movement.
    const auto nothingWritten = [&] {
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CF")), 0);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CFExt")), 0);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CFExtCT")), 0);
        EXPECT_EQ(count(QStringLiteral("SELECT CF FROM numdoc")), 0);
        EXPECT_EQ(stock(4), m("0"));
    };
    // Returns the store's refusal message, or an empty string when the save goes through.
    const auto refusal = [](const Purchase& p) {
        try {
            Purchases::save(db(), p);
        } catch (const DbError& e) {
            return e.message();
        }
        return QString();
    };
    // 2 units keyed, then 3 more on a second line: each line would show the product's whole split (2 + 5 = 7 on
    // a document that received 5). The second line is refused where it is keyed, and by the save.
    Purchase p = purchase();
    p.putSplitRow(splitRow(4, 1, 1, "2"));
    // putLine returns the key given to the line; a later line with the same key replaces it.
    const int first = p.putLine(line(4, "2", "5"));
    p.putSplitRow(splitRow(4, 2, 1, "3"));
    // Key 0 stands for a new line, which is refused because product 4 already has a line.
    EXPECT_EQ(p.splitLineRefusal(4, 0), QStringLiteral("O produto 4 já está noutra linha deste documento: as cores e "
                                                       "tamanhos de um produto ficam numa só linha. Modifique essa "
                                                       "linha."));
    EXPECT_EQ(p.splitLineRefusal(4, first), QString()); // its own line, modified
    EXPECT_EQ(p.splitLineRefusal(5, 0), QString());
    // The model itself accepts the second line; only the save below refuses it.
    const int second = p.putLine(line(4, "5", "5"));
    EXPECT_EQ(refusal(p), QStringLiteral("O produto 4 está em mais de uma linha deste documento: as cores e tamanhos "
                                         "de um produto ficam numa só linha. Remova as outras linhas dele. Não foi "
                                         "gravada."));
    nothingWritten();

    // The first line left with the quantity it had before the split grew.
    p.removeLine(second);
    EXPECT_EQ(refusal(p), QStringLiteral("A quantidade da linha do produto 4 (2) não é a soma das suas cores e "
                                         "tamanhos (5): modifique a linha. Não foi gravada."));
    nothingWritten();

    // Confirmed again: one line of 5, the document worth the 5 received.
    PurchaseLine whole = line(4, "5", "5");
    whole.key = first;
    p.putLine(whole);
    const int numero = Purchases::save(db(), p);
    EXPECT_EQ(Money::fromSql(db().scalar(QStringLiteral("SELECT SUM(qtd) FROM CFExt"))), m("5"));
    // 5 units at 5 with no discounts give a net value of 25.
    EXPECT_EQ(Money::fromSql(db().scalar(QStringLiteral("SELECT Liquido FROM CF"))), m("25"));
    EXPECT_EQ(stock(4), m("5"));
    EXPECT_EQ(Money::fromSql(ctStock(4, 1, 1)), m("2"));
    EXPECT_EQ(Money::fromSql(ctStock(4, 1, 2)), m("3"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CFExtCT")), 2);

    // Re-saved unchanged, then cancelled: the same 5 come and go.
    Purchases::save(db(), *Purchases::load(db(), numero));
    EXPECT_EQ(stock(4), m("5"));
    // The cancel takes back the 5 on the product and on each size/colour balance row.
    ASSERT_TRUE(Purchases::cancel(db(), numero, QDate(2024, 4, 1), 7));
    EXPECT_EQ(stock(4), m("0"));
    EXPECT_EQ(Money::fromSql(ctStock(4, 1, 1)), m("0"));
    EXPECT_EQ(Money::fromSql(ctStock(4, 1, 2)), m("0"));
}

TEST_F(PurchaseStoreTest, CancelTakesBackWhatTheSaveAddedWhateverTheProductBecameSince)
{
    TAVIX_REQUIRE_DB();
    product(1, std::nullopt); // no balance row when bought
    product(3, 10, true);     // sold by editions when bought
    Purchase p = purchase();
    p.putLine(line(1, "4", "2"));
    p.putLine(line(3, "4", "2"));
    const int numero = Purchases::save(db(), p);
    EXPECT_EQ(stock(3), m("10"));

    // Since then product 1 got a balance and product 3 stopped being sold by editions.
    db().exec(QStringLiteral("INSERT INTO existencias (codigo, existencia) VALUES (1, 10)"));
    db().exec(QStringLiteral("UPDATE produtos SET edicoes = 0 WHERE codigo = 3"));
    ASSERT_TRUE(Purchases::cancel(db(), numero, QDate(2024, 4, 1), 7));
    // No balance existed when it was bought, so nothing was added and the cancel takes nothing
    // from the balance of 10 given since.
    EXPECT_EQ(stock(1), m("10"));
    // Nothing was added at the save while it was sold by editions, so nothing is taken back now
    // that it is not.
    EXPECT_EQ(stock(3), m("10"));

    // A line saved before the quantity was recorded counts as the product stands.
    Purchase old = purchase();
    old.putLine(line(1, "2", "2"));
    const int before = Purchases::save(db(), old);
    EXPECT_EQ(stock(1), m("12"));
    // With qtdstock NULL the cancel goes by the product's current state. Product 1 now has a
    // balance, so the 2 are taken back: 12 − 2 = 10.
    db().exec(QStringLiteral("UPDATE CFExt SET qtdstock = NULL WHERE numero = ?"), {before});
    ASSERT_TRUE(Purchases::cancel(db(), before, QDate(2024, 4, 1), 7));
    EXPECT_EQ(stock(1), m("10"));
}

// Product 7 keyed by mistake and 10 bought: it is not removed, so no new product takes its code and the
// purchase's cancel takes the 10 from product 7 only.
TEST_F(PurchaseStoreTest, ABoughtProductKeepsItsCodeSoACancelMovesOnlyItsOwnStock)
{
    TAVIX_REQUIRE_DB();
    product(7, 0);
    Purchase p = purchase();
    p.putLine(line(7, "10", "2"));
    const int numero = Purchases::save(db(), p);
    EXPECT_EQ(ProductStore::remove(db(), 7),
              QStringLiteral("Atenção, não se podem remover produtos que constam de compras a fornecedores"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM produtos WHERE codigo = 7")), 1);
    const int next = ProductStore::nextCode(db());
    // The refused removal keeps code 7 in use, so the next free code is 8, not 7.
    EXPECT_EQ(next, 8);
    product(next, 4);
    // The cancel takes the 10 from product 7 alone, leaving product 8's 4 untouched.
    ASSERT_TRUE(Purchases::cancel(db(), numero, QDate(2024, 4, 1), 7));
    EXPECT_EQ(stock(7), m("0"));
    EXPECT_EQ(stock(next), m("4"));
    // Cancelled, the purchase still names it.
    EXPECT_FALSE(ProductStore::removalRefusal(db(), 7).isEmpty());
}

TEST_F(PurchaseStoreTest, ReSavingKeepsThePreviousPurchasePrice)
{
    TAVIX_REQUIRE_DB();
    product(1, 0); // bought before at 1
    Purchase p = purchase();
    p.putLine(line(1, "1", "3"));
    const int numero = Purchases::save(db(), p);
    // Returns the product's previous and current purchase prices, in that order.
    auto prices = [] {
        const QSqlRecord r =
            db().rows(QStringLiteral("SELECT ultprecocompra, precocompra FROM produtos WHERE codigo = 1")).value(0);
        return std::pair{Money::fromSql(r.value(0)), Money::fromSql(r.value(1))};
    };
    EXPECT_EQ(prices(), std::pair(m("1"), m("3")));
    // Re-saving at the same price must not shift 3 into the previous price.
    Purchases::save(db(), *Purchases::load(db(), numero));
    EXPECT_EQ(prices(), std::pair(m("1"), m("3")));
    // Re-saved with a new price: that price replaces its own, the previous one stays.
    Purchase changed = *Purchases::load(db(), numero);
    PurchaseLine l = changed.lines().first();
    l.preco = m("3.5");
    changed.putLine(l);
    Purchases::save(db(), changed);
    EXPECT_EQ(prices(), std::pair(m("1"), m("3.5")));

    // Two lines of the product: the second line's previous price is the first's, on every save.
    Purchase two = purchase(QDate(2024, 3, 11));
    two.putLine(line(1, "1", "4"));
    two.putLine(line(1, "1", "5"));
    const int second = Purchases::save(db(), two);
    // Within one document the lines apply in order: 4 becomes the previous price and 5 the current
    // one.
    EXPECT_EQ(prices(), std::pair(m("4"), m("5")));
    Purchases::save(db(), *Purchases::load(db(), second));
    EXPECT_EQ(prices(), std::pair(m("4"), m("5")));

    // A later purchase took over: re-saving the older one changes nothing.
    Purchases::save(db(), *Purchases::load(db(), numero));
    EXPECT_EQ(prices(), std::pair(m("4"), m("5")));
}

TEST_F(PurchaseStoreTest, ListFiltersBySupplierAndDatesAndFindsProductsByCodeOrBarcode)
{
    TAVIX_REQUIRE_DB();
    product(1, 0, false, false, QStringLiteral("5601234567890"));
    product(2, 0, false, false, QStringLiteral("777"));
    Purchase a = purchase(QDate(2024, 1, 15));
    Purchases::save(db(), a);
    Purchase b = purchase(QDate(2024, 3, 2));
    b.cliente = 9;
    Purchases::save(db(), b);
    // Supplier 0 lists every supplier, and both end dates are included: 15 January and 2 March
    // each match.
    EXPECT_EQ(Purchases::list(db(), 0, QDate(2024, 1, 15), QDate(2024, 3, 2)).size(), 2);
    EXPECT_EQ(Purchases::list(db(), 9, QDate(2000, 1, 1), QDate(2024, 3, 2)).value(0).numero, 2);
    // Dates strictly between the two purchases match neither.
    EXPECT_EQ(Purchases::list(db(), 0, QDate(2024, 1, 16), QDate(2024, 3, 1)).size(), 0);

    // Leading zeros are accepted for a code, so "0001" finds product 1.
    EXPECT_EQ(Purchases::findProduct(db(), QStringLiteral("0001"))->codigo, 1);
    EXPECT_EQ(Purchases::findProduct(db(), QStringLiteral("5601234567890"))->codigo, 1);
    EXPECT_EQ(Purchases::findProduct(db(), QStringLiteral("777"))->codigo, 2); // no product 777: its barcode
    EXPECT_FALSE(Purchases::findProduct(db(), QStringLiteral("778")));
}

TEST_F(PurchaseStoreTest, PrintedDocumentCarriesTheNetValuesFromPageToPage)
{
    TAVIX_REQUIRE_DB();
    db().exec(QStringLiteral("INSERT INTO fornecedores (codigo, nome, morada, codpostal, localidade, contribuinte) "
                             "VALUES (4, 'Fornecedor Quatro', 'Rua A', '9500', 'Ponta Delgada', '500100200')"));
    Purchase p = purchase();
    p.numero = 12;
    p.ivaincluido = true; // lines print their value with VAT; the carry-over still sums the net values
    for (int i = 0; i < 120; ++i) {
        // Rates cycle 6%, 13%, 23% by line, so all three rates are used and the first line is at
        // 6%.
        PurchaseLine l = line(100 + i, "1", "1", i % 3 == 0 ? 6 : (i % 3 == 1 ? 13 : 23));
        l.descricao = QStringLiteral("Artigo %1").arg(i, 3, 10, QLatin1Char('0'));
        p.putLine(l);
    }
    TrptCF r;
    r.fill(db(), p);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("cf.pdf"));
    ASSERT_TRUE(r.R.exportPdf(pdf));
    const QStringList pages = pdfPages(pdf);
    ASSERT_GE(pages.size(), 3);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("DOCUMENTO DE COMPRA Nº")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Ponta Delgada")));
    EXPECT_TRUE(pages[0].contains(QRegularExpression(QStringLiteral("Original\\s+10/03/2024\\s+0\\s*%"))));
    EXPECT_FALSE(pages[0].contains(QStringLiteral("Orvane Tavix")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("Orvane Tavix")));
    // The carry-over on page 1 is the sum of the net values printed there (one unit per line).
    const QStringList first = foldedLines(pages[0]);
    // Each line is 1 unit at a net value of 1, so the number of item lines printed on page 1 is
    // also its carry-over in euros; for example, 40 lines must show "40,00 €".
    int printed = 0;
    for (const QString& l : first)
        printed += l.startsWith(QStringLiteral("1")) && l.contains(QStringLiteral("Artigo")) ? 1 : 0;
    ASSERT_GT(printed, 0);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Transporte")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("%1,00 €").arg(printed))) << pages[0].toStdString();
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Continua...")));
    EXPECT_FALSE(pages.last().contains(QStringLiteral("Transporte")));
    // Three rates fill three columns of the VAT table; the first line's value is printed with VAT.
    EXPECT_TRUE(pages.last().contains(QStringLiteral("Incidências")));
    // The first line at 6%, with a net value of 1, prints as 1,06 because the document shows
    // values with VAT included.
    EXPECT_TRUE(pages[0].contains(QStringLiteral("1,06")));
    EXPECT_TRUE(pages.last().contains(QStringLiteral("Processado por computador")));
}
