/*
 * Tests the back-office listing reports by exporting each to a PDF and checking the folded text
 * lines read back from it. The first three tests pass hand-built ReportRows straight to a report
 * builder. They check headings, group totals and money printed with a comma for cents, a dot for
 * thousands and a euro sign. The ListingTotals fixture writes documents and lines through the
 * ListingData helpers, runs each query with its report, and checks that every total equals the sum
 * of the cents printed on its rows, not the unrounded stored amounts.
 */
#include "app/settings.h"
#include "app/worktables.h"
#include "backoffice/employeelistings.h"
#include "backoffice/productlistings.h"
#include "backoffice/reports/listingreports.h"
#include "backoffice/salelistings.h"
#include "tests/app/report/reporttest.h"
#include "tests/backoffice/listingfixture.h"

#include <QTemporaryDir>

#include <functional>

namespace {

// Parses a dot-decimal literal into a Money wrapped in a QVariant. The optional is dereferenced
// unchecked, so every literal passed here must parse.
QVariant money(const char* text)
{
    return QVariant::fromValue(*Money::parse(QString::fromLatin1(text)));
}

// The report's first page as folded lines.
QStringList printed(Report& r)
{
    // One directory and one counter for the whole run give each export its own name, r1.pdf,
    // r2.pdf and so on, so no export overwrites an earlier one.
    static QTemporaryDir dir;
    static int n = 0;
    const QString pdf = dir.filePath(QStringLiteral("r%1.pdf").arg(++n));
    EXPECT_TRUE(r.exportPdf(pdf));
    // Lines from every page that pdfPages returns are appended in order, so a check can match a
    // line on any page.
    QStringList lines;
    for (const QString& page : pdfPages(pdf))
        lines << foldedLines(page);
    return lines;
}

TEST(ListingReports, DocumentsGroupedByDayAndType)
{
    // These are global settings that the report header prints; the last two checks look for them.
    settings().CompanyName = QStringLiteral("Papelaria Central");
    settings().CompanyTaxNo = QStringLiteral("501234567");
    ReportRows rows({QStringLiteral("data"), QStringLiteral("doc"), QStringLiteral("numero"), QStringLiteral("total")});
    // Day one holds two FA documents, 100 + 23,5 = 123,50 for that type, and a TK of 10, so its
    // day total is 133,50. Day two holds one TK of 1000, so the period comes to 1.133,50.
    rows.addRow({QDate(2024, 3, 1), QStringLiteral("FA"), 1, money("100")});
    rows.addRow({QDate(2024, 3, 1), QStringLiteral("FA"), 2, money("23.5")});
    rows.addRow({QDate(2024, 3, 1), QStringLiteral("TK"), 7, money("10")});
    rows.addRow({QDate(2024, 3, 2), QStringLiteral("TK"), 8, money("1000")});
    ReportPtr r = documentsIssuedReport(rows, QStringLiteral("01/03/2024"), QStringLiteral("02/03/2024"),
                                        QStringLiteral("Todos"));
    const QStringList lines = printed(*r);
    const QString all = lines.join(u'\n');
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("Orvane Tavix Página 1"))) << lines.first().toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("Título da Listagem: Listagem de Documentos Emitidos")));
    EXPECT_TRUE(all.contains(QStringLiteral("Documento : Todos")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Total documento: 123,50 €")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Total dia: 133,50 €")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Total dia: 1.000,00 €")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Total período: 1.133,50 €")));
    // TK heads a group on both days, so its caption prints twice, while FA appears only on day
    // one.
    EXPECT_EQ(lines.count(QStringLiteral("Tickets")), 2);
    EXPECT_TRUE(lines.contains(QStringLiteral("Facturas")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Papelaria Central")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Contribuinte Nº : 501234567")));
}

TEST(ListingReports, VatAndFamilyTotalsPerRate)
{
    ReportRows rows({QStringLiteral("familia"), QStringLiteral("descfamilia"), QStringLiteral("iva"),
                     QStringLiteral("qtd"), QStringLiteral("total"), QStringLiteral("incidencia"),
                     QStringLiteral("valiva")});
    // The 23 % rate sums to 200 + 8,1301 = 208,13 base, 46 + 1,8699 = 47,87 VAT and 256,00 in all.
    // Adding the 6 % rate's 10,00, 0,60 and 10,60 gives the grand totals 218,13, 48,47 and 266,60.
    rows.addRow({1, QStringLiteral("Livros"), 6, money("1"), money("10.60"), money("10"), money("0.60")});
    rows.addRow({2, QStringLiteral("Bebidas"), 23, money("1"), money("246"), money("200"), money("46")});
    rows.addRow({3, QStringLiteral("Papel"), 23, money("1"), money("10"), money("8.1301"), money("1.8699")});
    ReportPtr r = vatFamilyReport(rows, QStringLiteral("01/01/2024"), QStringLiteral("31/01/2024"),
                                  QStringLiteral("Todas"), QStringLiteral("Todas"));
    const QStringList lines = printed(*r);
    EXPECT_TRUE(lines.contains(QStringLiteral("TAXA 6%"))) << lines.join(u'|').toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("TAXA 23%")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Papel 8,13 € 1,87 € 10,00 €")));
    EXPECT_TRUE(lines.contains(QStringLiteral("TOTAL DA TAXA 10,00 € 0,60 € 10,60 €")));
    EXPECT_TRUE(lines.contains(QStringLiteral("TOTAL DA TAXA 208,13 € 47,87 € 256,00 €")));
    EXPECT_TRUE(lines.contains(QStringLiteral("TOTAL GERAL 218,13 € 48,47 € 266,60 €")));
}

TEST(ListingReports, StockOnDateCountsAndTotals)
{
    ReportRows rows({QStringLiteral("codigo"), QStringLiteral("descricao"), QStringLiteral("iva"),
                     QStringLiteral("qty"), QStringLiteral("precocompra"), QStringLiteral("valorizacao")});
    // Quantities 8 + 2 + 1 = 11 and values 16 + 1 + 7,25 = 24,25 make the plain footer. Split by
    // rate, the 23 % group holds 2 products, 10 units and 17,00, and the global line keeps the
    // full totals.
    rows.addRow({1, QStringLiteral("Caneta"), 23, money("8"), money("2"), money("16")});
    rows.addRow({2, QStringLiteral("Lápis"), 23, money("2"), money("0.5"), money("1")});
    rows.addRow({3, QStringLiteral("Livro"), 6, money("1"), money("7.25"), money("7.25")});
    ReportPtr plain = stockOnDateReport(rows, QStringLiteral("31/12/2024"), false);
    QStringList lines = printed(*plain);
    EXPECT_TRUE(lines.contains(QStringLiteral("Inventário em 31/12/2024")));
    EXPECT_TRUE(lines.contains(QStringLiteral("3 Produto(s) 11 24,25 €"))) << lines.join(u'|').toStdString();
    ReportPtr byVat = stockOnDateReport(rows, QStringLiteral("31/12/2024"), true);
    lines = printed(*byVat);
    EXPECT_TRUE(lines.contains(QStringLiteral("2 Produto(s) 10 17,00 €")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Totais Globais 3 Produto(s) 11 24,25 €")));
}

// Runs a list of report cases and checks that each expected line appears among the printed lines.
class ListingTotals : public ListingData
{
protected:
    // Each report, as built, prints every line asked of it.
    struct Printed
    {
        // Names the case in the failure trace.
        const char* what;
        // Built only inside expectPrinted, so each query runs after the test has written its rows.
        std::function<ReportPtr()> report;
        // Each entry must equal a whole folded line.
        QStringList lines;
    };
    static void expectPrinted(const QList<Printed>& cases)
    {
        // A missing line reports the expected text and then every printed line joined by bars.
        for (const Printed& c : cases) {
            SCOPED_TRACE(c.what);
            ReportPtr r = c.report();
            const QStringList lines = printed(*r);
            for (const QString& expected : c.lines)
                EXPECT_TRUE(lines.contains(expected)) << expected.toStdString() << "\n"
                                                      << lines.join(u'|').toStdString();
        }
    }
};

// Three documents of each kind stored as 8,5320 (a 10 % promotion on 2,49 and 6,99), each printed and paid as 8,53:
// every listing of documents totals what it prints, 25,59, not the cents of 25,5960.
TEST_F(ListingTotals, TotalTheDocumentsAsPrinted)
{
    TAVIX_REQUIRE_DB();
    db().exec(QStringLiteral("INSERT INTO empregados (codigo, nome) VALUES (1, 'Rui'), (2, 'Ana')"));
    db().exec(QStringLiteral("INSERT INTO clientes (codigo, nome) VALUES (20, 'Maria')"));
    db().exec(QStringLiteral("INSERT INTO unidades (codigo, descricao) VALUES (1, 'Un')"));
    const QDate d(2024, 3, 10);
    for (int i = 1; i <= 3; ++i) {
        // Each VD document's two lines, 2,2410 + 6,2910, add up to its stored 8,5320.
        document({.doc = QStringLiteral("VD"), .numero = i, .total = QStringLiteral("8.5320")});
        line({.doc = QStringLiteral("VD"), .numero = i, .total = QStringLiteral("2.2410")});
        line({.doc = QStringLiteral("VD"), .numero = i, .total = QStringLiteral("6.2910")});
        // Documents 11 to 13 carry customer 20 and employee 3, and documents 21 to 23 carry
        // employee 2. Both sets are unpaid and feed the account and consumption cases.
        document({.numero = 10 + i,
                  .total = QStringLiteral("8.5320"),
                  .pagamento = 5,
                  .emp = 3,
                  .cliente = 20,
                  .pago = 0,
                  .nome = QStringLiteral("Maria")});
        document({.numero = 20 + i, .total = QStringLiteral("8.5320"), .pagamento = 6, .emp = 2, .pago = 0});
    }
    // The work table is filled under key 7 before the selection for the same key is read in the
    // every-customer case.
    WorkTables::FillCustomerAccounts(db(), 7);
    const WorkTables::Selection general = WorkTables::CustomerAccountsSelection(7);
    expectPrinted({
        {"documents issued",
         [&] { return documentsIssuedReport(documentsIssuedQuery(db(), d, d, {DocKind::CashSale}), {}, {}, {}); },
         {"VD 1 8,53 €", "Total documento: 25,59 €", "Total dia: 25,59 €", "Total período: 25,59 €"}},
        {"employee documents",
         [&] { return employeeDocumentsReport(employeeDocumentsQuery(db(), d, d, 1, 1)); },
         {"TOTAIS 25,59 €"}},
        {"detailed sales",
         [&] { return detailedSalesReport(detailedSalesQuery(db(), DocKind::CashSale, d, d, 0, 999, -1), {}); },
         {"Total: 8,53 €", "Total do documento: 25,59 €"}},
        {"customer accounts",
         [&] { return customerAccountsReport(customerAccounts(db(), d, d, 20, 20, ConsumptionOrder::Number), false); },
         {"TOTAIS 25,59 €"}},
        {"every customer account",
         [&] { return customerAccountsReport(ReportRows::fromQuery(db(), general.sql, general.params), true); },
         {"TOTAIS 25,59 €"}},
        {"internal consumption",
         [&] {
             return internalConsumptionReport(internalConsumption(db(), d, d, 2, 2, ConsumptionOrder::Number), {}, {},
                                              {});
         },
         {"TOTAIS 25,59 €"}},
    });
}

// Summaries of stored amounts with no document among their rows print the cents of the whole, and rows that add up
// to it: two rows of 1,0050 print 1,01 and 1,00 under 2,01, not 1,01 twice.
TEST_F(ListingTotals, SummariesPrintRowsThatAddUpToTheirTotal)
{
    TAVIX_REQUIRE_DB();
    db().exec(QStringLiteral("INSERT INTO empregados (codigo, nome) VALUES (1, 'Rui'), (2, 'Ana')"));
    const QDate d(2024, 3, 10);
    for (int i = 1; i <= 2; ++i) {
        // Document i gets payment code i and employee i, each for 1,0050. The pair sums to 2,0100,
        // which prints 2,01, so each summary must print one row as 1,01 and the other as 1,00.
        document({.numero = i, .total = QStringLiteral("1.0050"), .pagamento = i, .emp = i});
        line({.numero = i,
              .codigo = i,
              .total = QStringLiteral("1.0050"),
              .empid = i,
              .descricao = QStringLiteral("Artigo %1").arg(i)});
        // Both products are put in family 1, so the family report lists them together.
        product(i, QStringLiteral("Artigo %1").arg(i), 1);
    }
    // Filled under key 7 for the every-employee case, which reads the matching selection.
    WorkTables::FillEmployeeTotals(db(), 7);
    const WorkTables::Selection general = WorkTables::EmployeeTotalsSelection(7);
    expectPrinted({
        {"payment totals",
         [&] { return paymentTotalsReport(paymentTotals(db(), d, d, 1, 9), {}, {}, {}); },
         {"2 CHEQUE 1,01 €", "1 DINHEIRO 1,00 €", "TOTAIS 2,01 €"}},
        {"employee totals",
         [&] {
             return employeeTotalsReport(employeeTotals(db(), std::pair{d, d}, std::pair{1, 2}), false);
         },
         {"Ana 2 1,01 €", "Rui 1 1,00 €", "TOTAIS 2,01 €"}},
        {"every employee's totals",
         [&] { return employeeTotalsReport(ReportRows::fromQuery(db(), general.sql, general.params), true); },
         {"Ana 2 1,01 €", "Rui 1 1,00 €", "TOTAIS 2,01 €"}},
        {"employees' products",
         [&] { return employeeProductsReport(employeeProducts(db(), d, d, 1, 2)); },
         {"2 Artigo 2 1 1,01 €", "1 Artigo 1 1 1,00 €", "TOTAIS 2 2,01 €"}},
        {"product quantities",
         [&] { return productQuantitiesReport(toRows(productQuantities(db(), d, d)), {}, {}, {}); },
         {"1 Artigo 1 23 1 1,01 €", "2 Artigo 2 23 1 1,00 €", "TOTAIS 2,01 €"}},
        {"products by family",
         [&] { return familySalesReport(familyProductSales(db(), d, d, 0, 9, FamilySalesOrder::Code), {}, {}, {}); },
         {"1 Artigo 1 1 1,01 €", "2 Artigo 2 1 1,00 €", "TOTAIS 2 2,01 €"}},
    });
}

} // namespace
