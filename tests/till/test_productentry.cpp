// Product entry at the till: the code label, the four add routines and their prices.
#include "tests/till/tillfixture.h"

#include "app/dates.h"
#include "masterdata/editions.h"
#include "masterdata/product.h"
#include "masterdata/productlabel.h"
#include "masterdata/promotions.h"
#include "masterdata/shelflabels.h"
#include "tests/app/report/reporttest.h"
#include "till/buttonpages.h"
#include "till/sale.h"

#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

namespace {

using namespace tillfx;
using D = ScriptedHost::Dialog;

// The fixture sets 28 and 29 as the weight and price barcode prefixes and seeds four products.
// Product 7's barcode is 42, which is also product 42's code. Product 9 has the reference AB12.
// Product 15 starts with barcode 777, which is then replaced by CX9.
class ProductEntry : public TillDbTest
{
protected:
    void SetUp() override
    {
        TillDbTest::SetUp();
        if (IsSkipped())
            return;
        settings().WeightPrefix = QStringLiteral("28");
        settings().PricePrefix = QStringLiteral("29");
        addProduct({42, "Pão", "2.40"});
        addProduct({7, "Leite", "0.89", 6, "42"}); // its barcode is the code of another
        addProduct({9, "Queijo", "3.10", 6, "5601234567890", "AB12"});
        addProduct({15, "Café", "0.70", 23, "777"});
        // The letter barcode CX9 lets the lookup be tested against lower-case input.
        db().exec(QStringLiteral("UPDATE produtos SET codbarras = 'CX9' WHERE codigo = 15"));
    }
};

TEST_F(ProductEntry, CodeLabelFollowsEveryRuleInOrder)
{
    struct Case
    {
        const char* text;
        int added; // product of the new line, 0 none
        const char* qtd;
        const char* valor;
        int unknown;      // "PRODUTO DESCONHECIDO" shown
        const char* left; // the code label afterwards
    } cases[] = {
        {"*15", 15, "1", "0.70", 0, ""}, // the star takes the code whatever the barcode
        {"*", 0, "", "", 1, ""},
        {"*1a", 0, "", "", 1, ""},
        {"42", 7, "1", "0.89", 0, ""},            // a barcode wins over a code
        {"0000042", 42, "1", "2.40", 0, ""},      // no barcode or reference: the code
        {"AB12", 9, "1", "3.10", 0, ""},          // reference
        {"ab12", 9, "1", "3.10", 0, ""},          // whatever its case
        {"cx9", 15, "1", "0.70", 0, ""},          // a barcode too
        {"5601234567890", 9, "1", "3.10", 0, ""}, // barcode
        {"1234567890", 0, "", "", 1, ""},         // ten digits are never a code
        {"404", 0, "", "", 1, ""},
        {"2800042017509", 42, "1.75", "4.20", 0, ""},     // 1.750 kg x 2.40
        {"280004201750", 0, "", "", 1, ""},               // without its check digit
        {"2899999017509", 0, "", "", 1, ""},              // weight barcode of no product
        {"2900042015009", 42, "1", "15.00", 0, ""},       // price barcode
        {"2800a42017509", 0, "", "", 0, "2800a42017509"}, // not a number: reported, the text stays
    };
    // Each case starts with an empty consumo table, a zero unknown count and no messages, so each
    // row checks one text on its own.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        db().exec(QStringLiteral("DELETE FROM consumo"));
        host.unknown = 0;
        ui.clear();
        // "2800042017509" reads as prefix 28, product 00042, 01750 for 1.750 kg, and a last check
        // digit, so the line is 1.75 x 2.40 = 4.20. The price barcode puts 01500, meaning 15.00,
        // in the weight's place. The same layout explains why "00a42" is what gets reported.
        type(QString::fromUtf8(c.text));
        const auto rows = lines();
        EXPECT_EQ(host.unknown, c.unknown);
        EXPECT_EQ(engine->codeText(), QString::fromLatin1(c.left));
        if (!c.added) {
            EXPECT_TRUE(rows.isEmpty());
            continue;
        }
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows[0].value("codigo").toInt(), c.added);
        EXPECT_EQ(col(rows[0], "qtd"), money(c.qtd));
        EXPECT_EQ(col(rows[0], "valor"), money(c.valor));
        // Every line added by code carries employee 3 and no commercial discount.
        EXPECT_EQ(rows[0].value("empid").toInt(), 3);
        EXPECT_TRUE(rows[0].value("dcomercial").isNull());
    }
    // Only the last case shows a message. The other failures set the unknown count instead.
    EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("'00a42' não é um número válido.")});
}

TEST_F(ProductEntry, PromotionPricesTheLineOnlyWhileItRuns)
{
    struct
    {
        QDate from, to;
        const char* valor;
    } cases[] = {
        {Day.addDays(-1), Day, "2.16"},             // 10 % from yesterday to today
        {Day.addDays(-3), Day.addDays(-1), "2.40"}, // ended yesterday
        {Day.addDays(1), Day.addDays(5), "2.40"},   // starts tomorrow
    };
    // Day is the working day. 2.40 with 10 % off is 2.16, and that price appears only while the
    // range covers Day.
    for (const auto& c : cases) {
        db().exec(QStringLiteral("DELETE FROM consumo"));
        setPromotion(42, "10", c.from, c.to);
        engine->AddProductByCode(42);
        const auto rows = lines();
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(col(rows[0], "valor"), money(c.valor));
        // preco holds the promoted unit price, which equals the line value when the quantity is 1.
        EXPECT_EQ(col(rows[0], "preco"), money(c.valor));
    }
    // A price barcode carries its own price: no promotion.
    db().exec(QStringLiteral("DELETE FROM consumo"));
    setPromotion(42, "10", Day, Day);
    // The priced and weighed lines are added without clearing consumo, so lines()[1] is the
    // weighed line.
    engine->AddPricedProduct(42, money("15"));
    EXPECT_EQ(col(lines()[0], "valor"), money("15"));
    // A weight barcode is weight x price x promotion.
    engine->AddWeighedProduct(42, money("1.5"));
    // 1.5 x 2.40 x 0.9 = 3.24. The unit price stays at the promoted 2.16.
    EXPECT_EQ(col(lines()[1], "valor"), money("3.24"));
    EXPECT_EQ(col(lines()[1], "preco"), money("2.16"));
}

TEST_F(ProductEntry, PromotionRunsOnTheDaySummerTimeBegins)
{
    const QDate day(2026, 3, 29); // its midnight does not exist in the Azores
    // The working date and the cash session's date are both moved to this day, so the promotion is
    // judged against it.
    run().WorkDate = day;
    db().exec(QStringLiteral("UPDATE caixa SET data = ?"), {day}); // the cash session of that day
    struct
    {
        QDate from, to;
        const char* valor;
    } cases[] = {
        {day, day, "2.16"},
        {day.addDays(-3), day, "2.16"},
        {day, day.addDays(3), "2.16"},
        {day.addDays(-3), day.addDays(-1), "2.40"},
    };
    // Each range that reaches the day must give 2.16. Only the range that ended the day before
    // keeps 2.40.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from.toString(Qt::ISODate).toStdString());
        db().exec(QStringLiteral("DELETE FROM consumo"));
        setPromotion(42, "10", c.from, c.to);
        engine->AddProductByCode(42);
        ASSERT_EQ(lines().size(), 1);
        EXPECT_EQ(col(lines()[0], "valor"), money(c.valor));
    }
}

TEST_F(ProductEntry, VariablePriceIsTypedAndModeTwoStoresItNegative)
{
    // Products 50 and 51 differ only in the last value, 1 against 2. Per the test's name, 2 is the
    // mode that stores the typed price as negative.
    addProduct({50, "Diversos", "0", 23, "", "", 0, 0, 0, 1});
    addProduct({51, "Vale", "0", 23, "", "", 0, 0, 0, 2});
    host.onPrice([](const QString&, Money) { return money("5"); });
    engine->AddProductByCode(50);
    host.onPrice([](const QString&, Money) { return money("5"); });
    engine->AddProductByCode(51);
    host.cancel(D::Price);
    // This third add cancels the price dialog, so it writes no line.
    engine->AddProductByCode(50);
    const auto rows = lines();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(col(rows[0], "valor"), money("5"));
    EXPECT_EQ(col(rows[1], "valor"), money("-5"));
    EXPECT_EQ(col(rows[1], "preco"), money("-5"));
    EXPECT_TRUE(rows[1].value("pr1").isNull()); // only chosen colour/size and edition lines carry prices
    // The total is zero because the 5 and the -5 cancel out, and after the cancelled add no line
    // is left being added.
    EXPECT_EQ(sale().TillTotal, Money());
    EXPECT_FALSE(sale().AddingLine);
}

TEST_F(ProductEntry, NewEditionIsCreatedWithItsStockRows)
{
    addProduct({60, "Revista", "3.00", 6, "", "", 0, 0, 1});
    db().exec(QStringLiteral("INSERT INTO produtos_edicoes (codigo, edicao, preco) VALUES (60, 12, 2.50)"));
    // The highest edition is offered; an existing edition keeps its price (x promotion).
    setPromotion(60, "10", Day, Day);
    host.onEdition([](const QString&, int highest) {
        EXPECT_EQ(highest, 12);
        return 12;
    });
    // Edition 12 already exists at 2.50, so no price is asked and the line is 2.50 x 0.9 = 2.25.
    engine->AddProductByCode(60);
    // A new edition asks its price and writes the edition and its stock rows.
    host.onEdition([](const QString&, int) { return 13; });
    // For the new edition 13, the price question starts from the product's own price of 3.
    host.onPrice([](const QString&, Money current) {
        EXPECT_EQ(current, money("3"));
        return money("4");
    });
    engine->AddProductByCode(60);
    const auto rows = lines();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(col(rows[0], "valor"), money("2.25"));
    EXPECT_EQ(rows[1].value("edicoes").toInt(), 1);
    EXPECT_EQ(rows[1].value("edicao").toInt(), 13);
    EXPECT_EQ(rows[1].value("tamcor").toInt(), 0);
    // The typed 4 x 0.9 = 3.6, and the same value goes into pr3.
    EXPECT_EQ(col(rows[1], "valor"), money("3.6"));
    EXPECT_EQ(col(rows[1], "pr3"), money("3.6"));
    const auto ed = db().rows(QStringLiteral("SELECT preco, precocompra, iniciodevolucao, fimdevolucao, criacao "
                                             "FROM produtos_edicoes WHERE codigo=60 AND edicao=13"));
    ASSERT_EQ(ed.size(), 1);
    EXPECT_EQ(Money::fromSql(ed[0].value(0)), money("4")); // the price typed; the line carries the promotion
    EXPECT_TRUE(ed[0].value(1).isNull());
    // The two return dates and the creation date of the new edition are all set to Day.
    for (int i = 2; i <= 4; ++i)
        EXPECT_EQ(ed[0].value(i).toDate(), Day);
    // The new edition gets one stock row in existenciasjr, and the product has one row in
    // existencias.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM existenciasjr WHERE codigo=60 AND edicao=13")).toInt(),
              1);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM existencias WHERE codigo=60")).toInt(), 1);
    // Every scripted answer must have been used, so no expected question was skipped.
    EXPECT_TRUE(host.allAnswered());
}

// The promotion belongs to the sale, not to the edition: a copy sold later is reduced once, and not at all
// once the promotion is over.
TEST_F(ProductEntry, AnEditionCreatedDuringAPromotionKeepsThePriceTyped)
{
    addProduct({60, "Revista", "3.00", 6, "", "", 0, 0, 1});
    setPromotion(60, "10", Day, Day);
    host.onEdition([](const QString&, int) { return 13; });
    host.onPrice([](const QString&, Money) { return money("4"); });
    // The first add creates edition 13 at the typed 4, and its line is sold at 3.6.
    engine->AddProductByCode(60);
    host.onEdition([](const QString&, int) { return 13; });
    // The second add finds edition 13 already there, so no price is asked and it sells at 4 x 0.9
    // again.
    engine->AddProductByCode(60);
    // With promocao cleared, the third copy sells at the stored 4, unreduced.
    db().exec(QStringLiteral("UPDATE produtos SET promocao=0 WHERE codigo=60"));
    host.onEdition([](const QString&, int) { return 13; });
    engine->AddProductByCode(60);
    const auto rows = lines();
    ASSERT_EQ(rows.size(), 3);
    const char* sold[] = {"3.6", "3.6", "4"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(col(rows[i], "valor"), money(sold[i]));
        EXPECT_EQ(col(rows[i], "pr1"), money(sold[i]));
    }
    // The edition keeps the price typed, 4, not the reduced 3.6.
    EXPECT_EQ(Money::fromSql(db().scalar(QStringLiteral("SELECT preco FROM produtos_edicoes WHERE codigo=60"))),
              money("4"));
    EXPECT_TRUE(host.allAnswered());
}

// An edition typed at the till whose stock row is already there sells, and that row keeps its copies: one
// removed in the back office with copies in stock, or one another till made while this one asked the price.
TEST_F(ProductEntry, AnEditionWhoseStockRowStayedSellsAndKeepsItsCopies)
{
    addProduct({60, "Revista", "3.00", 6, "", "", 0, 0, 1});
    struct
    {
        const char* name;
        bool removed; // else made by another till during the price question
    } cases[] = {{"removed with copies in stock", true}, {"made meanwhile on another till", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case empties the sale and the edition tables, so the two cases do not share rows.
        clearTables({"consumo", "produtos_edicoes", "existenciasjr"});
        ui.clear();
        // Edition 13 is saved with its defaults, and its stock row is given 3 copies.
        Editions::save(db(), Editions::withDefaults(EditionInput{60, QStringLiteral("13")}, Day), Money());
        db().exec(QStringLiteral("UPDATE ExistenciasJR SET existencia = 3"));
        if (c.removed) {
            Editions::remove(db(), 60, 13);
            ASSERT_EQ(Editions::stock(db(), 60, 13), money("3"));
        } else {
            // In this case only the edition row is deleted, so its stock row, with its copies, is
            // left without it.
            db().exec(QStringLiteral("DELETE FROM produtos_edicoes"));
        }
        host.onEdition([](const QString&, int) { return 13; });
        // In the second case the edition row is inserted while the price is being asked, so the
        // add meets a row that appeared meanwhile.
        host.onPrice([&](const QString&, Money) {
            if (!c.removed)
                db().exec(QStringLiteral("INSERT INTO produtos_edicoes (codigo, edicao, preco) VALUES (60, 13, 2)"));
            return money("2.5");
        });
        engine->AddProductByCode(60);
        // No message may appear. If any does, the joined texts are printed.
        EXPECT_TRUE(ui.shown().isEmpty()) << ui.texts().join(u'\n').toStdString();
        ASSERT_EQ(lines().size(), 1);
        EXPECT_EQ(col(lines()[0], "valor"), money("2.5"));
        EXPECT_EQ(lines()[0].value("edicao").toInt(), 13);
        // One edition row and one stock row must remain: the add neither duplicates a row nor
        // fails on one.
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM produtos_edicoes")).toInt(), 1);
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM existenciasjr")).toInt(), 1);
        // The 3 copies are still in stock, so the existing stock row was not reset.
        EXPECT_EQ(Editions::stock(db(), 60, 13), money("3"));
        EXPECT_TRUE(host.allAnswered());
    }
}

// A sale line always names the product its code belongs to: one removed in the back office after its button page
// was loaded, or while the till asked about it, is refused with a message and leaves nothing under its code, also
// when a new product took its code meanwhile (it would otherwise be sold as the product the till showed).
TEST_F(ProductEntry, AProductRemovedMeanwhileIsRefused)
{
    const std::string gone = "O produto Pão já não existe: foi removido entretanto.";
    const std::string taken = "O código 42 já não é Pão: é agora Vela.";
    struct
    {
        const char* name;
        bool button;
        bool edition;
        bool duringQuestion; // else before the press
        bool codeTaken;      // a new product took the code
    } cases[] = {
        {"button, removed after its page was loaded", true, false, false, false},
        {"button, removed during the attribution", true, false, true, false},
        {"code, removed during the attribution", false, false, true, false},
        {"code, edition product removed during the edition question", false, true, true, false},
        {"button, edition product removed during the edition question", true, true, true, false},
        {"button, its code taken after the page was loaded", true, false, false, true},
        {"button, its code taken during the attribution", true, false, true, true},
        {"code, its code taken during the attribution", false, false, true, true},
        {"code, edition product's code taken during the edition question", false, true, true, true},
        {"button, edition product's code taken during the edition question", true, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from empty tables, so the refusal can be shown to leave no rows behind.
        clearTables({"consumo", "prodtemp", "produtos", "existencias", "produtos_edicoes", "existenciasjr"});
        ui.clear();
        addProduct({42, "Pão", "2.40", 23, "", "", 0, 0, c.edition ? 1 : 0});
        db().exec(QStringLiteral("UPDATE produtos SET familia = 4"));
        // The page is loaded before any removal, so the button still offers product 42 as it was
        // then.
        ButtonPages pages(db());
        ASSERT_EQ(pages.LoadFamilyProducts(4), 1);
        // The removal must succeed with an empty refusal. When the case asks for it, a new product
        // named Vela then takes code 42.
        const auto remove = [&] {
            ASSERT_EQ(ProductStore::remove(db(), 42), QString());
            if (c.codeTaken)
                addProduct({42, "Vela", "1.50"});
        };
        // With commission per product turned on, the till asks for the employee. For products
        // without editions, that is the question the removal happens during.
        settings().CommissionPerProduct = c.duringQuestion && !c.edition;
        if (!c.duringQuestion)
            remove();
        else if (c.edition)
            host.onEdition([&](const QString&, int) {
                remove();
                return 1;
            });
        else
            host.onEmployee([&] {
                remove();
                return 3;
            });
        // Edition 1 counts as new, so a price question follows and is answered, which lets the add
        // reach its final check.
        if (c.edition && c.duringQuestion)
            host.onPrice([](const QString&, Money) { return money("2"); });
        if (c.button)
            engine->AddButtonProduct(42);
        else
            engine->AddProductByCode(42);
        // When the code was taken, the message names the new product; otherwise it reports the
        // removal.
        EXPECT_EQ(ui.texts().join(u'\n').toStdString(), c.codeTaken ? taken : gone);
        EXPECT_TRUE(lines().isEmpty());
        // No stock or edition row may be left under code 42.
        for (const char* t : {"existencias", "produtos_edicoes", "existenciasjr"})
            EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(t))).toInt(), 0) << t;
        EXPECT_FALSE(sale().AddingLine);
        EXPECT_TRUE(host.allAnswered());
    }
}

// A removal on another workstation while a till writes a line of the same product waits for the line, then
// sees it and keeps the product.
TEST_F(ProductEntry, ARemovalWaitsForALineBeingWrittenAndKeepsTheProduct)
{
    // A transaction is opened so that the line's insert holds its locks until the commit below.
    db().begin(); // the line's statement, caught before it ends
    engine->AddProductByCode(42);
    std::atomic<int> pid{0};
    QString refusal;
    std::thread office([&] {
        {
            // The office thread uses its own connection and publishes its backend pid, so the main
            // thread can watch that backend.
            const Db link = TestDb::open(databaseName(), QStringLiteral("office"));
            pid = link.scalar(QStringLiteral("SELECT pg_backend_pid()")).toInt();
            try {
                refusal = ProductStore::remove(link, 42);
            } catch (const DbError& e) {
                refusal = e.message();
            }
        }
        // The connection is dropped only after link has gone out of scope in the inner block.
        Db::remove(QStringLiteral("office"));
    });
    while (pid == 0)
        std::this_thread::yield();
    bool waited = false;
    // pg_stat_activity is polled until the office backend shows a lock wait.
    // pg_stat_clear_snapshot drops the cached statistics so each poll sees the current state.
    for (int i = 0; i < 1500 && !waited; ++i) { // 30 s at least
        db().exec(QStringLiteral("SELECT pg_stat_clear_snapshot()"));
        waited = db().scalar(QStringLiteral("SELECT 1 FROM pg_stat_activity WHERE pid = ? AND wait_event_type = "
                                            "'Lock'"),
                             {int(pid)})
                     .isValid();
        if (!waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The commit releases the locks. The removal then sees the committed line and refuses.
    db().commit();
    office.join();
    EXPECT_TRUE(waited);
    // The refusal is taken either from the return value or from a DbError message, and it must be
    // this text.
    EXPECT_EQ(refusal.toStdString(), "Atenção, não se podem remover produtos que estão numa venda em curso");
    EXPECT_TRUE(db().scalar(QStringLiteral("SELECT 1 FROM produtos WHERE codigo = 42")).isValid());
    EXPECT_EQ(lines().size(), 1);
}

// A size sells at its price reduced by the product's promotion, its own or its family's, by code and by
// button (where the commercial discount comes on top).
TEST_F(ProductEntry, ColourAndSizeLinesTakeThePromotion)
{
    struct
    {
        const char* name;
        bool family, button, running;
        const char *valor, *preco, *pr2, *pr3;
    } cases[] = {
        {"own, by code", false, false, true, "22.5", "22.5", "21.6", "20.7"},
        {"family, by code", true, false, true, "22.5", "22.5", "21.6", "20.7"},
        {"own, by button", false, true, true, "20.25", "22.5", "21.6", "20.7"},
        {"family, by button", true, true, true, "20.25", "22.5", "21.6", "20.7"},
        {"ended yesterday", false, false, false, "25", "25", "24", "23"},
    };
    // The 1 after the barcode and reference turns on colour and size for product 70. The prodtemp
    // row for session 5 gives the button entry its row.
    addProduct({70, "Camisola", "20", 23, "", "", 0, 1});
    db().exec(QStringLiteral("UPDATE produtos SET familia=3 WHERE codigo=70"));
    db().exec(QStringLiteral("INSERT INTO prodtemp (sessao, codigo, descricao, precovenda, iva, unidade, tamcor) "
                             "VALUES (5, 70, 'Camisola', 20, 23, 1, 1)"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        db().exec(QStringLiteral("DELETE FROM consumo"));
        // Every promotion column is reset, so each case carries only its own promotion or its
        // family's.
        db().exec(QStringLiteral("UPDATE produtos SET promocao=0, inicioprom=NULL, fimprom=NULL, percentprom=NULL"));
        const QDate to = c.running ? Day : Day.addDays(-1);
        if (c.family) {
            // The check must report nothing wrong, and the family's promotion must reach exactly
            // one product.
            FamilyPromotion f{false, 3, true, ShortDate(Day.addDays(-3)), ShortDate(to), QStringLiteral("10")};
            ASSERT_FALSE(CheckFamilyPromotion(f));
            ASSERT_EQ(ApplyFamilyPromotion(db(), f), 1);
        } else {
            setPromotion(70, "10", Day.addDays(-3), to);
        }
        sale().CommercialDiscount = c.button ? money("10") : Money();
        // The chosen size prices are 25, 24 and 23. With 10 % off they become 22.5, 21.6 and 20.7,
        // and a button line takes the 10 % commercial discount on top: 22.5 x 0.9 = 20.25.
        host.onColourSize([](int) { return ColourSizeChoice{4, 2, {money("25"), money("24"), money("23")}}; });
        if (c.button)
            engine->AddButtonProduct(70);
        else
            engine->AddProductByCode(70);
        const auto rows = lines();
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(col(rows[0], "valor"), money(c.valor));
        EXPECT_EQ(col(rows[0], "preco"), money(c.preco));
        EXPECT_EQ(col(rows[0], "pr1"), money(c.preco));
        EXPECT_EQ(col(rows[0], "pr2"), money(c.pr2));
        EXPECT_EQ(col(rows[0], "pr3"), money(c.pr3));
    }
    EXPECT_TRUE(host.allAnswered());
}

TEST_F(ProductEntry, ColourAndSizeLineCarriesTheChosenPrices)
{
    addProduct({70, "Camisola", "20", 23, "", "", 0, 1});
    host.onColourSize([](int product) {
        EXPECT_EQ(product, 70);
        return ColourSizeChoice{4, 2, {money("25"), money("24"), money("23")}};
    });
    engine->AddProductByCode(70);
    // This second add cancels the colour and size dialog, so only one line is written.
    host.cancel(D::ColourSize);
    engine->AddProductByCode(70);
    const auto rows = lines();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].value("tamcor").toInt(), 1);
    EXPECT_EQ(rows[0].value("cor").toInt(), 4);
    EXPECT_EQ(rows[0].value("tamanho").toInt(), 2);
    EXPECT_EQ(col(rows[0], "valor"), money("25"));
    EXPECT_EQ(col(rows[0], "pr2"), money("24"));
    EXPECT_EQ(col(rows[0], "pr3"), money("23"));
    ASSERT_GE(shown.size(), 2);
    EXPECT_EQ(shown.last(), qMakePair(2, QStringLiteral("Preço:     25,00 Eur")));
}

TEST_F(ProductEntry, ButtonLinesTakeTheCommercialDiscountAndCodeLinesDoNot)
{
    setPromotion(42, "10", Day, Day);
    db().exec(QStringLiteral("INSERT INTO prodtemp (sessao, codigo, descricao, precovenda, iva, unidade) "
                             "VALUES (5, 42, 'Pão', 2.40, 23, 1)"));
    // The commercial discount is set on the sale, and of the two adds only the button line applies
    // it.
    sale().CommercialDiscount = money("10");
    engine->AddButtonProduct(42);
    engine->AddProductByCode(42);
    const auto rows = lines();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(col(rows[0], "valor"), money("1.944")); // 2.40 x 0.9 x 0.9
    EXPECT_EQ(col(rows[0], "preco2"), money("2.16"));
    EXPECT_EQ(col(rows[0], "dcomercial"), money("10"));
    EXPECT_EQ(col(rows[1], "valor"), money("2.16"));
    EXPECT_TRUE(rows[1].value("dcomercial").isNull());
    // The total adds both lines: 1.944 + 2.16 = 4.104.
    EXPECT_EQ(sale().TillTotal, money("4.104"));
}

TEST_F(ProductEntry, ScaleProductsNeedAWeightAndTakeIt)
{
    addProduct({80, "Maçãs", "1.99", 6, "", "", 1});
    // No weight, or a tare reading below zero: nothing is added.
    for (double weight : {0.0, -0.25}) {
        ui.clear();
        // Both a zero weight and a negative weight are refused with the same message.
        sale().ScaleWeight = weight;
        engine->AddProductByCode(80);
        EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("Coloque o produto na balança!")});
        EXPECT_TRUE(lines().isEmpty());
    }
    sale().ScaleWeight = 0.5;
    engine->AddProductByCode(80);
    ASSERT_EQ(lines().size(), 1);
    EXPECT_EQ(col(lines()[0], "qtd"), money("0.5"));
    // The line uses the scale's weight as its quantity: 0.5 x 1.99 = 0.995.
    EXPECT_EQ(col(lines()[0], "valor"), money("0.995"));
}

TEST_F(ProductEntry, AProductGetsTheSameVatByCodeAndByButton)
{
    // VAT code 13 has no row in iva: the code is the rate. Code 23's row is there.
    db().exec(QStringLiteral("INSERT INTO iva (codigo, descricao, factor) VALUES (23, 'Normal', 23)"));
    addProduct({50, "Sumo", "1.20", 13});
    addProduct({51, "Vinho", "4", 23});
    db().exec(QStringLiteral("UPDATE produtos SET familia = 4"));
    ButtonPages pages(db());
    // The update has no WHERE, so family 4 holds all six products: the four from SetUp and these
    // two.
    ASSERT_EQ(pages.LoadFamilyProducts(4), 6);
    for (int code : {50, 51}) {
        db().exec(QStringLiteral("DELETE FROM consumo"));
        engine->AddButtonProduct(code);
        engine->AddProductByCode(code);
        const auto rows = lines();
        ASSERT_EQ(rows.size(), 2);
        // Code 13 has no row in iva, so the line keeps 13 itself. Code 23 has a row and gives 23.
        EXPECT_EQ(rows[0].value("iva").toInt(), code == 50 ? 13 : 23);
        EXPECT_EQ(rows[1].value("iva").toInt(), rows[0].value("iva").toInt());
    }
}

TEST_F(ProductEntry, CashSessionAndAttributionGateTheLine)
{
    // With no cash session at all, the line is refused.
    db().exec(QStringLiteral("DELETE FROM caixa"));
    engine->AddProductByCode(42);
    EXPECT_TRUE(ui.saw(QStringLiteral("Falta abrir a sessão!")));
    settings().UseCashSessions = true;
    settings().ValidateCashSession = true;
    // Session 200 belongs to user 8. While validation is on, it counts as another user's session
    // and blocks the line.
    openCashSession(200, 8);
    engine->AddProductByCode(42);
    EXPECT_TRUE(ui.saw(QStringLiteral("Sessão aberta noutro utilizador!")));
    EXPECT_TRUE(lines().isEmpty());

    settings().ValidateCashSession = false;
    settings().CommissionPerProduct = true;
    // The attribution dialog is cancelled, so the weighed add writes nothing. The next add is
    // answered with employee 8.
    host.cancel(D::Attribution);
    engine->AddWeighedProduct(42, money("1"));
    host.onEmployee([] { return 8; });
    engine->AddProductByCode(42);
    ASSERT_EQ(lines().size(), 1);
    EXPECT_EQ(lines()[0].value("empid").toInt(), 8);
    // The line was written under session 200, which became the sale's cash session.
    EXPECT_EQ(sale().CashSessionId, 200);
}

TEST_F(ProductEntry, AFailedWriteShowsTheErrorAndEntryGoesOn)
{
    addProduct({66, "Avariado", "1"});
    // A check constraint on code 66 makes the insert fail. It is dropped right after, so the next
    // add can work.
    db().exec(QStringLiteral("ALTER TABLE consumo ADD CONSTRAINT no66 CHECK (codigo <> 66)"));
    engine->AddProductByCode(66);
    db().exec(QStringLiteral("ALTER TABLE consumo DROP CONSTRAINT no66"));
    // Exactly one error is shown, and the adding flag is cleared, so entry can go on.
    EXPECT_EQ(ui.texts().size(), 1);
    EXPECT_FALSE(sale().AddingLine);
    engine->AddProductByCode(42);
    EXPECT_EQ(lines().size(), 1);
}

// What zbarimg reads on the first page, without the symbology's name.
QStringList scanned(const ReportDocument& doc)
{
    // Renders page 0 to a PNG, runs zbarimg with -q on it, and keeps each line's text after the
    // first colon.
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("etiqueta.png"));
    EXPECT_TRUE(doc.pageImage(0, 300).save(png));
    QStringList out;
    for (const QString& l : runTool(QStringLiteral("zbarimg"), {QStringLiteral("-q"), png}).split(u'\n'))
        if (!l.isEmpty())
            out << l.section(u':', 1);
    return out;
}

// Every label the program prints scans back at the till as the code stored, and finds its product.
TEST_F(ProductEntry, EveryLabelsBarcodeScansBackToItsProduct)
{
    // Six codes of different lengths plus one with letters, each given to its own product,
    // numbered from 100.
    const char* const codes[] = {"5601234567892", "560123456789", "55123457", "5512345", "012345678905", "Tvx7Q"};
    for (int i = 0; i < int(std::size(codes)); ++i)
        addProduct({100 + i, "Artigo", "1.00", 23, codes[i]});
    LabelSettings small;
    small.Codigo = QStringLiteral("EAN8");
    for (int i = 0; i < int(std::size(codes)); ++i) {
        const QString code = QString::fromLatin1(codes[i]);
        const QString codigo = QString::number(100 + i);
        ReportRows rows({QStringLiteral("idx"), QStringLiteral("titulo"), QStringLiteral("codigo"),
                         QStringLiteral("descricao"), QStringLiteral("preco"), QStringLiteral("barcode")});
        rows.addRow({1, QStringLiteral("Loja"), codigo, QStringLiteral("Artigo"),
                     QVariant::fromValue(Money::fromCents(100)), code});
        // Each code is printed three ways: a single label, a small label sheet using EAN8, and a
        // product label.
        std::unique_ptr<Report> labels[] = {
            SingleLabelReport({QStringLiteral("Loja"), codigo, QStringLiteral("Artigo"), Money::fromCents(100), code},
                              LabelSettings()),
            LabelSheetReport(LabelFormat::Small, rows, small),
            ProductLabelReport(LabelSettings(), {codigo, QStringLiteral("Artigo"), QString(), code,
                                                 QStringLiteral("1,00"), QStringLiteral("23%")}),
        };
        for (int j = 0; j < int(std::size(labels)); ++j) {
            SCOPED_TRACE(std::string(codes[i]) + " etiqueta " + std::to_string(j));
            const std::unique_ptr<Report>& label = labels[j];
            const QStringList read = scanned(label->prepare());
            // The scan must return exactly the stored code, as a single symbol.
            ASSERT_EQ(read.join(u' ').toStdString(), code.toStdString());
            db().exec(QStringLiteral("DELETE FROM consumo"));
            host.unknown = 0;
            // Typing the first scanned text must find the product without raising the
            // unknown-product prompt.
            type(read[0]);
            EXPECT_EQ(host.unknown, 0);
            const auto added = lines();
            ASSERT_EQ(added.size(), 1);
            EXPECT_EQ(added[0].value("codigo").toInt(), 100 + i);
        }
    }
}

TEST_F(ProductEntry, CodeLabelKeys)
{
    for (QChar c : QStringLiteral("12a"))
        EXPECT_TRUE(engine->keyPress(c));
    // Character 8 acts as backspace and removes the "a".
    engine->keyPress(QChar(8));
    EXPECT_EQ(engine->codeText(), QStringLiteral("12"));
    // Character 27 hides the panels and leaves the typed text alone.
    engine->keyPress(QChar(27));
    EXPECT_EQ(host.panelsHidden, 1);
    EXPECT_EQ(engine->codeText(), QStringLiteral("12"));
    // A star replaces the typed "12" rather than being added after it.
    engine->keyPress(u'*');
    EXPECT_EQ(engine->codeText(), QStringLiteral("*"));
    // A minus sign and a ç are refused, so keyPress returns false for them.
    EXPECT_FALSE(engine->keyPress(u'-'));
    EXPECT_FALSE(engine->keyPress(u'ç'));
    engine->setCodeText(QString());
    engine->keyPress(QChar(13)); // nothing typed: nothing looked up
    EXPECT_EQ(host.unknown, 0);
}

} // namespace
