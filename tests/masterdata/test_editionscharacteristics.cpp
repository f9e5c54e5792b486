/*
 * Exercises edition and characteristic storage against the master-data database fixture. The
 * edition tests cover numbering per product, defaults for empty editor fields, stock written as
 * the change from what the editor showed, refusal when a product's code now names another product,
 * saves racing another workstation, and removal keeping whole units. The characteristic tests
 * cover definition checks, value normalisation by format, one value per characteristic per
 * product, and removal of a characteristic from every product. `Editions::save` takes the stock
 * the editor showed as its third argument, so the stored balance moves by the typed difference
 * rather than being overwritten.
 */
#include "masterdata/characteristics.h"
#include "masterdata/editions.h"
#include "tests/masterdata/masterdatafixture.h"

#include <QSqlRecord>

#include <gtest/gtest.h>

namespace {

class EditionTest : public MasterDataTest
{
protected:
    // Returns the stock balance that `Editions::stock` reads for one edition of one product.
    static Money jr(int product, int edition) { return Editions::stock(db(), product, edition); }
};

TEST_F(EditionTest, NumberingFollowsTheHighestEditionOfTheProduct)
{
    TAVIX_REQUIRE_DB();
    const QDate work(2026, 3, 10);
    // Product 4 has no editions yet, so numbering starts at 1.
    EXPECT_EQ(Editions::nextNumber(db(), 4), 1);
    for (int n = 1; n <= 5; ++n)
        Editions::save(db(), Editions::withDefaults(EditionInput{4, QString::number(n)}, work), Money());
    // An edition numbered 40 on product 5 must not raise product 4's next number.
    Editions::save(db(), Editions::withDefaults(EditionInput{5, QStringLiteral("40")}, work), Money());
    // Removing 3 leaves a gap, but the next number still follows the highest, 5, giving 6.
    Editions::remove(db(), 4, 3);
    EXPECT_EQ(Editions::nextNumber(db(), 4), 6);
    Editions::remove(db(), 4, 5);
    // With 5 removed the highest left is 4, so the next number drops to 5.
    EXPECT_EQ(Editions::nextNumber(db(), 4), 5);
}

TEST_F(EditionTest, EmptyFieldsTakeTheirDefaultsAndAnExistingNumberIsUpdated)
{
    TAVIX_REQUIRE_DB();
    const QDate work(2026, 3, 10);
    // Only the product and number are given: the price stays an empty Money and all three dates
    // take the work date.
    Edition e = Editions::withDefaults(EditionInput{4, QStringLiteral("7")}, work);
    EXPECT_EQ(e.preco, Money());
    EXPECT_EQ(e.criacao, work);
    EXPECT_EQ(e.iniciodevolucao, work);
    EXPECT_EQ(e.fimdevolucao, work);
    // Positional fields: the price text "1,50" uses a decimal comma, "15/03/2026" is a typed date
    // and "3" is the stock.
    e = Editions::withDefaults(EditionInput{4,
                                            QStringLiteral("7"),
                                            QStringLiteral("1,50"),
                                            {},
                                            {},
                                            QStringLiteral("15/03/2026"),
                                            {},
                                            QStringLiteral("3")},
                               work);
    EXPECT_EQ(e.preco, m("1.5"));
    EXPECT_EQ(e.fimdevolucao, QDate(2026, 3, 15)); // the end follows a typed start
    // Shown stock is zero here, so the balance becomes the typed 3.
    Editions::save(db(), e, Money());
    e.preco = m("2");
    e.emstock = m("5");
    Editions::save(db(), e, m("3")); // the same number again: one row, updated
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM produtos_edicoes WHERE codigo=4")), 1);
    EXPECT_EQ(Money::fromSql(db().scalar(QStringLiteral("SELECT preco FROM produtos_edicoes"))), m("2"));
    // Shown 3 and typed 5 give a change of +2, so 3 becomes 5.
    EXPECT_EQ(jr(4, 7), m("5"));
    // A till sold one meanwhile: the editor's change (5 -> 6) adds to what is there now.
    db().exec(QStringLiteral("UPDATE ExistenciasJR SET existencia=existencia-1"));
    e.emstock = m("6");
    Editions::save(db(), e, m("5"));
    // The sale left 4; shown 5 and typed 6 add 1, so the balance is 5 again.
    EXPECT_EQ(jr(4, 7), m("5"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM existencias")), 0); // the product's total is not touched
    // A balance without a quantity, shown as 0, takes the typed change.
    db().exec(QStringLiteral("UPDATE ExistenciasJR SET existencia=NULL"));
    e.emstock = m("2");
    Editions::save(db(), e, Money());
    // The NULL balance counts as 0; shown zero and typed 2 give 2.
    EXPECT_EQ(jr(4, 7), m("2"));
}

// The editions editor open on "Vela" (code 80); meanwhile removed on another workstation and its code given to
// "Pão": the edition is refused, as the purchase editor refuses a line, and nothing is written; the list still
// showing Vela's editions removes none of Pão's.
TEST_F(EditionTest, AnEditionOfAProductWhoseCodeWentToAnotherIsRefused)
{
    TAVIX_REQUIRE_DB();
    // The product starts with edicoes set to 1 and no edition rows.
    db().exec(QStringLiteral("INSERT INTO produtos (codigo, descricao, edicoes) VALUES (80, 'Vela', 1)"));
    const Edition e = Editions::withDefaults(
        EditionInput{80, QStringLiteral("1"), QStringLiteral("2"), {}, {}, {}, {}, QStringLiteral("4")},
        QDate(2026, 3, 10));
    // An empty refusal text means the product was removed.
    ASSERT_EQ(ProductStore::remove(db(), 80), QString());
    db().exec(QStringLiteral("INSERT INTO produtos (codigo, descricao) VALUES (80, 'Pão')"));
    QString refusal;
    try {
        // The fourth argument is the product name the editor shows; save compares it with the
        // current name and throws `DbError` on a mismatch.
        Editions::save(db(), e, Money(), QStringLiteral("Vela"));
    } catch (const DbError& error) {
        refusal = error.message();
    }
    EXPECT_EQ(refusal, "O código 80 já não é Vela: é agora Pão. Não foi gravada.");
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM produtos_edicoes")), 0);
    // Neither the edition row nor its stock row was written.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ExistenciasJR")), 0);

    // Saved with the product's current name, the edition is accepted.
    Editions::save(db(), e, Money(), QStringLiteral("Pão"));
    refusal.clear();
    try {
        Editions::remove(db(), 80, 1, QStringLiteral("Vela"));
    } catch (const DbError& error) {
        refusal = error.message();
    }
    EXPECT_EQ(refusal, "O código 80 já não é Vela: é agora Pão. Nada foi removido.");
    // The refused removal left Pão's edition in place.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM produtos_edicoes WHERE codigo = 80")), 1);
}

// The editor's texts say every stored decimal, and an amount left as shown reads back as stored, an unknown
// purchase price included; a typed amount is taken as typed.
TEST_F(EditionTest, FieldsLeftAsShownKeepTheStoredAmounts)
{
    TAVIX_REQUIRE_DB();
    // Each entry gives an amount, the least number of decimals to show and the expected text: all
    // stored decimals are kept, so 2.1675 at 2 decimals shows "2,1675", while 2.5 is padded to
    // "2,50" at 2 and left as "2,5" at 0.
    struct
    {
        const char* amount;
        int decimals;
        const char* text;
    } texts[] = {{"2.1675", 2, "2,1675"}, {"2.5", 2, "2,50"}, {"2.5", 0, "2,5"}, {"3", 0, "3"}, {"-1.25", 2, "-1,25"}};
    for (const auto& t : texts)
        EXPECT_EQ(Editions::amountText(m(t.amount), t.decimals), QString::fromLatin1(t.text)) << t.amount;

    // The purchase price is stored as NULL, i.e. unknown.
    db().exec(QStringLiteral("INSERT INTO produtos_edicoes (codigo, edicao, preco, precocompra, iniciodevolucao, "
                             "fimdevolucao, criacao) VALUES (4, 1, 2.1675, NULL, '2026-03-01', '2026-03-31', "
                             "'2026-02-27')"));
    db().exec(QStringLiteral("INSERT INTO ExistenciasJR (codigo, existencia, edicao) VALUES (4, 2.5, 1)"));
    const std::optional<Edition> loaded = Editions::load(db(), 4, 1);
    ASSERT_TRUE(loaded);
    EditionInput in = Editions::fieldsOf(*loaded, 2);
    // An unknown purchase price is shown as a zero amount at the requested 2 decimals.
    EXPECT_EQ(in.precocompra, QStringLiteral("0,00"));
    EXPECT_EQ(in.emstock, QStringLiteral("2,5"));
    // With the loaded edition passed, fields whose text is unchanged take the stored values:
    // "0,00" goes back to unknown, and the creation date keeps its stored value instead of taking
    // the work date.
    Edition e = Editions::withDefaults(in, QDate(2026, 5, 1), &*loaded);
    EXPECT_EQ(e.preco, m("2.1675"));
    EXPECT_FALSE(e.precocompra);
    EXPECT_EQ(e.criacao, QDate(2026, 2, 27));
    // The shown stock equals the loaded stock, so the change is zero and the balance stays 2.5.
    Editions::save(db(), e, loaded->emstock);
    EXPECT_TRUE(db().scalar(QStringLiteral("SELECT precocompra FROM produtos_edicoes")).isNull());
    EXPECT_EQ(jr(4, 1), m("2.5"));

    // Typed texts that differ from what was shown are parsed as typed, four decimals included.
    in.precocompra = QStringLiteral("1,3333");
    in.emstock = QStringLiteral("3");
    e = Editions::withDefaults(in, QDate(2026, 5, 1), &*loaded);
    EXPECT_EQ(e.precocompra, m("1.3333"));
    EXPECT_EQ(e.emstock, m("3"));
    EXPECT_EQ(e.preco, m("2.1675"));
}

// An edition open in its editor while another workstation changes it: the editor writes what its user changed, the
// stock by the change typed; a field changed in both places, or an edition removed meanwhile, is refused with nothing
// written.
TEST_F(EditionTest, AModifyWritesWhatTheUserChangedAndRefusesAFieldChangedElsewhereToo)
{
    TAVIX_REQUIRE_DB();
    const QDate work(2026, 3, 10);
    struct
    {
        const char* name;
        std::function<void(Edition&)> elsewhere, user;
        const char* refusal; // empty: saved
        // Expected stored price, purchase price and stock; a null price means the edition is
        // expected to be gone, and the stock is then read straight from the stock table.
        const char *preco, *precocompra, *stock;
    } cases[] = {
        {"another field changed elsewhere", [](Edition& e) { e.precocompra = m("0.8"); },
         [](Edition& e) {
             e.preco = m("2.5");
             e.emstock = m("6");
         },
         "", "2.5", "0.8", "5"}, // 4, less the 1 sold, plus the 2 typed
        {"the same field changed elsewhere", [](Edition& e) { e.preco = m("2.2"); },
         [](Edition& e) {
             e.preco = m("2.5");
             e.emstock = m("6");
         },
         "\"Preço Venda\" (de 2,00 para 2,20)", "2.2", "1", "3"},
        {"removed elsewhere",
         {},
         [](Edition& e) {
             e.preco = m("2.5");
             e.emstock = m("6");
         },
         "A edição 1 já não existe",
         nullptr,
         nullptr,
         "3"}, // whole units stay with a removed edition
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no editions and no stock rows.
        clearTables({"produtos_edicoes", "ExistenciasJR"});
        // Edition 1 of product 4 with price 2, purchase price 1 and stock 4.
        Edition first = Editions::withDefaults(
            EditionInput{
                4, QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("1"), {}, {}, {}, QStringLiteral("4")},
            work);
        Editions::save(db(), first, Money());
        const Edition shown = *Editions::load(db(), 4, 1);
        if (c.elsewhere) {
            Edition other = shown;
            c.elsewhere(other);
            // The other workstation saves from the same shown edition, passing it as the version
            // it opened, with its shown stock so its own stock change is zero.
            Editions::save(db(), other, shown.emstock, std::nullopt, shown);
        } else {
            Editions::remove(db(), 4, 1);
        }
        db().exec(QStringLiteral("UPDATE ExistenciasJR SET existencia = existencia - 1")); // a till sold one
        Edition typed = shown;
        c.user(typed);
        // An empty refusal text means the user's save must succeed.
        if (*c.refusal == 0) {
            Editions::save(db(), typed, shown.emstock, std::nullopt, shown);
        } else {
            try {
                Editions::save(db(), typed, shown.emstock, std::nullopt, shown);
                ADD_FAILURE() << "saved";
            } catch (const DbError& e) {
                // The refusal must name the conflicting field, or the missing edition, and say
                // nothing was written.
                EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.refusal))) << e.what();
                EXPECT_TRUE(e.message().contains(QStringLiteral("Nada foi gravado"))) << e.what();
            }
        }
        const std::optional<Edition> now = Editions::load(db(), 4, 1);
        // In the removal case the stock is 4 less the sold 1; the user's +2 was refused, leaving
        // 3.
        if (!c.preco) {
            EXPECT_FALSE(now);
            EXPECT_EQ(jr(4, 1), m(c.stock));
            continue;
        }
        ASSERT_TRUE(now);
        // In the conflicting case the price is the other workstation's 2.2 and the stock stays at
        // the 3 left by the sale.
        EXPECT_EQ(now->preco, m(c.preco));
        EXPECT_EQ(now->precocompra, m(c.precocompra));
        EXPECT_EQ(now->emstock, m(c.stock));
    }
}

TEST_F(EditionTest, RemovalKeepsAStockOfWholeUnits)
{
    TAVIX_REQUIRE_DB();
    struct
    {
        const char* stock;
        const char* question;
        int rowsLeft;
    } cases[] = {
        {"2.7", "Existem 2 unidades desta edição em stock! Deseja mesmo apagar esta edição?", 1},
        {"0.4", "Deseja mesmo apagar esta edição?", 0},
        {"0", "Deseja mesmo apagar esta edição?", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stock);
        Edition e = Editions::withDefaults(EditionInput{4, QStringLiteral("1")}, QDate(2026, 1, 1));
        e.emstock = m(c.stock);
        // Each case starts from no stock row, so saving with a zero shown stock stores exactly the
        // case's stock.
        db().exec(QStringLiteral("DELETE FROM ExistenciasJR"));
        Editions::save(db(), e, Money());
        // The question counts the whole units of the balance: 2.7 gives 2, while 0.4 and 0 give
        // the plain question.
        EXPECT_EQ(Editions::removeQuestion(jr(4, 1)), QString::fromUtf8(c.question));
        Editions::remove(db(), 4, 1);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM produtos_edicoes")), 0);
        // Only a balance with at least one whole unit keeps its stock row after the edition is
        // removed.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ExistenciasJR")), c.rowsLeft);
    }
}

// The fields of `Characteristic` are positional (code, description, format, digits, label);
// `CheckCharacteristic` returns the first failing check's message and field, or nothing when the
// definition passes.
TEST(CharacteristicChecks, DefinitionChecksInOrder)
{
    struct
    {
        Characteristic c;
        const char *message, *field;
    } cases[] = {
        {{0, " ", 1, "", ""}, "Por favor introduza a descrição", "descricao"},
        {{0, "Cor", 1, "", " "}, "Por favor introduza a etiqueta", "etiqueta"},
        {{0, "Peso", 2, "", "Kg"}, "Por favor o introduza o tamanho máximo do campo (em digitos)", "digitos"},
        {{0, "Peso", 3, "10", "Kg"},
         "Para formatos numéricos o tamanho máximo do campo não pode exceder 9 dígitos",
         "digitos"},
        {{0, "Peso", 2, "9", "Kg"}, "", ""},
        {{0, "Nota", 1, "21", "N"},
         "Para formato \"texto\" o tamanho máximo do campo não pode exceder 20 dígitos",
         "digitos"},
        {{0, "Nota", 1, "20", "N"}, "", ""},
        {{0, "Cor", 0, "", "Cor"}, "", ""}, // the colour format needs no length
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const auto f = CheckCharacteristic(c.c);
        EXPECT_EQ(f ? f->message : QString(), QString::fromUtf8(c.message));
        EXPECT_EQ(f ? f->field : QString(), QString::fromLatin1(c.field));
    }
}

// The format decides the normalisation: whole numbers drop leading zeros and reject a comma,
// decimals accept a point or a comma and are written with a comma and without trailing zeros, and
// text is trimmed.
TEST(CharacteristicValues, NormalisedByFormatAndNeverTwicePerProduct)
{
    struct
    {
        int format;
        const char *text, *result; // result "!": refused
    } cases[] = {
        {FormatWhole, "007", "7"},  {FormatWhole, "1,5", "!"}, {FormatDecimal, "2.50", "2,5"},
        {FormatDecimal, "3,", "3"}, {FormatDecimal, "x", "!"}, {FormatText, " azul ", "azul"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A refused text comes back as an empty optional, shown here as "!".
        const auto v = NormalisedCharacteristicValue(c.format, QString::fromLatin1(c.text));
        EXPECT_EQ(v.value_or(QStringLiteral("!")), QString::fromLatin1(c.result));
    }
    EXPECT_EQ(ColourNames().size(), 16);
    EXPECT_EQ(ColourNames()[10], QStringLiteral("Verde"));

    // The second argument of `PutCharacteristicValue` is the characteristic being edited, 0 for a
    // new one; an accepted value returns nothing.
    QList<ProductCharacteristic> values;
    EXPECT_FALSE(PutCharacteristicValue(values, 0, {1, QStringLiteral("Preto"), 0}));
    EXPECT_FALSE(PutCharacteristicValue(values, 0, {2, QStringLiteral("7"), 0}));
    // Adding characteristic 1 a second time is refused.
    EXPECT_EQ(PutCharacteristicValue(values, 0, {1, QStringLiteral("Azul"), 12}),
              QStringLiteral("Esta característica já se encontra definida"));
    EXPECT_EQ(PutCharacteristicValue(values, 2, {1, QStringLiteral("8"), 0}),
              QStringLiteral("Esta característica já se encontra definida"));         // moving 2 onto 1
    EXPECT_FALSE(PutCharacteristicValue(values, 1, {1, QStringLiteral("Azul"), 12})); // same one, new value
    // The replaced value for characteristic 1 ends up after characteristic 2's, as the expected
    // list shows.
    EXPECT_EQ(values, (QList<ProductCharacteristic>{{2, QStringLiteral("7"), 0}, {1, QStringLiteral("Azul"), 12}}));
}

TEST_F(EditionTest, CharacteristicRemovalTakesItsValuesFromEveryProduct)
{
    TAVIX_REQUIRE_DB();
    // Saving a new definition returns its new code, 1 and then 2.
    EXPECT_EQ(Characteristics::save(db(), {0, QStringLiteral("Cor"), 0, {}, QStringLiteral("Cor")}, true), 1);
    EXPECT_EQ(
        Characteristics::save(db(), {0, QStringLiteral("Peso"), 3, QStringLiteral("5"), QStringLiteral("Kg")}, true),
        2);
    // With `false` the save modifies the existing characteristic 2.
    Characteristics::save(db(), {2, QStringLiteral("Peso líquido"), 3, QStringLiteral("6"), QStringLiteral("Kg")},
                          false);
    EXPECT_EQ(Characteristics::load(db(), 2)->digitos, QStringLiteral("6"));
    ProductData d = product(1, QStringLiteral("Saco"));
    d.characteristics = {{1, QStringLiteral("Preto"), 0}, {2, QStringLiteral("1,5"), 0}};
    add(d);
    // Removing characteristic 1 deletes its definition and also the product's value for it,
    // leaving only characteristic 2's value.
    Characteristics::remove(db(), 1);
    EXPECT_FALSE(Characteristics::load(db(), 1));
    EXPECT_EQ(ProductStore::load(db(), 1)->characteristics,
              (QList<ProductCharacteristic>{{2, QStringLiteral("1,5"), 0}}));
}

} // namespace
