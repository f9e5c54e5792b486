/*
 * Tests the product master data with gtest. The plain helpers are covered first: the automatic
 * barcode, the whole-form and per-field checks, and direct lookup in a product list. ProductStore
 * is then tested against a database. Those tests build ProductData, save it either as an add or as
 * a modify, and read it back through ProductStore::load or raw SQL. A modify is measured against
 * the snapshot loaded when the editor opened. Several tests write from "elsewhere" between load
 * and save, to pin down that a modify writes only what the user changed and refuses a field
 * changed in both places.
 */
#include "masterdata/product.h"
#include "masterdata/productchecks.h"
#include "masterdata/stockadjustment.h"
#include "tests/masterdata/masterdatafixture.h"

#include <QSqlRecord>

#include <gtest/gtest.h>

namespace {

// The expected barcodes are "56", then the code zero-padded to nine digits, then an EAN-13 check
// digit. For 42 the twelve digits 560000000042, weighted 1,3,1,3… from the left, give 5+18+4+6 =
// 33, and (10 - 33 % 10) % 10 = 7, hence "5600000000427". For 12 the sum is 5+18+1+6 = 30, which
// gives 0. For 10 it is 24, which gives 6. A code needing ten digits yields an empty string.
TEST(AutoBarcode, PrefixPaddedCodeAndCheckDigit)
{
    struct
    {
        qint64 code;
        const char* barcode;
    } cases[] = {
        {42, "5600000000427"},                              // sum 33
        {1, "5600000000014"},         {0, "5600000000007"}, // code 0 itself is a valid 9-digit block
        {999999999, "5609999999996"},                       // the widest code that fits
        {12, "5600000000120"},                              // a sum that is a multiple of 10 gives 0, not 10
        {10, "5600000000106"},        {1000000000, ""},     // 10 digits: refused
    };
    for (const auto& c : cases) {
        // Tags any failure with the code being checked, so a failing row of the table is easy to
        // find.
        SCOPED_TRACE(c.code);
        EXPECT_EQ(AutoBarcode(c.code), QString::fromLatin1(c.barcode));
    }
    // Ean13CheckDigit takes the twelve leading digits and returns the digit alone as an int,
    // checked here against a barcode whose thirteenth digit is known.
    EXPECT_EQ(Ean13CheckDigit(QStringLiteral("400638133393")), 1); // a known EAN-13: 4006381333931
}

// CheckProductInput reports only the first failing check. Each case therefore fills every earlier
// field correctly, so that exactly the next check in the order is reached. The order is: code,
// description, a colour when sizes are picked, promotion start, promotion end, end not before
// start, a percentage present, and a percentage of at most 100. The expected field name and page
// are what the failure carries alongside the message.
TEST(ProductChecks, ConfirmChecksRunInOrder)
{
    // Builds a ProductInput in its field order: code, description, sizes, colours, promotion flag,
    // start, end, percentage. A zero for colours counts as none picked.
    const auto in = [](const char* code, const char* desc, int sizes, int colours, bool promo, const char* start,
                       const char* end, const char* pct) {
        return ProductInput{
            QString::fromUtf8(code), QString::fromUtf8(desc), sizes, colours, promo, QString::fromUtf8(start),
            QString::fromUtf8(end),  QString::fromUtf8(pct)};
    };
    struct
    {
        ProductInput input;
        const char* message; // empty: passes
        // Field name expected in the CheckFailure. It is only looked at when message is non-empty.
        const char* field;
        // Page expected in the CheckFailure. It is -1 on the passing rows, where nothing is
        // compared.
        int page;
    } cases[] = {
        {in("", "", 1, 0, true, "", "", ""), "Tem de inserir um código para o produto.", "codigo", 0},
        {in(" ", "Caneta", 0, 0, false, "", "", ""), "Tem de inserir um código para o produto.", "codigo", 0},
        {in("7", "", 1, 0, true, "", "", ""), "Tem de inserir uma descrição para o produto.", "descricao", 0},
        {in("7", "Caneta", 1, 0, true, "", "", ""), "Tem de seleccionar pelo menos uma côr para o produto.",
         "listacores", 7},
        {in("7", "Caneta", 0, 2, true, "", "", ""), "Falta definir o inicio da promoção", "inicioprom", 2},
        {in("7", "Caneta", 0, 0, true, "01/05/2026", "", ""), "Falta definir o fim da promoção", "fimprom", 2},
        {in("7", "Caneta", 0, 0, true, "02/05/2026", "01/05/2026", ""),
         "A data de fim da promoção não pode ser inferior à data de inicio", "fimprom", 2},
        {in("7", "Caneta", 0, 0, true, "01/05/2026", "01/05/2026", ""), "Falta definir a percentagem da promoção",
         "percentprom", 2},
        {in("7", "Caneta", 0, 0, true, "01/05/2026", "01/05/2026", "150"),
         "Não é possivel efectuar descontos superiores a 100%", "percentprom", 2},
        {in("7", "Caneta", 0, 0, true, "01/05/2026", "01/05/2026", "10"), "", "", -1},
        {in("7", "Caneta", 2, 1, false, "xx", "", "999"), "", "", -1}, // promotion "Não": its fields are ignored
        {in("7", "Caneta", 0, 3, false, "", "", ""), "", "", -1},      // colours without sizes pass
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const std::optional<CheckFailure> f = CheckProductInput(c.input);
        // The first character being zero is how the table's empty message string marks a case that
        // must pass.
        if (*c.message == 0) {
            EXPECT_FALSE(f.has_value());
            continue;
        }
        // ASSERT rather than EXPECT, so an absent result stops the case before it is dereferenced
        // below.
        ASSERT_TRUE(f.has_value());
        // The whole CheckFailure is compared, so the message, field and page must all match.
        EXPECT_EQ(*f, (CheckFailure{QString::fromUtf8(c.message), QString::fromLatin1(c.field), c.page}));
    }
}

// CheckProductField returns the text to put back into the field plus an optional message. Accepted
// dates are rewritten as dd/MM/yyyy: "1/2/26" becomes 01/02/2026 and "5-6-2026" becomes
// 05/06/2026. Accepted numbers use a comma for decimals, with trailing zeros dropped and dots read
// as thousand separators, so "1.000,0" becomes "1000". Refused text comes back unchanged, with a
// message that varies by field. An empty date passes untouched.
TEST(ProductChecks, FieldsAreRewrittenOrReportedWhenLeft)
{
    struct
    {
        const char *field, *text, *result, *message;
    } cases[] = {
        {"datacriacao", "1/2/26", "01/02/2026", ""},
        {"datacriacao", "31/02/2026", "31/02/2026", "Data Inválida."},
        {"dataultcompra", "", "", ""},
        {"datadevolucao", "ontem", "ontem", "Data inválida"},
        {"inicioprom", "32/01/2026", "32/01/2026", "Data de inicio incorrecta!"},
        {"fimprom", "5-6-2026", "05/06/2026", ""},
        {"fimprom", "5/6", "5/6", "Data incorrecta!"},
        {"stkmin", "2,50", "2,5", ""},
        {"stkmax", "1.000,0", "1000", ""},
        {"existencia", "-3", "-3", ""},
        {"existencia", "abc", "abc", "Valor incorrecto!"},
        {"percentprom", "12,50", "12,5", ""},
        {"percentprom", "100", "100", ""},
        {"percentprom", "101", "101", "Não é possivel efectuar descontos superiores a 100%"},
        {"percentprom", "1x", "1x", "Percentagem incorrecta!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.text);
        // The field name is Latin-1, but the typed text is UTF-8 because users may type accented
        // characters.
        const FieldCheck f = CheckProductField(QString::fromLatin1(c.field), QString::fromUtf8(c.text));
        EXPECT_EQ(f.text, QString::fromUtf8(c.result));
        // value_or maps "no message" to an empty string, so the table's "" stands for an accepted
        // value.
        EXPECT_EQ(f.message.value_or(QString()), QString::fromUtf8(c.message));
    }
}

// An empty subclass, so the store tests run under their own suite name with the MasterDataTest
// setup.
class ProductStoreTest : public MasterDataTest
{
};

TEST_F(ProductStoreTest, SaveWritesProductSideRowsAndStockInOneGo)
{
    TAVIX_REQUIRE_DB();
    // Gives size code 2 a row in tamanhos for the product's size row to name.
    db().exec(QStringLiteral("INSERT INTO tamanhos (codigo, descricao) VALUES (2, 'M')"));
    // On an empty produtos table the next code is 1. After code 5 is added it is 6.
    EXPECT_EQ(ProductStore::nextCode(db()), 1);
    ProductData d = product(5, QStringLiteral("Camisola"));
    // ProductStock takes the minimum, the maximum and the balance, in that order, so the balance
    // here is 4.
    d.stock = ProductStock{m("1"), m("10"), m("4")};
    d.sizes = {ProductSize{2, QStringLiteral("M"), m("9.9"), std::nullopt, std::nullopt, m("4")}};
    d.colours = {3, 1};
    d.characteristics = {ProductCharacteristic{1, QStringLiteral("Algodão"), 0}};
    add(d);
    EXPECT_EQ(ProductStore::nextCode(db()), 6);
    // tamcor reads 1 once the product has sizes or colours. It returns to 0 when they are cleared
    // below.
    EXPECT_EQ(count(QStringLiteral("SELECT tamcor FROM produtos WHERE codigo=5")), 1);
    EXPECT_EQ(ProductStore::load(db(), 5)->stock->existencia, m("4"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM produtos_cores WHERE codigo=5")), 2);
    // The unset optional price of the size row is stored as NULL rather than zero.
    EXPECT_TRUE(db().scalar(QStringLiteral("SELECT precovenda2 FROM produtos_tamanhos WHERE codigo=5")).isNull());
    // No promotion: promocao 0 and NULL dates, the form the till and the family dialog share.
    const QSqlRecord p =
        db().rows(QStringLiteral("SELECT promocao, inicioprom, fimprom, percentprom FROM produtos"))[0];
    EXPECT_EQ(p.value(0).toInt(), 0);
    EXPECT_TRUE(p.value(1).isNull() && p.value(2).isNull() && p.value(3).isNull());

    // Adding the same code again writes nothing.
    ProductData again = product(5, QStringLiteral("Outro"));
    // A default-built request saves as a new product, so an existing code is refused. The old row
    // is left untouched, as the next check shows.
    EXPECT_EQ(ProductStore::save(db(), again, ProductSaveRequest{}), ProductSaveResult::DuplicateCode);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT descricao FROM produtos WHERE codigo=5")).toString(),
              QStringLiteral("Camisola"));

    // Reading back gives what was written; modifying replaces the side rows whole.
    const std::optional<ProductData> shown = ProductStore::load(db(), 5);
    // shown stays as the snapshot from load, and back is the copy being edited. The save compares
    // the two to find what the user changed.
    std::optional<ProductData> back = shown;
    ASSERT_TRUE(back);
    EXPECT_EQ(back->sizes, d.sizes);
    // The colours were written as {3, 1} but come back sorted by colour code.
    EXPECT_EQ(back->colours, (QList<int>{1, 3}));
    EXPECT_EQ(back->characteristics, d.characteristics);
    back->sizes.clear();
    back->colours.clear();
    back->characteristics.clear();
    back->stock.reset(); // "Faz Gestão de Existências" cleared
    // The second field is the code that was opened and the last is the snapshot loaded then.
    ProductSaveRequest modify{false, 5, false, shown};
    EXPECT_EQ(ProductStore::save(db(), *back, modify), ProductSaveResult::Saved);
    EXPECT_EQ(count(QStringLiteral("SELECT tamcor FROM produtos WHERE codigo=5")), 0);
    // Counted over whole tables, which is valid because product 5 is the only product in them.
    for (const char* t : {"existencias", "produtos_tamanhos", "produtos_cores", "propext"})
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(t))), 0) << t;
    // Opened again and ticked: a new balance with the typed values.
    const std::optional<ProductData> reopened = ProductStore::load(db(), 5);
    // Stock keeping had been removed, so there is no previous balance to move from. The typed 7
    // becomes the new balance as it stands.
    back->stock = ProductStock{m("0"), m("0"), m("7")};
    EXPECT_EQ(ProductStore::save(db(), *back, ProductSaveRequest{false, 5, false, reopened}), ProductSaveResult::Saved);
    EXPECT_EQ(ProductStore::load(db(), 5)->stock->existencia, m("7"));
}

TEST_F(ProductStoreTest, ModifyGoesByTheOpenedCodeKeepsThePictureAndMovesStockByTheChange)
{
    TAVIX_REQUIRE_DB();
    ProductData a = product(1, QStringLiteral("A"));
    a.rec.foto = QByteArray("BMpicture");
    a.stock = ProductStock{m("0"), m("0"), m("10")};
    add(a);
    add(product(2, QStringLiteral("B")));

    const std::optional<ProductData> opened = ProductStore::load(db(), 1);
    ASSERT_TRUE(opened);
    std::optional<ProductData> shown = opened;
    // A till sells 3 while the editor is open; the user types 12 over the 10 shown.
    db().exec(QStringLiteral("UPDATE existencias SET existencia=existencia-3 WHERE codigo=1"));
    // The update goes by the opened code 1 from the request, so product 2 keeps its description
    // "B".
    shown->rec.codigo = 2; // a typed code never redirects the update
    shown->rec.descricao = QStringLiteral("A2");
    // With the third request field false, an empty picture is not written and the stored one
    // survives.
    shown->rec.foto.clear(); // the picture box failed to load it
    shown->stock->existencia = m("12");
    EXPECT_EQ(ProductStore::save(db(), *shown, ProductSaveRequest{false, 1, false, opened}), ProductSaveResult::Saved);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT descricao FROM produtos WHERE codigo=1")).toString(), "A2");
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT descricao FROM produtos WHERE codigo=2")).toString(), "B");
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT foto FROM produtos WHERE codigo=1")).toByteArray(), "BMpicture");
    EXPECT_EQ(Money::fromSql(db().scalar(QStringLiteral("SELECT existencia FROM existencias WHERE codigo=1"))), m("9"));

    // Opened again, the user cleared the picture: it goes.
    const std::optional<ProductData> again = ProductStore::load(db(), 1);
    ProductData cleared = *again;
    cleared.rec.foto.clear();
    // With the third request field true, the empty picture is written and the column becomes NULL.
    EXPECT_EQ(ProductStore::save(db(), cleared, ProductSaveRequest{false, 1, true, again}), ProductSaveResult::Saved);
    EXPECT_TRUE(db().scalar(QStringLiteral("SELECT foto FROM produtos WHERE codigo=1")).isNull());

    // Deleted meanwhile by another workstation: refused, nothing written.
    EXPECT_EQ(ProductStore::save(db(), *shown, ProductSaveRequest{false, 77, true, shown}), ProductSaveResult::Missing);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM existencias WHERE codigo=77")), 0);
}

TEST_F(ProductStoreTest, ModifyWritesWhatTheUserChangedOverAPurchaseRecordedMeanwhile)
{
    TAVIX_REQUIRE_DB();
    ProductData d = product(5, QStringLiteral("Caneta"));
    d.rec.fornecedor = 2;
    d.rec.precocompra = m("1");
    d.rec.ultprecocompra = m("0.9");
    d.rec.dataultcompra = QDate(2026, 1, 10);
    d.stock = ProductStock{m("0"), m("0"), m("0")};
    add(d);
    // A NULL balance, which load shows as 0. The typed 5 is then stored as 5 rather than failing
    // on arithmetic with NULL.
    db().exec(QStringLiteral("UPDATE existencias SET existencia = NULL WHERE codigo = 5"));

    const ProductData shown = *ProductStore::load(db(), 5);
    // A purchase recorded on another workstation while the editor is open.
    db().exec(QStringLiteral("UPDATE produtos SET dataultcompra = '2026-02-01', ultprecocompra = 1, precocompra = 2, "
                             "precovenda = 3, fornecedor = 4 WHERE codigo = 5"));
    ProductData edited = shown;
    edited.rec.descricao = QStringLiteral("Caneta azul");
    edited.rec.precovenda2 = m("2.8");
    edited.stock->existencia = m("5"); // typed over a balance without a quantity, shown as 0
    ASSERT_EQ(ProductStore::save(db(), edited, ProductSaveRequest{false, 5, false, shown}), ProductSaveResult::Saved);
    const ProductRecord r = ProductStore::load(db(), 5)->rec;
    EXPECT_EQ(r.descricao, QStringLiteral("Caneta azul"));
    EXPECT_EQ(r.precovenda2, m("2.8"));
    EXPECT_EQ(r.dataultcompra, QDate(2026, 2, 1));
    EXPECT_EQ(r.ultprecocompra, m("1"));
    EXPECT_EQ(r.precocompra, m("2"));
    EXPECT_EQ(r.precovenda, m("3"));
    EXPECT_EQ(r.fornecedor, 4);
    EXPECT_EQ(ProductStore::load(db(), 5)->stock->existencia, m("5"));

    // A column the purchase wrote that the user changed too refuses the save, and a removal meanwhile is reported.
    ProductData typed = shown;
    typed.rec.descricao = QStringLiteral("Caneta verde");
    typed.rec.precocompra = m("2.2");
    EXPECT_THROW(ProductStore::save(db(), typed, ProductSaveRequest{false, 5, false, shown}), DbError);
    EXPECT_EQ(ProductStore::load(db(), 5)->rec.descricao, QStringLiteral("Caneta azul"));
    EXPECT_EQ(ProductStore::load(db(), 5)->rec.precocompra, m("2"));
    // Once the row is gone, the same save returns Missing rather than throwing. The missing row is
    // reported ahead of any conflicting field.
    ProductStore::remove(db(), 5);
    EXPECT_EQ(ProductStore::save(db(), typed, ProductSaveRequest{false, 5, false, shown}), ProductSaveResult::Missing);
}

// "Vela" is open in an editor while another workstation changes it; the editor then saves what its user changed.
// Only that is written: what changed elsewhere stays, and a field changed in both places refuses the save, saying
// which, with nothing written.
TEST_F(ProductStoreTest, AModifyWritesOnlyWhatTheUserChangedAndRefusesAFieldChangedElsewhereToo)
{
    TAVIX_REQUIRE_DB();
    db().exec(QStringLiteral("INSERT INTO tamanhos (codigo, descricao) VALUES (1, 'M'), (2, 'L')"));
    const QDate day(2026, 3, 2);
    const QString vela = QStringLiteral("Vela");
    // Another workstation's editor: opens the product, changes it and saves.
    const auto otherEditor = [&](const std::function<void(ProductData&)>& change) {
        return [&, change] {
            const std::optional<ProductData> opened = ProductStore::load(db(), 1);
            ProductData typed = *opened;
            change(typed);
            ASSERT_EQ(ProductStore::save(db(), typed, ProductSaveRequest{false, 1, false, opened}),
                      ProductSaveResult::Saved);
        };
    };
    // "Acerto de stock" elsewhere: stock keeping switched on and 10 received.
    const auto receive10 = [&] {
        StockAdjustment::enableStock(db(), 1, vela);
        ASSERT_TRUE(StockAdjustment::apply(db(), day, 1, vela, m("10")));
    };
    const auto price = [](const char* p) { return [p](ProductData& d) { d.rec.precovenda = m(p); }; };
    const auto balance = [] { return ProductStore::load(db(), 1)->stock; };
    // Counts stock movements for product 1. This is used to show that a refused save adds none and
    // that a removed balance left one.
    const auto movements = [] { return count(QStringLiteral("SELECT COUNT(*) FROM movstock WHERE codigo=1")); };
    struct
    {
        const char* name;
        // When true, the product starts with stock kept: minimum 2, maximum 8, balance 5.
        bool kept; // the product keeps stock (5, limits 2 and 8) when the editor opens
        std::function<void()> elsewhere;
        std::function<void(ProductData&)> user;
        // The text the DbError message must contain. An empty string means the save must succeed.
        const char* refusal; // empty: saved
        std::function<void()> check;
    } cases[] = {
        {"stock kept and 10 received elsewhere, a price typed", false, receive10, price("3.5"), "",
         [&] {
             EXPECT_EQ(ProductStore::load(db(), 1)->rec.precovenda, m("3.5"));
             ASSERT_TRUE(balance());
             EXPECT_EQ(balance()->existencia, m("10"));
             EXPECT_EQ(movements(), 0);
         }},
        {"stock no longer kept elsewhere, a price typed", true, otherEditor([](ProductData& d) { d.stock.reset(); }),
         price("3.5"), "",
         [&] {
             EXPECT_EQ(ProductStore::load(db(), 1)->rec.precovenda, m("3.5"));
             EXPECT_FALSE(balance());
             // Removing the balance elsewhere recorded one movement for the 5 that left. The
             // user's price-only save adds none and does not bring the balance back.
             EXPECT_EQ(movements(), 1); // the 5 that left with the balance elsewhere
         }},
        {"stock kept elsewhere and by the user", false, receive10,
         [](ProductData& d) {
             d.rec.precovenda = m("3.5");
             d.stock = ProductStock{m("0"), m("0"), m("3")};
         },
         "\"Faz Gestão de Existências\" (de Não para Sim)",
         [&] {
             EXPECT_EQ(ProductStore::load(db(), 1)->rec.precovenda, m("3"));
             EXPECT_EQ(balance()->existencia, m("10"));
             EXPECT_EQ(movements(), 0);
         }},
        {"stock no longer kept elsewhere, a quantity typed", true, otherEditor([](ProductData& d) { d.stock.reset(); }),
         [](ProductData& d) { d.stock->existencia = m("7"); }, "\"Faz Gestão de Existências\" (de Sim para Não)",
         [&] {
             EXPECT_FALSE(balance());
             EXPECT_EQ(movements(), 1);
         }},
        {"a limit changed elsewhere and by the user", true,
         otherEditor([](ProductData& d) { d.stock->stkmin = m("4"); }),
         [](ProductData& d) {
             d.stock->stkmin = m("3");
             d.stock->existencia = m("6");
         },
         "\"Existência Mínima\" (de 2,00 para 4,00)",
         [&] {
             EXPECT_EQ(balance()->stkmin, m("4"));
             EXPECT_EQ(balance()->existencia, m("5"));
         }},
        {"the other limit changed elsewhere, a sale meanwhile", true,
         [&] {
             otherEditor([](ProductData& d) { d.stock->stkmax = m("9"); })();
             db().exec(QStringLiteral("UPDATE existencias SET existencia = existencia - 1 WHERE codigo = 1"));
         },
         [](ProductData& d) {
             d.stock->stkmin = m("3");
             d.stock->existencia = m("6");
         },
         "",
         [&] {
             EXPECT_EQ(balance()->stkmin, m("3"));
             EXPECT_EQ(balance()->stkmax, m("9"));
             // The maximum changed elsewhere and the minimum changed here do not conflict. The
             // balance moves by the user's +1 (5 → 6) from the current 4, giving 5.
             EXPECT_EQ(balance()->existencia, m("5")); // 5, less the 1 sold, plus the 1 typed
         }},
        {"the price changed elsewhere and by the user", false, otherEditor(price("3.2")), price("3.5"),
         "\"Preço Venda\" (de 3,00 para 3,20)",
         [&] { EXPECT_EQ(ProductStore::load(db(), 1)->rec.precovenda, m("3.2")); }},
        {"the same price typed in both places", false, otherEditor(price("3.5")), price("3.5"), "",
         [&] { EXPECT_EQ(ProductStore::load(db(), 1)->rec.precovenda, m("3.5")); }},
        {"another column changed elsewhere", false,
         otherEditor([](ProductData& d) { d.rec.referencia = QStringLiteral("R-9"); }),
         [](ProductData& d) {
             d.rec.precovenda = m("3.5");
             d.rec.descricao = QStringLiteral("Vela grande");
         },
         "",
         [&] {
             const ProductRecord r = ProductStore::load(db(), 1)->rec;
             EXPECT_EQ(r.precovenda, m("3.5"));
             EXPECT_EQ(r.descricao, QStringLiteral("Vela grande"));
             EXPECT_EQ(r.referencia, QStringLiteral("R-9"));
         }},
        {"sizes, colours and characteristics changed elsewhere, a price typed", false, otherEditor([](ProductData& d) {
             d.sizes = {ProductSize{2, QStringLiteral("L")}};
             d.colours = {3};
             d.characteristics = {{1, QStringLiteral("Lavanda"), 0}};
         }),
         price("3.5"), "",
         [&] {
             const ProductData d = *ProductStore::load(db(), 1);
             EXPECT_EQ(d.rec.precovenda, m("3.5"));
             ASSERT_EQ(d.sizes.size(), 1);
             EXPECT_EQ(d.sizes[0].tamanho, 2);
             EXPECT_EQ(d.colours, QList<int>{3});
             EXPECT_EQ(d.characteristics.size(), 1);
             // The side rows written elsewhere survive the price-only save, and tamcor stays 1.
             EXPECT_EQ(count(QStringLiteral("SELECT tamcor FROM produtos WHERE codigo=1")), 1);
         }},
        {"sizes changed elsewhere and by the user", false, otherEditor([](ProductData& d) {
             d.sizes = {ProductSize{2, QStringLiteral("L")}};
         }),
         [](ProductData& d) {
             d.sizes = {ProductSize{1, QStringLiteral("M")}};
             d.rec.precovenda = m("3.5");
         },
         "\"Tamanhos\"",
         [&] {
             const ProductData d = *ProductStore::load(db(), 1);
             EXPECT_EQ(d.rec.precovenda, m("3"));
             ASSERT_EQ(d.sizes.size(), 1);
             EXPECT_EQ(d.sizes[0].tamanho, 2);
         }},
        {"characteristics changed elsewhere and by the user", false, otherEditor([](ProductData& d) {
             d.characteristics = {{1, QStringLiteral("Lavanda"), 0}};
         }),
         [](ProductData& d) {
             d.characteristics = {{1, QStringLiteral("Pinho"), 0}};
         },
         "\"Características\"",
         [&] { EXPECT_EQ(ProductStore::load(db(), 1)->characteristics[0].valstr, QStringLiteral("Lavanda")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from empty tables, so one case's rows cannot affect the next.
        clearTables(
            {"produtos", "existencias", "produtos_tamanhos", "produtos_cores", "propext", "movstock", "acertostk"});
        ProductData d = product(1, vela);
        d.rec.precovenda = m("3");
        if (c.kept)
            d.stock = ProductStock{m("2"), m("8"), m("5")};
        add(d);
        // Cleared after add, so only movements from the elsewhere step and the save are counted.
        clearTables({"movstock"});

        const std::optional<ProductData> shown = ProductStore::load(db(), 1);
        c.elsewhere();
        ProductData typed = *shown;
        c.user(typed);
        // Taken after the elsewhere step, so a refused save must leave the count exactly here.
        const int movedBefore = movements();
        if (*c.refusal == 0) {
            EXPECT_EQ(ProductStore::save(db(), typed, ProductSaveRequest{false, 1, false, shown}),
                      ProductSaveResult::Saved);
        } else {
            try {
                ProductStore::save(db(), typed, ProductSaveRequest{false, 1, false, shown});
                // Reached only if the save did not throw. A refusal case must never save.
                ADD_FAILURE() << "saved";
            } catch (const DbError& e) {
                const QString text = QString::fromUtf8(e.what());
                EXPECT_TRUE(text.contains(QString::fromUtf8(c.refusal))) << e.what();
                // Every refusal must also say that nothing was written.
                EXPECT_TRUE(text.contains(QStringLiteral("Nada foi gravado"))) << e.what();
            }
            EXPECT_EQ(movements(), movedBefore);
        }
        c.check();
    }
}

TEST_F(ProductStoreTest, PromotionAndEmptyListsAreStoredAsTyped)
{
    TAVIX_REQUIRE_DB();
    ProductData d = product(3, QStringLiteral("Promo"), 0);
    d.rec.unidade = 1;
    d.rec.promocao = true;
    d.rec.inicioprom = QDate(2026, 5, 1);
    d.rec.fimprom = QDate(2026, 5, 1);
    d.rec.percentprom = m("15");
    d.rec.devolucao = false;
    // devolucao is off, so the return date is stored as NULL even though a date is set.
    d.rec.datadevolucao = QDate(2026, 1, 1); // hidden while devolucao is off: not stored
    add(d);
    const QSqlRecord r = db().rows(QStringLiteral(
        "SELECT familia, unidade, iva, promocao, inicioprom, fimprom, percentprom, datadevolucao FROM produtos"))[0];
    // familia and iva come back as 0 rather than NULL.
    EXPECT_EQ(r.value(0).toInt(), 0);
    EXPECT_EQ(r.value(1).toInt(), 1);
    EXPECT_EQ(r.value(2).toInt(), 0);
    EXPECT_EQ(r.value(3).toInt(), 1);
    EXPECT_EQ(r.value(4).toDate(), QDate(2026, 5, 1));
    EXPECT_EQ(r.value(5).toDate(), QDate(2026, 5, 1));
    EXPECT_EQ(Money::fromSql(r.value(6)), m("15"));
    // The datadevolucao column, NULL as set up above.
    EXPECT_TRUE(r.value(7).isNull());
    EXPECT_TRUE(ProductStore::load(db(), 3)->rec.promocao);
}

TEST_F(ProductStoreTest, AProductADocumentNamesIsKeptAndRemovalTakesEveryDependentRow)
{
    TAVIX_REQUIRE_DB();
    ProductData d = product(9, QStringLiteral("Revista"));
    d.stock = ProductStock{Money(), Money(), m("3")};
    d.sizes = {ProductSize{1, QStringLiteral("S")}};
    d.colours = {1};
    d.characteristics = {ProductCharacteristic{1, QStringLiteral("x"), 0}};
    add(d);
    ProductData kept = product(10, QStringLiteral("Outro"));
    kept.stock = ProductStock{Money(), Money(), m("4")};
    add(kept);
    // Per-colour/size and per-edition stock rows for product 9, which removal must also take away.
    db().exec(QStringLiteral("INSERT INTO ExistenciasCT (codigo, existencia, cor, tamanho) VALUES (9, 2, 1, 1)"));
    db().exec(QStringLiteral("INSERT INTO ExistenciasJR (codigo, existencia, edicao) VALUES (9, 5, 1)"));

    // Each kind of document that names a product keeps it, and says why; nothing of it is removed.
    const char* const documents[] = {"vendas",   "CFExt",       "CFExtCT",   "\"CFExt Anuladas\"",
                                     "guiasext", "guiasdevext", "acertostk", "produtos_edicoes",
                                     "suspext",  "consumo"};
    struct
    {
        const char* insert;
        const char* refusal;
    } cases[] = {
        {"INSERT INTO vendas (doc, numero, codigo, qtd) VALUES ('TK', 1, 10, 1)",
         "Atenção, não se podem remover produtos que foram vendidos"},
        {"INSERT INTO CFExt (numero, codigo, qtd) VALUES (1, 10, 10)",
         "Atenção, não se podem remover produtos que constam de compras a fornecedores"},
        {"INSERT INTO CFExtCT (numero, produto, qtd, cor, tamanho) VALUES (1, 10, 2, 1, 1)",
         "Atenção, não se podem remover produtos que constam de compras a fornecedores"},
        {"INSERT INTO \"CFExt Anuladas\" (numero, codigo, qtd) VALUES (1, 10, 10)",
         "Atenção, não se podem remover produtos que constam de compras a fornecedores"},
        {"INSERT INTO guiasext (numero, id, codigo, edicao, qtd) VALUES (1, 1, 10, 1, 5)",
         "Atenção, não se podem remover produtos que constam de guias de fornecedores"},
        {"INSERT INTO guiasdevext (numero, id, codigo, edicao, qtd, devolver) VALUES (1, 1, 10, 1, 5, 2)",
         "Atenção, não se podem remover produtos que constam de devoluções a fornecedores"},
        {"INSERT INTO acertostk (data, codigo, stkinicial, adicional, total) VALUES ('2026-01-02', 10, 0, 2, 2)",
         "Atenção, não se podem remover produtos que constam de acertos de stock"},
        {"INSERT INTO produtos_edicoes (codigo, edicao) VALUES (10, 1)",
         "Atenção, não se podem remover produtos que têm edições"},
        {"INSERT INTO suspext (id, codigo, qtd) VALUES (1, 10, 1)",
         "Atenção, não se podem remover produtos que constam de vendas suspensas"},
        {"INSERT INTO consumo (sessao, codigo, qtd) VALUES (1, 10, 1)",
         "Atenção, não se podem remover produtos que estão numa venda em curso"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.insert);
        for (const char* t : documents)
            db().exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
        db().exec(QString::fromUtf8(c.insert));
        // removalRefusal and remove give the same message. The product and its balance of 4 stay.
        EXPECT_EQ(ProductStore::removalRefusal(db(), 10), QString::fromUtf8(c.refusal));
        EXPECT_EQ(ProductStore::remove(db(), 10), QString::fromUtf8(c.refusal));
        ASSERT_TRUE(ProductStore::load(db(), 10));
        EXPECT_EQ(ProductStore::load(db(), 10)->stock->existencia, m("4"));
    }
    for (const char* t : documents)
        db().exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));

    // A product no document names goes with every row that hangs on its code.
    EXPECT_EQ(ProductStore::removalRefusal(db(), 9), QString());
    // An empty string from remove means the product was removed.
    EXPECT_EQ(ProductStore::remove(db(), 9), QString());
    // Each table checked here that holds rows for product 9 must be left without any.
    for (const char* t : {"produtos", "existencias", "ExistenciasCT", "produtos_tamanhos", "produtos_cores", "propext",
                          "produtos_edicoes", "ExistenciasJR", "movstock"})
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE codigo=9").arg(QLatin1String(t))), 0) << t;
    // A new product on the freed code starts clean.
    add(product(9, QStringLiteral("Novo")));
    // The new product on the freed code 9 has no sizes left over from the removed one.
    EXPECT_EQ(ProductStore::load(db(), 9)->sizes.size(), 0);
    // A list that still shows the product removed does not remove the new one in its place.
    EXPECT_EQ(ProductStore::remove(db(), 9, QStringLiteral("Antigo")).toStdString(),
              "O código 9 já não é Antigo: é agora Novo. Nada foi removido.");
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM produtos WHERE codigo=9")), 1);
    EXPECT_EQ(ProductStore::remove(db(), 9, QStringLiteral("Novo")), QString());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM produtos WHERE codigo=9")), 0);
}

} // namespace

#include "masterdata/productlist.h"

namespace {

// findDirect tries a typed text first as a code and then as a barcode, returning the row's
// position in the list or -1. "7" finds code 7 at position 1, ahead of the barcode "7" at position
// 0. "0" asks for the field to be cleared. Texts of ten or more characters, such as "1234567890",
// are matched only against barcodes, so code 1234567890 is not found. Non-digit text such as "ABC"
// is matched as a barcode.
TEST(ProductList, DirectCodeLooksUpCodeThenBarcodeAndLongTextsAsBarcodesOnly)
{
    const QList<ProductList::Row> rows{{12, QStringLiteral("7")},
                                       {7, QStringLiteral("")},
                                       {30, QStringLiteral("5600000000427")},
                                       {31, QStringLiteral("ABC")},
                                       {1234567890, QStringLiteral("")}};
    struct
    {
        const char* text;
        ProductList::DirectResult::Kind kind;
        int row;
    } cases[] = {
        {"7", ProductList::DirectResult::Found, 1}, // the code wins over a barcode "7"
        {"0", ProductList::DirectResult::Clear, -1},
        {"5600000000427", ProductList::DirectResult::Found, 2},  // 13 digits: a barcode
        {"1234567890", ProductList::DirectResult::NotFound, -1}, // 10 characters: never a code
        {"ABC", ProductList::DirectResult::Found, 3},
        {"99", ProductList::DirectResult::NotFound, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto r = ProductList::findDirect(rows, QString::fromLatin1(c.text));
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.row, c.row);
    }
    // With no family the range runs from 1 to 999999. Family 0 gives the single-value range 0 to
    // 0.
    EXPECT_EQ(ProductList::familyRange(std::nullopt), std::make_pair(1, 999999));
    EXPECT_EQ(ProductList::familyRange(0), std::make_pair(0, 0));
}

} // namespace
