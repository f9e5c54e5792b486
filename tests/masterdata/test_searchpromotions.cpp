/*
 * Tests product search, which fills per-session result rows on the server for a search kind and
 * word; `resultsQuery` reads them back in a chosen order. It also tests promotions: the family
 * promotion form's checks, applying a promotion to products, and the till's `promotionFactor`
 * reading the stored columns. `SearchTest` seeds six products, including a code 0 placeholder.
 * `PromotionTest` feeds a product's stored promotion fields to the till's rule, so what the
 * editors write is checked against what the till computes.
 */
#include "masterdata/productsearch.h"
#include "masterdata/promotions.h"
#include "tests/masterdata/masterdatafixture.h"
#include "till/lineformulas.h"

#include <QSqlRecord>

#include <gtest/gtest.h>

namespace {

class SearchTest : public MasterDataTest
{
protected:
    void SetUp() override
    {
        MasterDataTest::SetUp();
        if (IsSkipped())
            return;
        // Only 120 and 7 are sold by editions, so an editions search can return no others.
        struct
        {
            int code;
            const char *desc, *ref, *barcode;
            int edicoes;
        } rows[] = {
            {12, "Caneta azul", "", "", 0},
            {112, "Lápis", "", "", 0},
            {120, "Borracha", "REF-CAN", "", 1},
            {7, "CAFÉ Moído", "", "56099988877766655544", 1}, // a 20-character barcode fits
            {8, "café solúvel", "", "", 0},
            {0, "# NAO DEFINIDO #", "", "", 0},
        };
        for (const auto& r : rows)
            db().exec(
                QStringLiteral("INSERT INTO produtos (codigo, descricao, referencia, codbarras, edicoes) "
                               "VALUES (?, ?, ?, ?, ?)"),
                {r.code, QString::fromUtf8(r.desc), QString::fromUtf8(r.ref), QString::fromUtf8(r.barcode), r.edicoes});
    }
    // Reads back the product codes stored for one session, ordered by the given column.
    static QList<int> results(int session, const QString& order = QStringLiteral("codigo"))
    {
        QList<int> codes;
        for (const QSqlRecord& r : db().rows(ProductSearch::resultsQuery(order), {session}))
            codes << r.value(0).toInt();
        return codes;
    }
};

TEST_F(SearchTest, EachSearchMatchesOnTheServerAsItsDialogSays)
{
    TAVIX_REQUIRE_DB();
    struct
    {
        ProductSearchKind kind;
        const char* word;
        QList<int> codes;
    } cases[] = {
        {ProductSearchKind::Word, "12", {12, 112, 120}},        // the code's digits
        {ProductSearchKind::Word, "can", {12, 120}},            // description and reference, a-z folded
        {ProductSearchKind::Word, "café", {8}},                 // é keeps its case: only "café" matches
        {ProductSearchKind::Word, "CAFÉ", {7}},                 // same accents and case
        {ProductSearchKind::Word, "", {0, 7, 8, 12, 112, 120}}, // every row, the placeholder too
        {ProductSearchKind::Word, "66655544", {7}},             // barcode
        {ProductSearchKind::Word, "%", {}},                     // no wildcard
        {ProductSearchKind::WordEditions, "", {7, 120}},
        {ProductSearchKind::WordEditions, "caf", {7}},
        {ProductSearchKind::IgnoreAccents, "cafe", {7, 8}},
        {ProductSearchKind::IgnoreAccents, "MOIDO", {7}},
        {ProductSearchKind::IgnoreAccents, "lapis", {112}},
        {ProductSearchKind::IgnoreAccents, "ref-can", {120}},
        {ProductSearchKind::IgnoreAccents, "_", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        // fill returns how many rows it stored. Reusing session 1 for every case still yields
        // exactly the case's codes, so each fill replaces that session's earlier results.
        const int n = ProductSearch::fill(db(), 1, c.kind, QString::fromUtf8(c.word));
        EXPECT_EQ(n, c.codes.size());
        EXPECT_EQ(results(1), c.codes);
    }
}

TEST_F(SearchTest, ResultsAreKeptPerSessionAndOrderedAsChosen)
{
    TAVIX_REQUIRE_DB();
    ProductSearch::fill(db(), 1, ProductSearchKind::IgnoreAccents, QStringLiteral("caf"));
    ProductSearch::fill(db(), 2, ProductSearchKind::Word, QStringLiteral("12"));
    EXPECT_EQ(results(1, QStringLiteral("descricao")), (QList<int>{7, 8})); // "CAFÉ" before "café" in C order
    EXPECT_EQ(results(2, QStringLiteral("descricao")), (QList<int>{120, 12, 112}));
    // An order that is not a plain column name gives the same order here as descricao (Borracha,
    // Caneta, Lápis), not the code order 12, 112, 120.
    EXPECT_EQ(results(2, QStringLiteral("codigo; DROP TABLE produtos")), (QList<int>{120, 12, 112}));
    // Clearing session 1 leaves session 2's three rows in place.
    ProductSearch::clear(db(), 1);
    EXPECT_TRUE(results(1).isEmpty());
    EXPECT_EQ(results(2).size(), 3);
}

class PromotionTest : public MasterDataTest
{
protected:
    // The till's price rule on what the database holds for the product.
    static Money tillFactor(int code, const QDate& day)
    {
        // Takes the first row, so the product must exist. The four promotion columns go to the
        // same function the till uses.
        const QSqlRecord r =
            db().rows(QStringLiteral("SELECT promocao, inicioprom, fimprom, percentprom FROM produtos WHERE codigo=?"),
                      {code})[0];
        return promotionFactor(r.value(0).toInt(), r.value(1).toDate(), r.value(2).toDate(), Money::fromSql(r.value(3)),
                               day);
    }
};

TEST(FamilyPromotionChecks, RunInOrderOnlyWhenOn)
{
    // Builds a form applying to all families, with family 0; only the switch, dates and percentage
    // vary.
    const auto p = [](bool on, const char* s, const char* e, const char* pct) {
        return FamilyPromotion{true, 0, on, QString::fromLatin1(s), QString::fromLatin1(e), QString::fromLatin1(pct)};
    };
    struct
    {
        FamilyPromotion p;
        const char *message, *field;
    } cases[] = {
        {p(true, "", "", ""), "Falta definir o inicio da promoção!", "inicioprom"},
        {p(true, "01/06/2026", "", ""), "Falta definir o fim da promoção!", "fimprom"},
        {p(true, "01/06/2026", "02/06/2026", ""), "Falta definir a percentagem da promoção!", "percentprom"},
        {p(true, "03/06/2026", "02/06/2026", "10"), "A data de fim não pode ser inferior à data de inicio!",
         "inicioprom"},
        {p(true, "01/06/2026", "01/06/2026", "101"), "Não podem existir descontos superiores a 100%", "percentprom"},
        {p(true, "01/06/2026", "01/06/2026", "10"), "", ""},
        {p(false, "", "", ""), "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // Returns nothing when the form is valid, or else the message and the field it concerns.
        const auto f = CheckFamilyPromotion(c.p);
        EXPECT_EQ(f ? f->message : QString(), QString::fromUtf8(c.message));
        EXPECT_EQ(f ? f->field : QString(), QString::fromLatin1(c.field));
    }
}

TEST_F(PromotionTest, FamilyPromotionIsReadByTheTillAndClearedToNulls)
{
    TAVIX_REQUIRE_DB();
    add(product(1, QStringLiteral("A"), 1));
    add(product(2, QStringLiteral("B"), 2));
    add(product(3, QStringLiteral("C"), 0));
    const QDate june1(2026, 6, 1);

    FamilyPromotion fam{
        false, 1, true, QStringLiteral("01/06/2026"), QStringLiteral("01/06/2026"), QStringLiteral("20")};
    // Applied to family 1 only, so 1 product is updated.
    EXPECT_EQ(ApplyFamilyPromotion(db(), fam), 1);
    // 20% off gives a factor of 1 − 0.20 = 0.8.
    EXPECT_EQ(tillFactor(1, june1), m("0.8")); // a one-day promotion, both ends included
    EXPECT_EQ(tillFactor(1, june1.addDays(1)), m("1"));
    EXPECT_EQ(tillFactor(2, june1), m("1"));

    // "Todas" reaches every family, family 0 too; "Não" leaves NULLs whatever was typed.
    FamilyPromotion all{true, 0, true, QStringLiteral("31/05/2026"), QStringLiteral("02/06/2026"), QStringLiteral("5")};
    // Applied to all families, so all 3 products are updated, including family 0; 5% gives 0.95.
    EXPECT_EQ(ApplyFamilyPromotion(db(), all), 3);
    EXPECT_EQ(tillFactor(3, june1), m("0.95"));
    FamilyPromotion off{
        true, 0, false, QStringLiteral("31/05/2026"), QStringLiteral("02/06/2026"), QStringLiteral("5")};
    // Switched off, the promotion sets promocao to 0 and clears the dates and percentage to NULL
    // on all three products.
    ApplyFamilyPromotion(db(), off);
    EXPECT_EQ(tillFactor(3, june1), m("1"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM produtos WHERE promocao=0 AND inicioprom IS NULL AND "
                                   "fimprom IS NULL AND percentprom IS NULL")),
              3);
    // The editor's own promotion of one product is read the same way.
    const std::optional<ProductData> shown = ProductStore::load(db(), 2);
    ProductData one = *shown;
    one.rec.promocao = true;
    one.rec.inicioprom = one.rec.fimprom = june1;
    one.rec.percentprom = m("50");
    // The loaded copy is passed as the one shown, as the editor does when saving a modified
    // product.
    ProductStore::save(db(), one, ProductSaveRequest{false, 2, false, shown});
    EXPECT_EQ(tillFactor(2, june1), m("0.5"));
}

TEST_F(PromotionTest, DatesAreDaysOnTheDaySummerTimeBegins)
{
    TAVIX_REQUIRE_DB();
    add(product(1, QStringLiteral("A"), 1));
    const QDate day(2026, 3, 29); // its midnight does not exist in the Azores
    FamilyPromotion fam{
        false, 1, true, QStringLiteral("29/03/2026"), QStringLiteral("29/03/2026"), QStringLiteral("20")};
    EXPECT_EQ(ApplyFamilyPromotion(db(), fam), 1);
    // The stored start and end are whole days, so the till still finds the day inside the
    // promotion.
    EXPECT_EQ(tillFactor(1, day), m("0.8"));
    // The editor shows them and writes them back unchanged.
    std::optional<ProductData> shown = ProductStore::load(db(), 1);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->rec.inicioprom, day);
    EXPECT_EQ(shown->rec.fimprom, day);
    ProductData edited = *shown;
    edited.rec.descricao = QStringLiteral("B");
    // Saving with only the description changed must write the dates back as the same days.
    ASSERT_EQ(ProductStore::save(db(), edited, ProductSaveRequest{false, 1, false, shown}), ProductSaveResult::Saved);
    EXPECT_EQ(tillFactor(1, day), m("0.8"));
}

} // namespace
