#include "app/invoicing.h"
#include "app/settings.h"
#include "masterdata/productmirror.h"
#include "tests/masterdata/masterdatafixture.h"
#include "tests/support/scriptedui.h"

#include <gtest/gtest.h>

namespace {

// The product's copy in the invoicing database, played by a second database on the test server.
class ProductMirrorTest : public MasterDataTest
{
protected:
    static void SetUpTestSuite()
    {
        MasterDataTest::SetUpTestSuite();
        s_fact = TestDb::openInvoicing();
    }
    static void TearDownTestSuite()
    {
        TestDb::closeInvoicing(s_fact);
        MasterDataTest::TearDownTestSuite();
    }
    void SetUp() override
    {
        MasterDataTest::SetUp();
        if (IsSkipped())
            return;
        fact().exec("DELETE FROM Produtos");
        fact().exec("DELETE FROM Existencias");
        settings().InvoicingLink = true;
    }
    void TearDown() override { settings().InvoicingLink = false; }

    static Db fact() { return Db(QStringLiteral("cnfact")); }
    static QString there(const char* sql) { return fact().scalar(QString::fromUtf8(sql)).toString(); }
    // Saves the product here, then copies it as the editor does after its commit.
    static void save(const ProductData& d, bool adding)
    {
        const std::optional<ProductData> shown = adding ? std::nullopt : ProductStore::load(db(), d.rec.codigo);
        ASSERT_EQ(ProductStore::save(db(), d, ProductSaveRequest{adding, adding ? 0 : d.rec.codigo, true, shown}),
                  ProductSaveResult::Saved);
        runInvoicingMirror([&](const Db& f) { ProductMirror::write(f, db(), d.rec.codigo, {adding}); });
    }

    ScriptedUi m_ui;
    static inline QString s_fact;
};

// The invoicing program made product 7 since the last import: a new product 7 here leaves that one, and its
// stock, as they were and says so; it stays saved here. A modify writes its own row.
TEST_F(ProductMirrorTest, AnAddWhoseCodeIsTakenThereLeavesThatProductAlone)
{
    TAVIX_REQUIRE_DB();
    fact().exec("INSERT INTO Produtos (serie, codigo, descricao, precovenda1) VALUES (0, 7, 'Vinho tinto', 4), "
                "(0, 8, 'Pão', 1)");
    fact().exec("INSERT INTO Existencias (codigo, serie, existencia) VALUES (7, 0, 30)");
    ProductData soap = product(7, QStringLiteral("Sabão azul"));
    soap.stock = ProductStock{};
    save(soap, true);
    EXPECT_EQ(count("SELECT COUNT(*) FROM produtos WHERE codigo=7 AND descricao='Sabão azul'"), 1);
    EXPECT_EQ(there("SELECT descricao || ' ' || precovenda1::numeric(9,2) FROM Produtos WHERE codigo=7"),
              "Vinho tinto 4.00");
    EXPECT_EQ(there("SELECT existencia::numeric(9,2) FROM Existencias WHERE codigo=7"), "30.00");
    EXPECT_EQ(m_ui.texts(), QStringList(QStringLiteral("A alteração foi gravada, mas a base de dados da facturação "
                                                       "não foi actualizada:\nO código 7 já pertence a outro registo "
                                                       "da tabela \"Produtos\" da facturação, que não foi alterado.")));

    m_ui.clear();
    db().exec("INSERT INTO produtos (codigo, descricao, iva) VALUES (8, 'Pão', 0)");
    ProductData bread = product(8, QStringLiteral("Pão de milho"));
    bread.stock = ProductStock{Money(), Money(), m("5")};
    save(bread, false);
    EXPECT_EQ(there("SELECT descricao FROM Produtos WHERE codigo=8"), "Pão de milho");
    EXPECT_EQ(there("SELECT existencia::numeric(9,2) FROM Existencias WHERE codigo=8"), "5.00");
    EXPECT_TRUE(m_ui.texts().isEmpty());
}

// The product and its balance go over together: when the invoicing database refuses the balance, the product
// row is not left there without it (the next import would take the shop's balance away).
TEST_F(ProductMirrorTest, TheProductAndItsBalanceAreCopiedTogetherOrNotAtAll)
{
    TAVIX_REQUIRE_DB();
    fact().exec("ALTER TABLE Existencias ADD CONSTRAINT sem_negativos CHECK (existencia >= 0)");
    ProductData d = product(9, QStringLiteral("Caneta"));
    d.stock = ProductStock{Money(), Money(), m("-2")};
    save(d, true);
    fact().exec("ALTER TABLE Existencias DROP CONSTRAINT sem_negativos");
    ASSERT_EQ(m_ui.texts().size(), 1);
    EXPECT_TRUE(m_ui.texts().first().startsWith("A alteração foi gravada, mas a base de dados da facturação não"));
    EXPECT_EQ(there("SELECT COUNT(*) FROM Produtos"), "0");
    EXPECT_EQ(there("SELECT COUNT(*) FROM Existencias"), "0");
    EXPECT_EQ(count("SELECT COUNT(*) FROM existencias WHERE codigo=9"), 1);
}

} // namespace
