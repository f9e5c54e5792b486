#include "app/money.h"
#include "backoffice/invoicingimport.h"
#include "tests/support/testdb.h"

#include <QDate>
#include <QSqlRecord>

namespace {

class InvoicingImportTest : public DbTest
{
protected:
    static void SetUpTestSuite()
    {
        DbTest::SetUpTestSuite();
        s_fact = TestDb::openInvoicing();
        if (!s_fact.isEmpty())
            fact().exec("ALTER TABLE iva ALTER COLUMN factor TYPE NUMERIC(6,2)");
    }
    static void TearDownTestSuite()
    {
        TestDb::closeInvoicing(s_fact);
        DbTest::TearDownTestSuite();
    }
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        for (const char* t : {"familias", "subfamilias", "iva", "unidades", "existencias", "fornecedores", "produtos",
                              "clientes"}) {
            db().exec(QStringLiteral("DELETE FROM ") + QLatin1String(t));
            fact().exec(QStringLiteral("DELETE FROM ") + QLatin1String(t));
        }
        const char* const source[] = {
            "INSERT INTO familias VALUES (3, 'Bebidas')",
            "INSERT INTO subfamilias VALUES (4, 'Vinhos', 3)",
            "INSERT INTO iva (codigo, descricao, factor) VALUES (1, 'Normal', 23.00), (2, 'Intermédia', 13.9)",
            "INSERT INTO unidades VALUES (1, 'UN')",
            "INSERT INTO existencias VALUES (10, 1, 2, 50, 7.5)",
            "INSERT INTO fornecedores (codigo, designacao, codpostal, telefone1, ivaincluido) "
            "VALUES (8, 'Adega', '9500-321', '296', 1)",
            "INSERT INTO produtos (codigo, descricao, familia, subfamilia, unidade, ivavenda, precocompra, "
            "precovenda1, precovenda2, precovenda3, retalho, ivacompra, devolucao, balanca) VALUES "
            "(10, 'Tinto', 3, 4, 1, 23, 5, 10, 20, NULL, 1, 23.5, '2026-01-02', 1), "
            "(11, 'Branco', 3, 4, 1, 13.9, 4, 8, NULL, NULL, 0, 13, NULL, 0)",
            "INSERT INTO clientes (codigo, nome, codpostal, telefone1, valordivida, obs) VALUES "
            "(5, 'Ana Nova', '9600-111', '291', 12, 'nota')",
        };
        for (const char* s : source)
            fact().exec(QString::fromUtf8(s));
        // Local rows: a product with the shop's own columns, a supplier with its second postcode part, customers.
        db().exec("INSERT INTO produtos (codigo, descricao, tamcor, edicoes, precovariavel, top, balanca, composto) "
                  "VALUES (10, 'velho', 1, 1, 1, 1, 0, 1), (99, 'só local', 0, 0, 0, 0, 0, 0)");
        db().exec("INSERT INTO fornecedores (codigo, nome, codpostal1) VALUES (8, 'velho', '555')");
        db().exec("INSERT INTO clientes (codigo, nome, codpostal1, valordivida) VALUES (5, 'Ana', '222', 3), "
                  "(6, 'Só cá', '333', 4)");
    }
    static Db fact() { return Db(QStringLiteral("cnfact")); }
    static QString one(const char* sql) { return db().scalar(QString::fromUtf8(sql)).toString(); }
    static inline QString s_fact;
};

TEST_F(InvoicingImportTest, ReplacesTheMasterDataAndKeepsTheShopsOwnColumns)
{
    int steps = 0;
    InvoicingImport::Run(db(), fact(), false, [&] { ++steps; });
    EXPECT_EQ(steps, InvoicingImport::Steps);

    EXPECT_EQ(one("SELECT string_agg(codigo || ':' || factor || ':' || descricao, ',' ORDER BY codigo) FROM iva"),
              "13:13:Intermédia,23:23:Normal");
    EXPECT_EQ(one("SELECT string_agg(codigo::text, ',' ORDER BY codigo) FROM familias"), "0,3");
    EXPECT_EQ(one("SELECT string_agg(codigo::text, ',' ORDER BY codigo) FROM subfamilias"), "0,4");
    EXPECT_EQ(one("SELECT existencia FROM existencias WHERE codigo=10").toDouble(), 7.5);
    EXPECT_EQ(one("SELECT nome || '|' || codpostal || '|' || codpostal1 || '|' || telefone || '|' || ivaincluido "
                  "FROM fornecedores"),
              "Adega|9500|555|296|1");

    // 10.00 at 23 % -> 12.30; rates cut to whole numbers.
    const QSqlRecord p =
        db().rows("SELECT precovenda, precovenda2, precovenda3, iva, ivacompra, retalho, devolucao, datadevolucao, "
                  "tamcor, edicoes, precovariavel, top, balanca, composto FROM produtos WHERE codigo=10")
            .first();
    EXPECT_EQ(Money::fromSql(p.value(0)).toDot(2), "12.30");
    EXPECT_EQ(Money::fromSql(p.value(1)).toDot(2), "24.60");
    EXPECT_TRUE(p.value(2).isNull());
    EXPECT_EQ(p.value(3).toInt(), 23);
    EXPECT_EQ(p.value(4).toInt(), 23);
    EXPECT_EQ(p.value(5).toInt(), 1);
    EXPECT_EQ(p.value(6).toInt(), 1); // has a return date
    EXPECT_EQ(p.value(7).toDate(), QDate(2026, 1, 2));
    for (int i = 8; i <= 11; ++i)
        EXPECT_EQ(p.value(i).toInt(), 1) << i; // kept from the local row
    EXPECT_EQ(p.value(12).toInt(), 0);         // the scale flag is the shop's own
    EXPECT_EQ(p.value(13).toInt(), 0);
    EXPECT_EQ(one("SELECT precovenda || '/' || iva || '/' || devolucao || '/' || balanca FROM produtos WHERE codigo=11"),
              "9.0400/13/0/0");
    EXPECT_EQ(one("SELECT string_agg(codigo::text, ',' ORDER BY codigo) FROM produtos"), "0,10,11");

    EXPECT_EQ(one("SELECT string_agg(concat_ws(':', codigo, nome, coalesce(codpostal, ''), codpostal1, "
                  "valordivida::numeric(9,2), coalesce(obs, '')), ',' ORDER BY codigo) FROM clientes"),
              "5:Ana Nova:9600:222:12.00:nota,6:Só cá::333:4.00:");
}

TEST_F(InvoicingImportTest, PricesThatIncludeVatAreCopied)
{
    InvoicingImport::Run(db(), fact(), true);
    EXPECT_EQ(Money::fromSql(db().scalar("SELECT precovenda FROM produtos WHERE codigo=10")).toDot(2), "10.00");
}

TEST_F(InvoicingImportTest, AFailureHalfWayChangesNothing)
{
    // Two invoicing products with the same code cannot both be inserted.
    fact().exec("ALTER TABLE produtos DROP CONSTRAINT produtos_pkey");
    fact().exec("INSERT INTO produtos (codigo, descricao) VALUES (11, 'outra vez')");
    EXPECT_THROW(InvoicingImport::Run(db(), fact(), false), DbError);
    EXPECT_EQ(one("SELECT COUNT(*) FROM familias"), "0");
    EXPECT_EQ(one("SELECT string_agg(descricao, ',' ORDER BY codigo) FROM produtos"), "velho,só local");
    EXPECT_EQ(one("SELECT nome FROM fornecedores"), "velho");
    EXPECT_EQ(one("SELECT nome FROM clientes WHERE codigo=5"), "Ana");
    fact().exec("DELETE FROM produtos");
    fact().exec("ALTER TABLE produtos ADD PRIMARY KEY (codigo)");
}

TEST_F(InvoicingImportTest, ABalanceWithoutAQuantityComesInAsZero)
{
    fact().exec("INSERT INTO existencias VALUES (11, 1, 0, 0, NULL)");
    InvoicingImport::Run(db(), fact(), false);
    EXPECT_EQ(one("SELECT COALESCE(existencia::text, 'NULL') FROM existencias WHERE codigo=11"), "0.0000");
}

} // namespace
