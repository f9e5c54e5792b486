/*
 * Tests the back-office listing queries on the rows they return rather than on printed reports.
 * Covered are stock on a date rebuilt from later movements, VAT-by-family sums and their range
 * bounds, CSV sales export formatting and file handling, employee commission, and month ranges
 * with monthly sales. Most tests use the Listings fixture, whose ListingData helpers product,
 * document and line insert rows with defaults for any field left out. listingMoney reads cells
 * back as Money so amounts compare exactly.
 */
#include "backoffice/employeelistings.h"
#include "backoffice/productlistings.h"
#include "backoffice/salelistings.h"
#include "tests/backoffice/listingfixture.h"

#include "app/notice.h"
#include "app/report/reportformat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

Money listingMoney(const ReportRows& rows, int row, const char* column)
{
    // A cell that does not convert becomes a raw -1, which no expected amount equals, so the check
    // fails instead of throwing on an empty optional.
    return ReportFormat::toMoney(rows.value(row, QLatin1String(column))).value_or(Money::fromRaw(-1));
}

// Empty subclass that gives these tests ListingData's setup under their own suite name.
class Listings : public ListingData
{
};

TEST_F(Listings, StockOnDateUndoesMovementsSinceTheDay)
{
    TAVIX_REQUIRE_DB();
    // The fourth argument is the purchase price used for valorizacao: 8 units of product 1 at 2
    // make 16. Product 2 has price 0, and product 4 gets no existencias row.
    product(1, QStringLiteral("Caneta"), 1, QStringLiteral("2"));
    product(2, QStringLiteral("Sem preço"), 1, QStringLiteral("0"));
    product(3, QStringLiteral("Parada"), 1, QStringLiteral("1.5"));
    product(4, QStringLiteral("Sem stock gerido"), 1, QStringLiteral("1"));
    db().exec(QStringLiteral("INSERT INTO existencias (codigo, existencia) VALUES (1, 10), (2, 50), (3, 4)"));
    const QDate day(2024, 12, 31);
    // Since the day: 3 sold and 5 bought; two lines of 1 each count twice; movements before it stay.
    line({.numero = 1, .data = day, .codigo = 1, .qtd = QStringLiteral("2")});
    line({.numero = 2, .data = day.addDays(3), .codigo = 1, .qtd = QStringLiteral("1")});
    line({.numero = 3, .data = day.addDays(-1), .codigo = 1, .qtd = QStringLiteral("7")});
    line({.numero = 4, .data = day.addDays(1), .codigo = 3, .qtd = QStringLiteral("1")});
    line({.numero = 5, .data = day.addDays(2), .codigo = 3, .qtd = QStringLiteral("1")});
    line({.numero = 6, .data = day, .codigo = 4, .qtd = QStringLiteral("1")});
    db().exec(QStringLiteral("INSERT INTO CF (numero, data) VALUES (1, ?), (2, ?)"), {day.addDays(5), day.addDays(-2)});
    db().exec(QStringLiteral("INSERT INTO CFExt (numero, codigo, qtd, preco) VALUES (1, 1, 5, 2), (2, 1, 9, 2)"));

    // Product 1 has 10 now. Adding back the 2 + 1 sold on or after the day and taking away the 5
    // bought after it gives 8, worth 16. The 7 sold and 9 bought earlier do not count. Product 3
    // gives 4 + 1 + 1 = 6 at 1,5 = 9.
    ReportRows rows = stockOnDate(db(), day, false, false);
    ASSERT_EQ(rows.rowCount(), 2); // no price, no balance row: left out
    EXPECT_EQ(rows.value(0, QStringLiteral("codigo")).toInt(), 1);
    EXPECT_EQ(listingMoney(rows, 0, "qty"), Money::fromUnits(8));
    EXPECT_EQ(listingMoney(rows, 0, "valorizacao"), Money::fromUnits(16));
    EXPECT_EQ(rows.value(1, QStringLiteral("codigo")).toInt(), 3);
    EXPECT_EQ(listingMoney(rows, 1, "qty"), Money::fromUnits(6));
    EXPECT_EQ(listingMoney(rows, 1, "valorizacao"), Money::fromUnits(9));

    // A stock that comes to zero or below on the day is not listed.
    db().exec(QStringLiteral("UPDATE existencias SET existencia = -3 WHERE codigo = 1"));
    // Product 1 now comes to -3 + 3 - 5 = -5 and drops out, leaving only product 3.
    EXPECT_EQ(stockOnDate(db(), day, true, true).rowCount(), 1);
}

TEST_F(Listings, VatAndFamilySplitOnEachSum)
{
    TAVIX_REQUIRE_DB();
    // Family 0 is the one that lines without a known family fall into.
    db().exec(QStringLiteral("INSERT INTO familias (codigo, descricao) VALUES (0, '# NAO DEFINIDO #'), (1, 'Bebidas'), "
                             "(2, 'Papel')"));
    product(1, QStringLiteral("Água"), 1);
    product(2, QStringLiteral("Folha"), 2);
    document({.doc = QStringLiteral("TK"), .numero = 1});
    line({.numero = 1, .codigo = 1, .iva = 23, .total = QStringLiteral("100")});
    line({.numero = 1, .codigo = 1, .iva = 23, .total = QStringLiteral("146")});
    line({.numero = 1, .codigo = 2, .iva = 23, .total = QStringLiteral("10")});
    line({.numero = 1, .codigo = 99, .iva = 6, .total = QStringLiteral("5.30")}); // unknown product
    document({.doc = QStringLiteral("NC"), .numero = 1});
    line({.doc = QStringLiteral("NC"), .numero = 1, .codigo = 2, .iva = 23, .total = QStringLiteral("-2.30")});
    document({.doc = QStringLiteral("VD"), .numero = 7, .anulado = 1});
    line({.doc = QStringLiteral("VD"), .numero = 7, .codigo = 1, .iva = 23, .total = QStringLiteral("999")});
    document({.doc = QStringLiteral("VD"), .numero = 8, .data = QDate(2024, 4, 1)});
    line({.doc = QStringLiteral("VD"), .numero = 8, .codigo = 1, .iva = 23, .total = QStringLiteral("50")});

    const QDate from(2024, 3, 1), to(2024, 3, 31);
    // Over March, Bebidas at 23 % is 100 + 146 = 246, with base 200 and VAT 46. Papel is 10 - 2,30
    // from the credit note = 7,70. The cancelled VD 7 and the April VD 8 are left out. The 6 % row
    // is the unknown product's 5,30, with base 5.
    ReportRows all = vatFamilySales(db(), from, to, 0, 999999999, 0, 100);
    ASSERT_EQ(all.rowCount(), 3);
    // By rate, then family: 6 % (the unknown product, family 0), 23 % Bebidas, 23 % Papel.
    EXPECT_EQ(all.value(0, QStringLiteral("iva")).toInt(), 6);
    EXPECT_EQ(all.value(0, QStringLiteral("familia")).toInt(), 0);
    EXPECT_EQ(listingMoney(all, 0, "incidencia"), m("5"));
    EXPECT_EQ(all.value(1, QStringLiteral("descfamilia")).toString(), QStringLiteral("Bebidas"));
    EXPECT_EQ(listingMoney(all, 1, "total"), m("246"));
    EXPECT_EQ(listingMoney(all, 1, "incidencia"), m("200"));
    EXPECT_EQ(listingMoney(all, 1, "valiva"), m("46"));
    EXPECT_EQ(listingMoney(all, 2, "total"), m("7.70")); // the credit note lowers it
    // Printed in cents that add up to the row's total (7,7000 = 6,2602 + 1,4398).
    EXPECT_EQ(listingMoney(all, 2, "incidencia"), m("6.26"));
    EXPECT_EQ(listingMoney(all, 2, "valiva"), m("1.44"));

    // Family 2 alone at rate 23 leaves only the Papel row.
    ReportRows papel = vatFamilySales(db(), from, to, 2, 2, 23, 23);
    ASSERT_EQ(papel.rowCount(), 1);
    // vatBase strips the rate from a VAT-inclusive amount: 10 / 1,23 = 8,1301 to four places, and
    // the VAT is the remainder 1,8699.
    EXPECT_EQ(vatBase(m("10"), 23), m("8.1301"));
    EXPECT_EQ(m("10") - vatBase(m("10"), 23), m("1.8699"));
    // No line carries 13 % here, so that rate range lists nothing.
    EXPECT_EQ(vatFamilySales(db(), from, to, 0, 999999999, 13, 13).rowCount(), 0);
}

TEST_F(Listings, VatAndFamilyRangesAtTheirBounds)
{
    TAVIX_REQUIRE_DB();
    db().exec(QStringLiteral("INSERT INTO familias (codigo, descricao) VALUES (1, 'Bebidas'), (2, 'Papel'), "
                             "(3, 'Limpeza')"));
    product(1, QStringLiteral("Água"), 1);
    product(2, QStringLiteral("Folha"), 2);
    product(3, QStringLiteral("Sabão"), 3);
    // Inserted directly with no family column, unlike the product helper.
    db().exec(QStringLiteral("INSERT INTO produtos (codigo, descricao, iva) VALUES (4, 'Sem família', 6)"));
    document({.numero = 1});
    line({.codigo = 1, .iva = 23, .total = QStringLiteral("10")});
    line({.codigo = 2, .iva = 13, .total = QStringLiteral("20")});
    line({.codigo = 3, .iva = 23, .total = QStringLiteral("30")});
    line({.codigo = 4, .iva = 6, .total = QStringLiteral("40")});  // a product without family
    line({.codigo = 99, .iva = 6, .total = QStringLiteral("50")}); // an unknown product
    // Each listed row as (rate, family); family 0 holds both lines without a family.
    using Rows = QList<std::pair<int, int>>;
    // Family and rate bounds are inclusive, and the expected rows come in rate order, then family
    // order. A lower bound of -1 still takes family 0. A range from 4 up lists nothing, because
    // both lines without a family go under 0.
    const struct
    {
        int famFrom, famTo, vatFrom, vatTo;
        Rows listed;
    } cases[] = {{0, 999999999, 0, 100, {{6, 0}, {13, 2}, {23, 1}, {23, 3}}},
                 {0, 0, 0, 100, {{6, 0}}},
                 {-1, 1, 0, 100, {{6, 0}, {23, 1}}},
                 {1, 1, 0, 100, {{23, 1}}},
                 {1, 2, 0, 100, {{13, 2}, {23, 1}}},
                 {2, 3, 0, 100, {{13, 2}, {23, 3}}},
                 {4, 999999999, 0, 100, {}},
                 {0, 999999999, 6, 13, {{6, 0}, {13, 2}}},
                 {0, 999999999, 13, 23, {{13, 2}, {23, 1}, {23, 3}}},
                 {1, 3, 23, 23, {{23, 1}, {23, 3}}}};
    const QDate day(2024, 3, 10);
    for (const auto& c : cases) {
        const ReportRows rows = vatFamilySales(db(), day, day, c.famFrom, c.famTo, c.vatFrom, c.vatTo);
        Rows got;
        for (int i = 0; i < rows.rowCount(); ++i) {
            got.append(
                {rows.value(i, QStringLiteral("iva")).toInt(), rows.value(i, QStringLiteral("familia")).toInt()});
            if (got.last().second == 0) {
                // Family 0 always holds product 4's 40 and the unknown product's 50, both at 6 %,
                // so 90.
                EXPECT_EQ(listingMoney(rows, i, "total"), m("90"));
            }
        }
        EXPECT_EQ(got, c.listed) << c.famFrom << ".." << c.famTo << " " << c.vatFrom << ".." << c.vatTo;
        // familyProductSales takes no rate bounds, so only full-rate-range cases are compared with
        // it.
        if (c.vatFrom != 0 || c.vatTo != 100)
            continue;
        // The family sales by product take the same family range.
        const ReportRows byProduct = familyProductSales(db(), day, day, c.famFrom, c.famTo, FamilySalesOrder::Code);
        // Compared as sets of family codes, since the by-product listing may hold several rows for
        // one family.
        QSet<int> families, expected;
        for (int i = 0; i < byProduct.rowCount(); ++i)
            families << byProduct.value(i, QStringLiteral("codfamilia")).toInt();
        for (const auto& [rate, family] : c.listed)
            expected << family;
        EXPECT_EQ(families, expected) << c.famFrom << ".." << c.famTo;
    }
}

TEST_F(Listings, SalesExportFormatsAndQuotes)
{
    const struct
    {
        const char* value;
        const char* price;
        const char* qty;
    } cases[] = {{"12.5", "12.5", "12.5"}, {"3", "3.0", "3"},     {"1.256", "1.26", "1.256"},  {"2.5", "2.5", "2.5"},
                 {"-2", "-2.0", "-2"},     {"0.1", "0.1", "0.1"}, {"1.2345", "1.23", "1.2345"}};
    for (const auto& c : cases) {
        EXPECT_EQ(csvPrice(m(c.value)), QLatin1String(c.price)) << c.value;
        EXPECT_EQ(csvQuantity(m(c.value)), QLatin1String(c.qty)) << c.value;
    }
    // Fields are year, month, reference, quantity and price.
    EXPECT_EQ(salesExportLine({2024, 3, QStringLiteral("REF-1"), m("2"), m("12.5")}),
              QStringLiteral("2024,3,REF-1,2,12.5"));
    // A reference holding a comma or quote is wrapped in quotes, with its own quotes doubled.
    EXPECT_EQ(salesExportLine({2024, 11, QStringLiteral("A,B \"x\""), m("1"), m("3")}),
              QStringLiteral("2024,11,\"A,B \"\"x\"\"\",1,3.0"));
}

TEST_F(Listings, SalesExportOneLinePerReferenceMonthAndPrice)
{
    TAVIX_REQUIRE_DB();
    // The fifth argument is the reference written to the export, here one holding a comma.
    product(1, QStringLiteral("Caneta"), 1, QStringLiteral("1"), QStringLiteral("CAN,01"));
    product(2, QStringLiteral("Lápis"), 2, QStringLiteral("1"), QStringLiteral("LAP"));
    auto sale = [](int n, QDate d, int code, const char* qty, const char* price, int anulado = 0) {
        document({.numero = n, .data = d, .anulado = anulado});
        line({.numero = n, .data = d, .codigo = code, .qtd = QLatin1String(qty), .punit = QLatin1String(price)});
    };
    // The March sales of product 1 at 12,5 merge into one line of 2 + 0,5 = 2,5. April gives one
    // line per price, 3 before 12,5. Product 2 falls outside the range 1 to 1, and sale 6 is
    // cancelled.
    sale(1, QDate(2024, 3, 5), 1, "2", "12.5");
    sale(2, QDate(2024, 3, 9), 1, "0.5", "12.5");
    sale(3, QDate(2024, 4, 2), 1, "1", "12.5");
    sale(4, QDate(2024, 4, 3), 1, "1", "3");
    sale(5, QDate(2024, 4, 4), 2, "4", "1.256");
    sale(6, QDate(2024, 4, 5), 2, "4", "1.256", 1); // cancelled

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vendas.csv"));
    // Lines end in CRLF, and the quoted reference keeps its comma inside one field.
    writeSalesExport(path, salesExportRows(db(), QDate(2024, 1, 1), QDate(2024, 12, 31), 1, 1));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(),
              QByteArray("2024,3,\"CAN,01\",2.5,12.5\r\n2024,4,\"CAN,01\",1,3.0\r\n2024,4,\"CAN,01\",1,12.5\r\n"));
    // Over all codes, product 1's three lines and product 2's one uncancelled sale make 4 rows.
    EXPECT_EQ(salesExportRows(db(), QDate(2024, 1, 1), QDate(2024, 12, 31), 0, 999999999).size(), 4);
}

// The sales export over a file its user made read-only (the test may run as root, whom the system lets write
// anything) is refused, saying so, and the file stays as it was; over a name that leads through a link to a link, it
// writes the file at the end, which keeps its mode (one its group may write), and the links stay.
TEST(SalesExportFile, IsRefusedOverAReadOnlyFileAndKeepsALinkedFilesMode)
{
    const QList<SalesExportRow> rows{{2024, 3, QStringLiteral("REF-1"), *Money::parse(u"2"), *Money::parse(u"12.5")}};
    const QByteArray written("2024,3,REF-1,2,12.5\r\n"), old("a exportação da semana passada");
    const auto put = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    };
    const auto contents = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(nenhum)");
    };
    const auto mode = [](const QString& path) {
        struct stat st;
        // Yields only the permission and special bits, or 0 when stat fails.
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vendas.csv"));
    ASSERT_TRUE(put(path, old));
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
    // Told by the window's guard as the reason alone.
    const std::optional<Notice> told = failureOf([&] { writeSalesExport(path, rows); });
    ASSERT_TRUE(told.has_value()) << "written over a read-only file";
    EXPECT_EQ(told->text.toStdString(),
              QStringLiteral("O ficheiro \"%1\" está protegido contra escrita: não foi substituído.")
                  .arg(path)
                  .toStdString());
    // The refused write leaves the old bytes and the 0444 mode untouched.
    EXPECT_EQ(contents(path), old);
    EXPECT_EQ(mode(path), 0444u);

    // Under umask 022 a newly created file could not get group write, so 0664 afterwards shows the
    // end file's own mode was kept.
    const mode_t mask = ::umask(022);
    const QString link = dir.filePath(QStringLiteral("exportacao.csv")), middle = dir.filePath(QStringLiteral("meio"));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("partilha")));
    const QString end = dir.filePath(QStringLiteral("partilha/vendas.csv"));
    ASSERT_TRUE(put(end, old));
    ASSERT_EQ(::chmod(QFile::encodeName(end).constData(), 0664), 0);
    // Both link targets are relative and resolve inside the temporary directory: exportacao.csv
    // leads to meio, which leads to partilha/vendas.csv.
    ASSERT_EQ(::symlink("meio", QFile::encodeName(link).constData()), 0);
    ASSERT_EQ(::symlink("partilha/vendas.csv", QFile::encodeName(middle).constData()), 0);
    EXPECT_NO_THROW(writeSalesExport(link, rows));
    ::umask(mask);
    EXPECT_EQ(contents(end), written);
    EXPECT_EQ(mode(end), 0664u);
    // Both names must still be links, not regular files written in their place.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(QFileInfo(middle).isSymLink());
}

TEST_F(Listings, CommissionOfTheEmployeeByCode)
{
    TAVIX_REQUIRE_DB();
    // Two employees share a name, so only the code tells them apart.
    db().exec(QStringLiteral("INSERT INTO empregados (codigo, nome) VALUES (1, 'Ana'), (2, 'Ana')"));
    document({.numero = 1, .emp = 2});
    // Employee 2 has 600 + 400 = 1000 in range, and the cancelled document's 500 never counts. The
    // credit note of the 11th counts only once the range reaches it: 1000 - 100 = 900. 5 % of 1000
    // is 50, and employee 1's 70 at 10 % is 7. A rate of 0, or employee 3 with no lines, gives an
    // empty Money.
    line({.numero = 1, .valor = QStringLiteral("600"), .empid = 2});
    line({.numero = 1, .valor = QStringLiteral("400"), .empid = 2});
    line({.numero = 1, .valor = QStringLiteral("70"), .empid = 1});
    document({.numero = 2, .anulado = 1});
    line({.numero = 2, .valor = QStringLiteral("500"), .empid = 2});
    document({.doc = QStringLiteral("NC"), .numero = 1, .data = QDate(2024, 3, 11)});
    line({.doc = QStringLiteral("NC"), .numero = 1, .valor = QStringLiteral("-100"), .empid = 2});

    const QDate from(2024, 3, 1), to(2024, 3, 10);
    Commission c = employeeCommission(db(), 2, from, to, 5);
    EXPECT_EQ(c.sales, m("1000"));
    EXPECT_EQ(c.commission, m("50"));
    EXPECT_EQ(employeeCommission(db(), 2, from, to, 0).commission, Money());
    EXPECT_EQ(employeeCommission(db(), 2, from, to.addDays(1), 5).sales, m("900"));
    EXPECT_EQ(employeeCommission(db(), 1, from, to, 10).commission, m("7"));
    EXPECT_EQ(employeeCommission(db(), 3, from, to, 10).sales, Money());
}

TEST_F(Listings, MonthsOfAYear)
{
    const struct
    {
        int year, month;
        QDate last;
    } months[] = {{2024, 2, {2024, 2, 29}}, {2023, 2, {2023, 2, 28}}, {2000, 2, {2000, 2, 29}},
                  {1900, 2, {1900, 2, 28}}, {2024, 4, {2024, 4, 30}}, {2024, 12, {2024, 12, 31}}};
    for (const auto& c : months) {
        const auto [first, last] = monthRange(c.year, c.month);
        EXPECT_EQ(first, QDate(c.year, c.month, 1));
        EXPECT_EQ(last, c.last);
    }
    TAVIX_REQUIRE_DB();
    // Asking for months 2 to 5 gives four entries. February holds 10. March holds 20 - 5 = 15,
    // since the credit note subtracts and the RC is not counted. May's only document is cancelled,
    // so that month's total is an empty Money.
    document({.numero = 1, .data = QDate(2024, 2, 29), .total = QStringLiteral("10")});
    document({.numero = 2, .data = QDate(2024, 3, 1), .total = QStringLiteral("20")});
    document({.doc = QStringLiteral("NC"), .numero = 1, .data = QDate(2024, 3, 31), .total = QStringLiteral("-5")});
    document({.doc = QStringLiteral("RC"), .numero = 1, .data = QDate(2024, 3, 2), .total = QStringLiteral("100")});
    document({.numero = 3, .data = QDate(2024, 5, 2), .total = QStringLiteral("100"), .anulado = 1});
    const QList<MonthTotal> t = monthlySales(db(), 2024, 2, 5);
    ASSERT_EQ(t.size(), 4);
    EXPECT_EQ(t[0].mes, QStringLiteral("Fevereiro"));
    EXPECT_EQ(t[0].total, m("10"));
    EXPECT_EQ(t[1].codmes, 3);
    EXPECT_EQ(t[1].mes, QStringLiteral("Março"));
    EXPECT_EQ(t[1].total, m("15"));
    EXPECT_EQ(t[3].total, Money());
}

} // namespace
