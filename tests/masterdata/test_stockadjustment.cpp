#include "masterdata/stockadjustment.h"
#include "tests/masterdata/masterdatafixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace StockAdjustment;

class StockAdjustmentTest : public MasterDataTest
{
protected:
    void SetUp() override
    {
        MasterDataTest::SetUp();
        if (IsSkipped())
            return;
        db().exec(QStringLiteral("DELETE FROM acertostk"));
        db().exec(QStringLiteral("INSERT INTO produtos (codigo, descricao) VALUES (1, 'Caneta'), (2, 'Lápis')"));
        db().exec(QStringLiteral("INSERT INTO existencias (codigo, existencia) VALUES (1, 10)"));
    }
    static QString balance(int code)
    {
        return Money::fromSql(
                   db().scalar(QStringLiteral("SELECT existencia FROM existencias WHERE codigo = ?"), {code}))
            .toPlain(2);
    }
    static QStringList recorded(const QDate& d)
    {
        QStringList out;
        for (const Record& r : forDate(db(), d))
            out << QStringLiteral("%1 %2 %3 %4 %5")
                       .arg(r.codigo)
                       .arg(r.descricao, r.stkinicial.toPlain(2), r.adicional.toPlain(2), r.total.toPlain(2));
        return out;
    }
    const QDate day{2026, 12, 13};
};

TEST_F(StockAdjustmentTest, ASaleBetweenShowingAndConfirmingIsKeptAndRecorded)
{
    TAVIX_REQUIRE_DB();
    const auto shown = lookup(db(), 1);
    ASSERT_TRUE(shown && shown->existencia);
    EXPECT_EQ(shown->descricao, "Caneta");
    EXPECT_EQ(shown->existencia->toPlain(2), "10,00");

    // A till sells 3 while the user counts; the counted difference is added to what is there now.
    db().exec(QStringLiteral("UPDATE existencias SET existencia = existencia - 3 WHERE codigo = 1"));
    const auto r = apply(db(), day, 1, shown->descricao, m("5"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->stkinicial.toPlain(2), "7,00");
    EXPECT_EQ(r->total.toPlain(2), "12,00");
    EXPECT_EQ(balance(1), "12,00");

    // A negative quantity lowers the balance; each adjustment is its own record, in order, on its date.
    ASSERT_TRUE(apply(db(), day, 1, shown->descricao, m("-12.5")));
    ASSERT_TRUE(apply(db(), day.addDays(1), 1, shown->descricao, m("1")));
    EXPECT_EQ(balance(1), "0,50");
    EXPECT_EQ(recorded(day), (QStringList{"1 Caneta 7,00 5,00 12,00", "1 Caneta 12,00 -12,50 -0,50"}));
    EXPECT_EQ(recorded(day.addDays(1)), QStringList{"1 Caneta -0,50 1,00 0,50"});
}

TEST_F(StockAdjustmentTest, AProductWithoutBalanceRowIsNeverAdjustedUntilItsStockIsManaged)
{
    TAVIX_REQUIRE_DB();
    EXPECT_FALSE(lookup(db(), 99));
    const auto unmanaged = lookup(db(), 2);
    ASSERT_TRUE(unmanaged);
    EXPECT_EQ(unmanaged->descricao, "Lápis");
    EXPECT_FALSE(unmanaged->existencia);

    // Confirming anyway writes nothing: no record of a change that did not happen.
    EXPECT_FALSE(apply(db(), day, 2, unmanaged->descricao, m("4")));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM acertostk")).toInt(), 0);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM existencias WHERE codigo = 2")).toInt(), 0);

    enableStock(db(), 2, unmanaged->descricao);
    enableStock(db(), 1, lookup(db(), 1)->descricao); // an existing row is left as it is
    EXPECT_EQ(balance(1), "10,00");
    EXPECT_EQ(lookup(db(), 2)->existencia->toPlain(2), "0,00");
    const auto r = apply(db(), day, 2, unmanaged->descricao, m("4"));
    ASSERT_TRUE(r);
    EXPECT_EQ(recorded(day), QStringList{"2 Lápis 0,00 4,00 4,00"});
}

// "Vela" (code 80) shown for adjusting; meanwhile removed on another workstation and its code given to "Pão" (no
// stock): giving it a balance, or confirming, is refused as the purchase editor refuses it, and nothing is written.
TEST_F(StockAdjustmentTest, AProductWhoseCodeWentToAnotherIsRefusedAndNothingIsWritten)
{
    TAVIX_REQUIRE_DB();
    db().exec(QStringLiteral("INSERT INTO produtos (codigo, descricao) VALUES (80, 'Vela')"));
    db().exec(QStringLiteral("INSERT INTO existencias (codigo, existencia) VALUES (80, 5)"));
    const auto shown = lookup(db(), 80);
    ASSERT_TRUE(shown);
    ASSERT_EQ(ProductStore::remove(db(), 80), QString());
    db().exec(QStringLiteral("INSERT INTO produtos (codigo, descricao) VALUES (80, 'Pão')"));
    const auto refusal = [](const std::function<void()>& write) {
        try {
            write();
        } catch (const DbError& e) {
            return e.message();
        }
        return QString();
    };

    EXPECT_EQ(refusal([&] { enableStock(db(), 80, shown->descricao); }),
              "O código 80 já não é Vela: é agora Pão. Nada foi gravado.");
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM existencias WHERE codigo = 80")), 0);
    db().exec(QStringLiteral("INSERT INTO existencias (codigo, existencia) VALUES (80, 0)"));
    EXPECT_EQ(refusal([&] { apply(db(), day, 80, shown->descricao, m("1")); }),
              "O código 80 já não é Vela: é agora Pão. Nada foi gravado.");
    EXPECT_EQ(balance(80), "0,00");
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM acertostk")), 0);
}

} // namespace
