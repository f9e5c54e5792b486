/*
 * Exercises the work-table fill functions against a test database. SetUp empties the source and
 * work tables, and helpers insert products, stock rows and documents. Each test then calls a Fill
 * function for a session number and reads the rows back through the matching Selection's sql and
 * params. The tests cover the stock listings by condition, keeping each session's rows apart,
 * ClearSession, stock valuation rounding, customer accounts, employee totals, the lowest and
 * highest code of a table, suppliers by name, and saving the company row, which also changes the
 * settings.
 */
#include "app/company.h"
#include "app/settings.h"
#include "app/worktables.h"
#include "tests/support/testdb.h"

#include <gtest/gtest.h>

using namespace WorkTables;

namespace {

// Gives each test empty tables, so every count and list it checks holds exactly the rows that test
// inserted.
class WorkTableFill : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skipped database test returns before any statement runs.
        if (IsSkipped())
            return;
        // Every work table and every source table is emptied, so rows left by another test or
        // session cannot show up in a listing.
        for (const char* t : {"existencias", "existenciatemp", "stocktemp", "extclitemp", "resempgeraltemp",
                              "documentos", "empregados", "clientes", "fornecedores"})
            db().exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
        // The products table keeps its row with code 0 and loses every other row.
        db().exec("DELETE FROM produtos WHERE codigo <> 0");
    }

    // The purchase price goes in as text so the exact decimal reaches the database; it defaults to
    // "0".
    void product(int codigo, const QString& descricao, const QString& precocompra = "0")
    {
        db().exec("INSERT INTO produtos (codigo, descricao, precocompra) VALUES (?, ?, ?)",
                  {codigo, descricao, precocompra});
    }
    void stock(int codigo, const QString& stkmin, const QString& stkmax, const QString& existencia)
    {
        db().exec("INSERT INTO existencias (codigo, stkmin, stkmax, existencia) VALUES (?, ?, ?, ?)",
                  {codigo, stkmin, stkmax, existencia});
    }
    // Runs the selection's SQL with its parameters and collects one column as text, in the order
    // the query returns the rows.
    QStringList column(const Selection& s, int col = 0)
    {
        QStringList out;
        for (const auto& r : db().rows(s.sql, s.params))
            out << r.value(col).toString();
        return out;
    }
    // Every document goes to customer 7, unpaid. Its date is cast from the same datahora, so the
    // day and the moment always agree. emp is a QVariant so a test can pass a null employee.
    void document(const QString& doc, int numero, int pagamento, int anulado, QVariant emp, const QString& total,
                  const QString& nome = {}, const QString& datahora = "2026-03-01 10:00:00")
    {
        db().exec("INSERT INTO documentos (doc, numero, cliente, nome, total, anulado, emp, pago, pagamento, data, "
                  "datahora) VALUES (?, ?, 7, ?, ?, ?, ?, 0, ?, CAST(? AS TIMESTAMP)::date, CAST(? AS TIMESTAMP))",
                  {doc, numero, nome, total, anulado, emp, pagamento, datahora, datahora});
    }
};

TEST_F(WorkTableFill, StockListingsKeepZeroAndNegativeStockWhereTheirConditionHolds)
{
    product(1, "Arroz");
    product(2, "Massa");
    product(3, "Feijão");
    product(4, "Grão");
    product(5, "Azeite");
    product(6, "Vinagre");
    product(8, "Sal");
    stock(1, "2", "10", "2");
    stock(2, "2", "10", "10");
    stock(3, "2", "10", "1");
    stock(4, "2", "10", "11");
    stock(5, "5", "10", "0");
    stock(6, "0", "10", "-3");
    stock(8, "-5", "5", "0");
    stock(99, "0", "0", "4"); // no product row

    struct Case
    {
        StockListing which;
        QStringList codes;
    };
    // Traced against the rows above: code 5 (0 against a minimum of 5) lands only in BelowMinimum.
    // Code 8 (0 within -5..5) lands only in WithinLimits. Code 1 (2 at its minimum of 2) counts as
    // within, not below. Code 99, with no product, still appears in InStock and AboveMaximum (4 >
    // 0).
    for (const Case& c :
         {Case{StockListing::InStock, {"1", "2", "3", "4", "99"}}, Case{StockListing::Negative, {"6"}},
          Case{StockListing::WithinLimits, {"1", "2", "8"}}, Case{StockListing::BelowMinimum, {"3", "5", "6"}},
          Case{StockListing::AboveMaximum, {"4", "99"}}}) {
        // Tags a failure with the listing's enum value, since all the cases run in one test.
        SCOPED_TRACE(int(c.which));
        // Every case refills the same session 11, so each fill must replace the previous case's
        // rows rather than add to them.
        ASSERT_TRUE(FillStock(db(), 11, c.which));
        EXPECT_EQ(column(StockSelection(11, c.which)), c.codes);
    }
    // A code without a product prints an empty description, not a neighbour's.
    ASSERT_TRUE(FillStock(db(), 11, StockListing::InStock));
    // Column 1 holds the description, listed in code order like column 0.
    EXPECT_EQ(column(StockSelection(11, StockListing::InStock), 1),
              (QStringList{"Arroz", "Massa", "Feijão", "Grão", ""}));
}

// Fills sessions 21 and 22 from the same data and checks that neither sees the other's rows, and
// that ClearSession removes only its own.
TEST_F(WorkTableFill, EachSessionFillsAndReadsOnlyItsOwnRows)
{
    product(1, "Arroz");
    stock(1, "0", "10", "5");
    ASSERT_TRUE(FillStock(db(), 21, StockListing::InStock));
    ASSERT_TRUE(FillStock(db(), 22, StockListing::InStock));
    ASSERT_TRUE(FillStock(db(), 22, StockListing::InStock)); // again: emptied first, not doubled
    // One stock row in, one row per session out, even after session 22 was filled twice.
    EXPECT_EQ(db().scalar("SELECT count(*) FROM existenciatemp WHERE sessao = 21").toInt(), 1);
    EXPECT_EQ(db().scalar("SELECT count(*) FROM existenciatemp WHERE sessao = 22").toInt(), 1);
    // Session 23 was never filled, so its selection returns nothing.
    EXPECT_EQ(column(StockSelection(23, StockListing::InStock)), QStringList());

    // One account sale by employee 1 gives exactly one row in the customer accounts and one in the
    // employee totals.
    document("FA", 1, 5, 0, 1, "10");
    FillCustomerAccounts(db(), 21);
    FillEmployeeTotals(db(), 21);
    ASSERT_TRUE(FillStockTotal(db(), 21));
    EXPECT_EQ(column(CustomerAccountsSelection(22)), QStringList());
    EXPECT_EQ(column(EmployeeTotalsSelection(22)), QStringList());
    EXPECT_EQ(column(StockTotalSelection(22)), QStringList());
    EXPECT_EQ(column(CustomerAccountsSelection(21)).size(), 1);
    EXPECT_EQ(column(EmployeeTotalsSelection(21)).size(), 1);
    EXPECT_EQ(column(StockTotalSelection(21)).size(), 1);

    ClearSession(db(), 21); // the run ends
    // All four work tables are checked, each failure named by its table.
    for (const char* t : {"existenciatemp", "stocktemp", "extclitemp", "resempgeraltemp"})
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE sessao = 21").arg(t)).toInt(), 0) << t;
    // Session 22's row outlives the clearing of session 21.
    EXPECT_EQ(db().scalar("SELECT count(*) FROM existenciatemp WHERE sessao = 22").toInt(), 1);
}

// With no stock rows, both stock fills return false; the customer and employee fills return
// nothing to check.
TEST_F(WorkTableFill, NoStockRowsMeansNothingToProcess)
{
    EXPECT_FALSE(FillStock(db(), 1, StockListing::InStock));
    EXPECT_FALSE(FillStockTotal(db(), 1));
}

// Worked values: 3 × 1.5 = 4.5 and -2 × 1.25 = -2.5. A ticket at 0.0001 × 0.5 gives 0.00005, a tie
// that goes to the even 0.0000. 0.0003 × 0.5 = 0.00015 goes to 0.0002. Code 9 has no product, so
// it gets no price and a total of 0.
TEST_F(WorkTableFill, StockTotalValuesEachRowAtPurchasePriceRoundedToEven)
{
    product(1, "Arroz", "1.5");
    product(2, "Massa", "1.25");
    product(3, "Feijão", "0.5");
    product(4, "Grão", "0.5");
    stock(1, "0", "0", "3");
    stock(2, "0", "0", "-2");
    stock(3, "0", "0", "0.0001"); // 0.00005: the tie goes to the even 0.0000
    stock(4, "0", "0", "0.0003"); // 0.00015 -> 0.0002
    stock(9, "0", "0", "7");      // no product: no price
    ASSERT_TRUE(FillStockTotal(db(), 5));
    const Selection s = StockTotalSelection(5);
    EXPECT_EQ(column(s, 0), (QStringList{"1", "2", "3", "4", "9"}));
    QStringList totals;
    for (const QString& t : column(s, 1))
        totals << Money::fromSql(t).toDot(4);
    EXPECT_EQ(totals, (QStringList{"4.5000", "-2.5000", "0.0000", "0.0002", "0.0000"}));
    // Column 2 carries the purchase price itself: 1.5 for code 1.
    EXPECT_EQ(Money::fromSql(column(s, 2)[0]).toDot(2), "1.50");
    EXPECT_EQ(column(s, 3), (QStringList{"Arroz", "Massa", "Feijão", "Grão", ""}));
}

// Only documents paid on account (pagamento 5) and not cancelled are listed, whether FA or VD. The
// expected order puts the names alphabetically.
TEST_F(WorkTableFill, CustomerAccountsTakeUncancelledAccountSalesWithTheirMoment)
{
    document("FA", 1, 5, 0, 1, "100", "Zulmira", "2026-03-02 09:15:00");
    document("VD", 2, 5, 0, 1, "20", "Abel", "2026-03-05 18:40:30");
    document("FA", 3, 5, 0, 1, "30", "Abel", "2026-03-01 08:00:00");
    document("FA", 4, 5, 1, 1, "40", "Abel"); // cancelled
    document("FA", 5, 1, 0, 1, "50", "Abel"); // paid in cash
    FillCustomerAccounts(db(), 3);
    const auto rows = db().rows(CustomerAccountsSelection(3).sql, CustomerAccountsSelection(3).params);
    ASSERT_EQ(rows.size(), 3);
    QStringList got;
    for (const auto& r : rows)
        got << QStringLiteral("%1 %2%3 %4")
                   .arg(r.value("nome").toString(), r.value("tipodoc").toString(), r.value("numero").toString(),
                        r.value("data").toDateTime().toString("dd/MM/yyyy HH:mm:ss"));
    EXPECT_EQ(got, (QStringList{"Abel FA3 01/03/2026 08:00:00", "Abel VD2 05/03/2026 18:40:30",
                                "Zulmira FA1 02/03/2026 09:15:00"}));
}

// Worked sums: employee 1 gets TK 10.5 + FA 20 + NC -5 = 25.50; the receipt and the cancelled FA
// are left out. A null emp and an emp of 0 both fall under code 0: 3 + 1 = 4.00.
TEST_F(WorkTableFill, EmployeeTotalsSumEveryTypeButReceiptsPerEmployee)
{
    db().exec("INSERT INTO empregados (codigo, nome) VALUES (1, 'Carla'), (2, 'Bruno')");
    document("TK", 1, 1, 0, 1, "10.5");
    document("FA", 2, 5, 0, 1, "20");
    document("NC", 3, 1, 0, 1, "-5");
    document("RC", 4, 1, 0, 1, "20"); // settles FA 2: already counted
    document("FA", 5, 1, 1, 1, "99"); // cancelled
    document("VD", 6, 1, 0, 2, "7");
    document("VD", 7, 1, 0, QVariant(), "3"); // no employee: code 0
    document("VD", 8, 1, 0, 0, "1");
    document("VD", 9, 1, 0, 5, "4"); // unknown employee: empty name
    FillEmployeeTotals(db(), 4);
    QStringList got;
    for (const auto& r : db().rows(EmployeeTotalsSelection(4).sql, EmployeeTotalsSelection(4).params))
        got << QStringLiteral("%1 %2 %3")
                   .arg(r.value(0).toString(), r.value(1).toString(), Money::fromSql(r.value(2)).toDot(2));
    // An employee without a name leaves two spaces between code and total.
    EXPECT_EQ(got, (QStringList{"0  4.00", "5  4.00", "2 Bruno 7.00", "1 Carla 25.50"}));
}

TEST_F(WorkTableFill, RangePrefillsComeFromTheLowestAndHighestCode)
{
    // An empty customers table gives an empty starting code.
    EXPECT_EQ(FirstAndLastByCode(db(), RangeTable::Customers).codigoinicial, QString());
    // The customers go in out of code order, so the result must come from the codes, not from the
    // insertion order.
    db().exec("INSERT INTO clientes (codigo, nome) VALUES (30, 'Zé'), (10, 'Ana'), (20, 'Rui')");
    db().exec("INSERT INTO empregados (codigo, nome) VALUES (4, 'Só')");
    const CodeRange c = FirstAndLastByCode(db(), RangeTable::Customers);
    EXPECT_EQ(QStringList({c.codigoinicial, c.nomeinicial, c.codigofinal, c.nomefinal}),
              (QStringList{"10", "Ana", "30", "Zé"}));
    const CodeRange e = FirstAndLastByCode(db(), RangeTable::Employees);
    // With a single employee, that employee is both the first and the last.
    EXPECT_EQ(QStringList({e.codigoinicial, e.nomeinicial, e.codigofinal, e.nomefinal}),
              (QStringList{"4", "Só", "4", "Só"}));

    db().exec("INSERT INTO fornecedores (codigo, nome) VALUES (1, 'Zeta'), (2, 'Alfa'), (3, 'Meio')");
    const SupplierList s = SuppliersByName(db());
    // The names come sorted, and each code sits at the same index as its name.
    EXPECT_EQ(s.names, (QStringList{"Alfa", "Meio", "Zeta"}));
    EXPECT_EQ(s.codes, (QStringList{"2", "3", "1"}));
}

// A bare fixture: the test empties the empresa table itself.
class CompanyRow : public DbTest
{
};

TEST_F(CompanyRow, SavingAddsTheRowToAnEmptyTableOrChangesTheOneThereAndRenamesTheListings)
{
    TAVIX_REQUIRE_DB();
    db().exec("DELETE FROM empresa");
    EXPECT_EQ(LoadCompany(db()).designacao, QString());
    CompanyData c;
    c.designacao = "Loja do Bairro, Lda";
    c.contribuinte = "501234567";
    c.capsocial = Money::fromUnits(5000);
    c.telefone = "296123456";
    // Loaded from the empty table, this row is passed in both of SaveCompany's earlier-row
    // positions for the first save.
    const CompanyData none = LoadCompany(db());
    ASSERT_TRUE(SaveCompany(db(), none, none, c));
    const CompanyData first = LoadCompany(db());
    c.designacao = "Loja Nova, Lda";
    c.web = "www.lojanova.pt";
    // The second save passes the row just read back in both of those positions.
    ASSERT_TRUE(SaveCompany(db(), first, first, c));
    // Two saves leave one row: the second changed the existing row rather than adding another.
    EXPECT_EQ(db().scalar("SELECT count(*) FROM empresa").toInt(), 1);
    const CompanyData back = LoadCompany(db());
    EXPECT_EQ(back.designacao, "Loja Nova, Lda");
    EXPECT_EQ(back.capsocial, Money::fromUnits(5000));
    // A field the second save did not touch keeps its first value.
    EXPECT_EQ(back.telefone, "296123456");
    EXPECT_EQ(back.web, "www.lojanova.pt");
    // Saving also writes the company name and tax number into the settings.
    EXPECT_EQ(settings().CompanyName, "Loja Nova, Lda");
    EXPECT_EQ(settings().CompanyTaxNo, "501234567");
    // The settings go back to their defaults so later tests do not inherit this company.
    settings() = Settings{};
}

} // namespace
