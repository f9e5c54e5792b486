/*
 * Tests the sales listings against documents and lines seeded through the ListingData fixture. It
 * covers day and VAT-rate totals, the detail list filtered by its three boxes, payment and VAT
 * summaries, consumption and customer accounts and detailed sales. It also covers the employee,
 * product and time-clock listings and colour-size stock. Each test compares the listing's rows,
 * their order and their money columns. The printing checks run printSalesTotals or
 * printSalesDetail from a temporary working directory and read the document text file back line by
 * line. The last test needs no database and checks the 40-column layout.
 */
#include "backoffice/employeelistings.h"
#include "backoffice/productlistings.h"
#include "backoffice/salelistings.h"
#include "tests/backoffice/listingfixture.h"

#include "app/dates.h"
#include "app/devices/document.h"
#include "app/globals.h"
#include "app/report/reportformat.h"
#include "app/settings.h"

#include <QDir>
#include <QTemporaryDir>

namespace {

// Gives raw -1 when the column is absent or won't convert to Money, so a missing value fails a
// comparison with zero instead of passing it.
Money saleMoney(const ReportRows& rows, int row, const char* column)
{
    return ReportFormat::toMoney(rows.value(row, QLatin1String(column))).value_or(Money::fromRaw(-1));
}

// Collects the given column of every row as ints, in listing order.
QList<int> numbers(const ReportRows& rows, const char* column = "numero")
{
    QList<int> out;
    for (int i = 0; i < rows.rowCount(); ++i)
        out << rows.value(i, QLatin1String(column)).toInt();
    return out;
}

class SaleListings : public ListingData
{
};

TEST_F(SaleListings, DayTotalsAndRates)
{
    TAVIX_REQUIRE_DB();
    const QDate d1(2024, 3, 10), d2(2024, 3, 12);
    // A document given no doc is counted below under TK.
    document({.numero = 1, .data = d1});
    line({.numero = 1, .data = d1, .iva = 23, .total = QStringLiteral("123")});
    line({.numero = 1, .data = d1, .iva = 6, .total = QStringLiteral("10.60")});
    document({.doc = QStringLiteral("NC"), .numero = 1, .data = d1});
    line({.doc = QStringLiteral("NC"), .numero = 1, .data = d1, .iva = 23, .total = QStringLiteral("-24.60")});
    // The VD is cancelled, so its 500 must appear in no total.
    document({.doc = QStringLiteral("VD"), .numero = 1, .data = d1, .anulado = 1});
    line({.doc = QStringLiteral("VD"), .numero = 1, .data = d1, .iva = 23, .total = QStringLiteral("500")});
    document({.doc = QStringLiteral("FA"), .numero = 1, .data = d2});
    line({.doc = QStringLiteral("FA"), .numero = 1, .data = d2, .iva = 23, .total = QStringLiteral("12.30")});

    const SalesTotals t = salesTotals(db(), d1, d2);
    ASSERT_EQ(t.days.size(), 3); // the empty day between them too
    // 123 + 10,60 = 133,60.
    EXPECT_EQ(t.days[0].TK, m("133.60"));
    EXPECT_EQ(t.days[0].VD, Money());
    EXPECT_EQ(t.days[0].NC, m("-24.60"));
    // 133,60 - 24,60 = 109, because credit notes subtract.
    EXPECT_EQ(t.days[0].total, m("109"));
    EXPECT_EQ(t.days[1].total, Money());
    EXPECT_EQ(t.days[2].FA, m("12.30"));
    // The rates cover the whole period, 6 % listed before 23 %.
    ASSERT_EQ(t.rates.size(), 2);
    EXPECT_EQ(t.rates[0].ivadesc, QStringLiteral("TAXA 6%"));
    // 10,60 at 6 % is 10 net.
    EXPECT_EQ(t.rates[0].incid, m("10"));
    // At 23 %: 123 - 24,60 + 12,30 = 110,70, of which 110,70 / 1,23 = 90 is net and 20,70 is VAT.
    EXPECT_EQ(t.rates[1].total, m("110.70"));
    EXPECT_EQ(t.rates[1].incid, m("90"));
    EXPECT_EQ(t.rates[1].iva, m("20.70"));
    // An empty period still lists its one day, but no rates.
    const SalesTotals empty = salesTotals(db(), QDate(2025, 1, 1), QDate(2025, 1, 1));
    EXPECT_EQ(empty.days.size(), 1);
    EXPECT_TRUE(empty.rates.isEmpty());
}

TEST_F(SaleListings, DetailChoosesDocumentsByTheBoxes)
{
    TAVIX_REQUIRE_DB();
    document({.numero = 1, .pagamento = 1, .pago = 1});               // paid
    document({.numero = 2, .pagamento = 1, .pago = 0});               // unpaid, plain
    document({.numero = 3, .pagamento = 5, .pago = 0});               // account
    document({.numero = 4, .pagamento = 6, .pago = 0});               // internal
    document({.numero = 5, .anulado = 1, .pagamento = 5, .pago = 0}); // cancelled account
    document({.doc = QStringLiteral("RC"), .numero = 6});             // receipts never
    const QDate d(2024, 3, 10);
    // Each case gives the cancelled, account and internal boxes and the document numbers expected.
    const struct
    {
        bool anul, cc, ce;
        QList<int> listed;
    } cases[] = {{false, false, false, {1, 2}},
                 {false, true, false, {1, 2, 3}},
                 {false, false, true, {1, 2, 4}},
                 {true, false, false, {1, 2}},
                 {true, true, false, {1, 2, 3, 5}}};
    for (const auto& c : cases) {
        QList<int> got;
        for (const SalesDetailRow& r : salesDetail(db(), d, d, c.anul, c.cc, c.ce))
            got << r.numero;
        EXPECT_EQ(got, c.listed) << c.anul << c.cc << c.ce;
    }
    // With every box set, the rows run 1 to 5: row 0 is the paid one, row 2 the account one and
    // row 4 the cancelled one.
    const auto rows = salesDetail(db(), d, d, true, true, true);
    EXPECT_EQ(rows[2].tipo, QStringLiteral("CC"));
    EXPECT_EQ(rows[4].anul, QStringLiteral("X"));
    EXPECT_EQ(rows[0].pago, QStringLiteral("P"));
}

TEST_F(SaleListings, PaymentTotalsAndVatSummary)
{
    TAVIX_REQUIRE_DB();
    // With three rates defined, the summary lists a row for each, sales or not.
    db().exec(
        QStringLiteral("INSERT INTO iva (codigo, descricao, factor) VALUES (6, 'Reduzida', 6), (13, 'Intermédia', 13), "
                       "(23, 'Normal', 23)"));
    document({.numero = 1, .total = QStringLiteral("10"), .pagamento = 1});
    document({.numero = 2, .total = QStringLiteral("5"), .pagamento = 1});
    document({.numero = 3, .total = QStringLiteral("7"), .pagamento = 2});
    document({.numero = 4, .total = QStringLiteral("9"), .pagamento = 8});
    // Cancelled, so its 100 is in no total.
    document({.numero = 5, .total = QStringLiteral("100"), .anulado = 1, .pagamento = 2});
    line({.numero = 1, .iva = 23, .total = QStringLiteral("12.30")});
    document({.doc = QStringLiteral("NC"), .numero = 1, .total = QStringLiteral("-6.15"), .pagamento = 1});
    line({.doc = QStringLiteral("NC"), .numero = 1, .iva = 23, .total = QStringLiteral("-6.15")});

    const QDate d(2024, 3, 10);
    ReportRows all = paymentTotals(db(), d, d, 1, 999999);
    ASSERT_EQ(all.rowCount(), 3);
    // By name: the unnamed code 8 first, then CHEQUE, DINHEIRO.
    EXPECT_EQ(numbers(all, "codigo"), (QList<int>{8, 2, 1}));
    // DINHEIRO, code 1, comes last: 10 + 5 - 6,15 from the credit note = 8,85.
    EXPECT_EQ(saleMoney(all, 2, "total"), m("8.85"));
    EXPECT_EQ(numbers(paymentTotals(db(), d, d, 2, 2), "codigo"), QList<int>{2});

    ReportRows vat = vatSummary(db(), d, d, SalesDocTypes);
    ASSERT_EQ(vat.rowCount(), 3); // every rate, also without sales
    EXPECT_EQ(saleMoney(vat, 0, "total"), Money());
    // 12,30 - 6,15 = 6,15 at 23 %, of which 5 is net.
    EXPECT_EQ(saleMoney(vat, 2, "total"), m("6.15"));
    EXPECT_EQ(saleMoney(vat, 2, "incidencia"), m("5"));
    // Credit notes alone: -6,15 less its -5 net leaves -1,15 of VAT.
    EXPECT_EQ(saleMoney(vatSummary(db(), d, d, {DocKind::CreditNote}), 2, "iva"), m("-1.15"));
}

// The listings print their VAT summaries in cents that add up: a total of 13,7240 at 23 % lists
// 11,16 + 2,56 = 13,72, not 11,16 + 2,57.
TEST_F(SaleListings, VatSummariesPrintCentsThatAddUp)
{
    TAVIX_REQUIRE_DB();
    db().exec(
        QStringLiteral("INSERT INTO iva (codigo, descricao, factor) VALUES (6, 'Reduzida', 6), (23, 'Normal', 23)"));
    const QDate d(2024, 3, 10);
    document({.numero = 1, .data = d, .total = QStringLiteral("13.7240")});
    line({.numero = 1, .data = d, .iva = 23, .total = QStringLiteral("13.7240")});
    document({.numero = 2, .data = d, .total = QStringLiteral("2.2400")});
    line({.numero = 2, .data = d, .iva = 6, .total = QStringLiteral("2.2400")});

    const ReportRows vat = vatSummary(db(), d, d, SalesDocTypes);
    ASSERT_EQ(vat.rowCount(), 2);
    EXPECT_EQ(saleMoney(vat, 1, "incidencia"), m("11.16"));
    // Rounded on its own, 13,7240 - 11,1577 = 2,5663 would print 2,57. The VAT is 13,72 - 11,16 =
    // 2,56 instead.
    EXPECT_EQ(saleMoney(vat, 1, "iva"), m("2.56"));
    EXPECT_EQ(saleMoney(vat, 1, "total"), m("13.72"));
    // The 6 % row adds up too: 2,24 / 1,06 = 2,1132 gives 2,11 net and 0,13 of VAT.
    EXPECT_EQ(saleMoney(vat, 0, "incidencia") + saleMoney(vat, 0, "iva"), saleMoney(vat, 0, "total"));
    EXPECT_EQ(saleMoney(vat, 0, "total") + saleMoney(vat, 1, "total"), m("15.96")); // the cents of 15,9640

    QTemporaryDir dir;
    // The document text file is read back from the current directory, so the print runs in a
    // temporary one and the previous one is restored after reading.
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    printSalesTotals(salesTotals(db(), d, d), ShortDate(d), ShortDate(d));
    QStringList lines;
    for (const QByteArray& l : ReadDocumentLines(DocumentTextFile))
        lines << QString::fromLatin1(l);
    QDir::setCurrent(previous);
    EXPECT_TRUE(lines.contains(QStringLiteral("TAXA 23%       11,16      2,56     13,72")))
        << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("TAXA 6%         2,11      0,13      2,24")));
    // The total row sums the printed cents: 11,16 + 2,11 = 13,27 and 2,56 + 0,13 = 2,69.
    EXPECT_TRUE(lines.contains(QStringLiteral("TOTAL:         13,27      2,69     15,96")));
    EXPECT_TRUE(lines.contains(QStringLiteral("     TOTAIS ACUMULADOS:           15,96")));
}

TEST_F(SaleListings, ConsumptionAccountsAndDocuments)
{
    TAVIX_REQUIRE_DB();
    db().exec(QStringLiteral("INSERT INTO empregados (codigo, nome) VALUES (1, 'Rui'), (2, 'Ana')"));
    document({.numero = 1, .total = QStringLiteral("3"), .pagamento = 6, .emp = 1, .pago = 0});
    document({.numero = 2, .total = QStringLiteral("4"), .pagamento = 6, .emp = 2, .pago = 1});
    document({.numero = 3, .total = QStringLiteral("5"), .pagamento = 6, .emp = 1, .pago = 1});
    document({.numero = 4, .total = QStringLiteral("6"), .anulado = 1, .pagamento = 6, .emp = 1});
    const QDate d(2024, 3, 10);
    // Ana's document 2 is listed before Rui's 1 and 3. The cancelled 4 is left out.
    EXPECT_EQ(numbers(internalConsumption(db(), d, d, 1, 2, ConsumptionOrder::Number)), (QList<int>{2, 1, 3}));
    // Only document 1 is unpaid.
    EXPECT_EQ(numbers(internalConsumption(db(), d, d, 1, 2, ConsumptionOrder::Unpaid)), QList<int>{1});
    // Employee 1 alone, by total: 5 comes before 3.
    EXPECT_EQ(numbers(internalConsumption(db(), d, d, 1, 1, ConsumptionOrder::Total)), (QList<int>{3, 1}));

    // Account sales (payment 5); customer 40 stands outside the codes asked.
    const QDate mar15(2024, 3, 15), apr2(2024, 4, 2);
    for (const Doc& sale : {Doc{.doc = "FA", .numero = 1, .data = mar15, .cliente = 20, .pago = 0, .nome = "Zé"},
                            Doc{.doc = "TK", .numero = 9, .data = apr2, .cliente = 21, .pago = 1, .nome = "Bia"},
                            Doc{.doc = "TK", .numero = 10, .data = apr2, .cliente = 40, .pago = 0, .nome = "Fora"}}) {
        Doc onAccount = sale;
        onAccount.pagamento = 5;
        document(onAccount);
    }
    // 15 March to 2 April: the earlier date although its text sorts later.
    EXPECT_EQ(numbers(customerAccounts(db(), mar15, apr2, 20, 30, ConsumptionOrder::Name)), (QList<int>{9, 1}));
    EXPECT_EQ(numbers(customerAccounts(db(), mar15, apr2, 20, 30, ConsumptionOrder::Unpaid)), QList<int>{1});

    document({.doc = QStringLiteral("RC"), .numero = 1});
    // From 10 to 31 March this covers tickets 1, 2 and 3 and the invoice of 15 March; tickets 9
    // and 10 fall on 2 April.
    ReportRows issued = documentsIssued(db(), d, QDate(2024, 3, 31), SalesDocTypes);
    EXPECT_EQ(issued.rowCount(), 4); // cancelled and receipts left out
    // Invoices only: the FA of 15 March.
    EXPECT_EQ(documentsIssued(db(), d, QDate(2024, 3, 31), {DocKind::Invoice}).rowCount(), 1);
}

TEST_F(SaleListings, DetailedSalesKeepLinesWithoutUnits)
{
    TAVIX_REQUIRE_DB();
    db().exec(QStringLiteral("INSERT INTO unidades (codigo, descricao) VALUES (1, 'UN')"));
    document({.numero = 1, .total = QStringLiteral("30"), .cliente = 5, .pago = 0});
    line({.numero = 1, .total = QStringLiteral("10"), .unidade = 1});
    // Unit 77 has no row in unidades, yet its line must still be listed, with an empty unit
    // description.
    line({.numero = 1, .total = QStringLiteral("20"), .unidade = 77});
    document({.numero = 2, .total = QStringLiteral("8"), .cliente = 6, .pago = 1});
    line({.numero = 2, .total = QStringLiteral("8")});
    const QDate d(2024, 3, 10);
    ReportRows rows = detailedSales(db(), DocKind::Ticket, d, d, 0, 999999999, -1);
    ASSERT_EQ(rows.rowCount(), 3);
    EXPECT_EQ(rows.value(0, QStringLiteral("descricao_1")).toString(), QStringLiteral("UN"));
    EXPECT_EQ(rows.value(1, QStringLiteral("descricao_2")).toString(), QString());
    // On row 1, total_1 is 30, document 1's total, though that line holds 20.
    EXPECT_EQ(saleMoney(rows, 1, "total_1"), m("30"));
    // A last argument of 0 leaves two rows; customer 6 alone leaves one.
    EXPECT_EQ(detailedSales(db(), DocKind::Ticket, d, d, 0, 999999999, 0).rowCount(), 2);
    EXPECT_EQ(detailedSales(db(), DocKind::Ticket, d, d, 6, 6, -1).rowCount(), 1);
}

TEST_F(SaleListings, EmployeesProductsAndTime)
{
    TAVIX_REQUIRE_DB();
    db().exec(QStringLiteral("INSERT INTO empregados (codigo, nome) VALUES (3, 'Carla'), (5, 'Bruno')"));
    document({.numero = 1, .total = QStringLiteral("30"), .emp = 3});
    // These lines are sold by employee 5 on a document of employee 3.
    line({.numero = 1, .codigo = 7, .qtd = QStringLiteral("1"), .total = QStringLiteral("10"), .empid = 5});
    line({.numero = 1, .codigo = 7, .qtd = QStringLiteral("2"), .total = QStringLiteral("20"), .empid = 5});
    document({.doc = QStringLiteral("RC"), .numero = 1, .total = QStringLiteral("50"), .emp = 3});
    document({.doc = QStringLiteral("NC"), .numero = 1, .total = QStringLiteral("-5"), .emp = 3});
    const QDate d(2024, 3, 10);
    ReportRows pro = employeeProducts(db(), d, d, 3, 3);
    ASSERT_EQ(pro.rowCount(), 1); // the line's own employee, one row per product
    EXPECT_EQ(pro.value(0, QStringLiteral("nome")).toString(), QStringLiteral("Bruno"));
    // 1 + 2 = 3 units of product 7 in one row.
    EXPECT_EQ(saleMoney(pro, 0, "qtd"), m("3"));
    // Selection goes by the document's employee, so 5 alone finds nothing.
    EXPECT_EQ(employeeProducts(db(), d, d, 5, 5).rowCount(), 0);
    // These are employee 3's ticket and credit note; the receipt is not counted.
    EXPECT_EQ(employeeDocuments(db(), d, d, 0, 9).rowCount(), 2);
    // The general totals leave receipts out, as the filtered ones do.
    EXPECT_EQ(saleMoney(employeeTotals(db()), 0, "total"), m("25"));
    EXPECT_EQ(saleMoney(employeeTotals(db(), std::pair{d, d}, std::pair{3, 3}), 0, "total"), m("25"));

    // Bruno's exit at 01:00 on the 11th carries dataval 10 March, so it counts for the 10th.
    db().exec(QStringLiteral("INSERT INTO marcacoes (dataval, datahora, empid, empname, sentidochar) VALUES "
                             "('2024-03-10', '2024-03-11 01:00', 5, 'Bruno', 'SAIDA'), "
                             "('2024-03-10', '2024-03-10 09:00', 3, 'Carla', 'ENTRADA'), "
                             "('2024-03-11', '2024-03-11 08:00', 5, 'Bruno', 'ENTRADA')"));
    ReportRows byName = timeClock(db(), d, d, 0, 999999999, false);
    EXPECT_EQ(byName.rowCount(), 2); // by the day of the record, not its moment
    // Bruno is listed before Carla by name.
    EXPECT_EQ(byName.value(0, QStringLiteral("empname")).toString(), QStringLiteral("Bruno"));
    // Both of Bruno's records over the two days.
    EXPECT_EQ(timeClock(db(), d, d.addDays(1), 5, 5, true).rowCount(), 2);
}

TEST_F(SaleListings, ColourSizeSignsIncludeFractions)
{
    TAVIX_REQUIRE_DB();
    product(1, QStringLiteral("Camisa"), 1);
    db().exec(QStringLiteral("INSERT INTO existencias (codigo) VALUES (1)"));
    db().exec(QStringLiteral("INSERT INTO cores (codigo, descricao) VALUES (1, 'Azul'), (2, 'Verde'), (3, 'Rosa'), "
                             "(4, 'Preto')"));
    db().exec(QStringLiteral("INSERT INTO tamanhos (codigo, descricao) VALUES (1, 'M')"));
    // -0,5, 0,5, 0 and 3: fractions must count as negative or positive, not as zero.
    db().exec(QStringLiteral("INSERT INTO ExistenciasCT (codigo, cor, tamanho, existencia) VALUES "
                             "(1, 1, 1, -0.5), (1, 2, 1, 0.5), (1, 3, 1, 0), (1, 4, 1, 3)"));
    const struct
    {
        StockSign sign;
        int rows;
    } cases[] = {{StockSign::Any, 4}, {StockSign::Negative, 1}, {StockSign::Positive, 2}, {StockSign::Zero, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(colourSizeStock(db(), 0, 999999999, c.sign).rowCount(), c.rows) << int(c.sign);
    // Only product 1 exists, so the range 2..2 lists nothing.
    EXPECT_EQ(colourSizeStock(db(), 2, 2, StockSign::Any).rowCount(), 0);
}

TEST_F(SaleListings, ProductQuantitiesAndLines)
{
    TAVIX_REQUIRE_DB();
    document({.doc = QStringLiteral("VD"), .numero = 1});
    line({.doc = QStringLiteral("VD"),
          .numero = 1,
          .codigo = 7,
          .qtd = QStringLiteral("4"),
          .total = QStringLiteral("4"),
          .descricao = QStringLiteral("Novo nome")});
    document({.numero = 1});
    for (int twice = 0; twice < 2; ++twice) // the same line twice on one document
        line({.numero = 1,
              .codigo = 7,
              .qtd = QStringLiteral("2"),
              .total = QStringLiteral("2"),
              .punit = QStringLiteral("1"),
              .descricao = QStringLiteral("Nome antigo")});
    line({.numero = 1, .codigo = 8, .qtd = QStringLiteral("1"), .total = QStringLiteral("50")});
    document({.doc = QStringLiteral("NC"), .numero = 1});
    line({.doc = QStringLiteral("NC"),
          .numero = 1,
          .codigo = 7,
          .qtd = QStringLiteral("-1"),
          .total = QStringLiteral("-1")});
    const QDate d(2024, 3, 10);
    // Product 7 sums to 4 on the VD + 2 + 2 on the ticket - 1 on the credit note = 7. Product 8
    // sold 1.
    QList<ProductSales> p = productQuantities(db(), d, d);
    ASSERT_EQ(p.size(), 2);
    EXPECT_EQ(p[0].codigo, 7);
    EXPECT_EQ(p[0].qtd, m("7"));
    EXPECT_EQ(p[0].descricao, QStringLiteral("Nome antigo")); // tickets first
    // After sortProductSales with true, product 8 comes first.
    sortProductSales(p, true);
    EXPECT_EQ(p[0].codigo, 8);
    // Two equal lines of one document both print.
    EXPECT_EQ(productLines(db(), 7, d, d, ProductLineOrder::Date).rowCount(), 4);
    // By quantity, the credit note's -1 line is first, named "(NC) 1".
    EXPECT_EQ(productLines(db(), 7, d, d, ProductLineOrder::Quantity).value(0, QStringLiteral("documento")).toString(),
              QStringLiteral("(NC) 1"));
}

} // namespace

namespace {

// Builds SalesTotals by hand and prints them with the shop settings and a work date of 12 March
// 2024 set.
TEST(SaleTickets, TotalsAndDetailInFortyColumns)
{
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    settings().DocHeader = QStringLiteral("LOJA");
    settings().CompanyName = QStringLiteral("Loja da Praça");
    settings().CompanyTaxNo = QStringLiteral("501234567");
    run().WorkDate = QDate(2024, 3, 12);
    auto m = [](const char* t) { return *Money::parse(QString::fromLatin1(t)); };
    SalesTotals t;
    t.days << DayTotals{QDate(2024, 3, 10), m("133.6"), Money(), Money(), m("-24.6"), m("109")};
    t.rates << RateTotals{23, QStringLiteral("TAXA 23%"), m("98.4"), m("80"), m("18.4")};
    printSalesTotals(t, QStringLiteral("10/03/2024"), QStringLiteral("10/03/2024"));
    QStringList lines;
    for (const QByteArray& l : ReadDocumentLines(DocumentTextFile))
        lines << QString::fromLatin1(l);
    // The header is DocHeader, a rule of 40 dashes, then the work date and the listing title.
    EXPECT_EQ(lines.mid(0, 3), (QStringList{QStringLiteral("LOJA"), QString(40, u'-'),
                                            QStringLiteral("12/03/2024 LISTAGEM DE TOTAL DE VENDAS")}));
    EXPECT_TRUE(lines.contains(QStringLiteral("           Tickets               133,60")));
    EXPECT_TRUE(lines.contains(QStringLiteral("          TOTAL DO DIA:          109,00")));
    EXPECT_TRUE(lines.contains(QStringLiteral("     TOTAIS ACUMULADOS:          109,00")));
    EXPECT_TRUE(lines.contains(QStringLiteral("TAXA 23%       80,00     18,40     98,40")));
    EXPECT_TRUE(lines.contains(QStringLiteral("TOTAL:         80,00     18,40     98,40")));
    // The company name prints without its cedilla: Praça comes out as Praca.
    EXPECT_TRUE(lines.contains(QStringLiteral("Loja da Praca")));
    // No printed line may pass 40 columns.
    for (const QString& l : lines)
        EXPECT_LE(l.size(), 40) << l.toStdString();

    // An amount wider than its column is never cut: the rate's amounts go on a line of their own.
    t.days = {DayTotals{QDate(2024, 3, 10), m("1234567.91"), Money(), Money(), Money(), m("1234567.91")}};
    // 1003713,748 prints as 1003713,75 and 230854,162 as 230854,16. With the total, these are too
    // wide to share the label's line.
    t.rates = {RateTotals{23, QStringLiteral("TAXA 23%"), m("1234567.91"), m("1003713.748"), m("230854.162")}};
    printSalesTotals(t, QStringLiteral("10/03/2024"), QStringLiteral("10/03/2024"));
    lines.clear();
    for (const QByteArray& l : ReadDocumentLines(DocumentTextFile))
        lines << QString::fromLatin1(l);
    // The rate's label stands alone, and its amounts follow on the next line.
    const qsizetype rate = lines.indexOf(QStringLiteral("TAXA 23%"));
    ASSERT_GE(rate, 0) << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines.value(rate + 1), QStringLiteral("        1003713,75  230854,16 1234567,91"));
    EXPECT_TRUE(lines.contains(QStringLiteral("          TOTAL DO DIA:      1234567,91")));
    for (const QString& l : lines)
        EXPECT_LE(l.size(), 40) << l.toStdString();

    // A single detail row (number 15, TK, the date, 5,50, CC, a blank and X) must print on one
    // line.
    printSalesDetail({SalesDetailRow{15, QStringLiteral("TK"), QDate(2024, 3, 10), m("5.5"), QStringLiteral("CC"),
                                     QStringLiteral(" "), QStringLiteral("X")}});
    lines.clear();
    for (const QByteArray& l : ReadDocumentLines(DocumentTextFile))
        lines << QString::fromLatin1(l);
    EXPECT_TRUE(lines.contains(QStringLiteral("      15 TK 10/03/2024       5,50 CC   X")));
    QDir::setCurrent(previous);
}

} // namespace
