/*
 * Tests the printed service sheet. The fixture pins the clock and fills the product table with
 * three priced products. The tests then insert rows into folhaservicos and check three things:
 * whether HasServiceSheet offers the sheet, which rows the prepared report shows in what order
 * with which prices and barcodes, and that PrintServiceSheetChoice sends one job to the print
 * handler when FormatFS is 1. Both tests need the database and are skipped without it.
 */
#include "app/clock.h"
#include "app/report/reportoutput.h"
#include "app/settings.h"
#include "tests/app/report/reporttest.h"
#include "tests/support/testdb.h"
#include "till/rptticketfolhaservico.h"

#include <QImage>

namespace {

// Each SetUp empties folhaservicos and produtos, so a test sees only the rows it inserts itself.
class ServiceSheetA4 : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skipped database test has no connection, so none of the setup below may run.
        if (IsSkipped())
            return;
        // The fixed time is what lets the page's printed date, 14/05/2026 10:20:30, be checked
        // exactly.
        Clock::set(QDateTime(QDate(2026, 5, 14), QTime(10, 20, 30)));
        db().exec(QStringLiteral("DELETE FROM folhaservicos"));
        db().exec(QStringLiteral("DELETE FROM produtos"));
        // Products 50, 51 and 52 give the rows their prices 7.5, 3 and 12. These print as 7,50 €,
        // 3,00 € and 12,00 € on a row that shows its price.
        db().exec(QStringLiteral("INSERT INTO produtos (codigo, descricao, precovenda) VALUES "
                                 "(50, 'Lavagem', 7.5), (51, 'Engomar', 3), (52, 'Costura', 12)"));
    }
    void TearDown() override
    {
        // Resetting the clock and FormatFS keeps this fixture's values from reaching tests that
        // run after it.
        Clock::set(std::nullopt);
        settings().FormatFS = 0;
    }
};

TEST_F(ServiceSheetA4, RowsByPositionThenTextWithTheirBarsAndShownPrices)
{
    TAVIX_REQUIRE_DB();
    // With no rows at all, the sheet is not offered.
    EXPECT_FALSE(HasServiceSheet(db()));
    // 99 names a product that is gone: not printed, and alone it does not offer the sheet.
    db().exec(QStringLiteral("INSERT INTO folhaservicos (codigo, descricao, codbarras, mostrapreco, posicao) VALUES "
                             "(99, 'Antigo', '', 1, 0)"));
    EXPECT_FALSE(HasServiceSheet(db()));
    db().exec(QStringLiteral("INSERT INTO folhaservicos (codigo, descricao, codbarras, mostrapreco, posicao) VALUES "
                             "(51, 'Engomar camisa', '5601234567892', 0, 2), "
                             "(52, 'Bainhas', 'FS-52', 1, 2), "
                             "(50, 'Lavagem a seco', '4006381333931', 1, 1)"));
    // One row naming an existing product is enough to offer the sheet.
    EXPECT_TRUE(HasServiceSheet(db()));

    Trptticketfolhaservico sheet(db());
    const ReportDocument doc = sheet.r.prepare();
    // The three printable rows fit one page, so every check below reads page 0.
    ASSERT_EQ(doc.pageCount(), 1);
    const QStringList lines = doc.pageTexts(0);
    const QString all = lines.join(u'\n');
    for (const char* t : {"Página Nº", "Orvane Tavix", "Folha de Serviços", "14/05/2026 10:20:30", "[X] Assinalar",
                          "Código", "Preço", "Descrição"})
        EXPECT_TRUE(all.contains(QString::fromUtf8(t))) << t;
    EXPECT_FALSE(all.contains(QStringLiteral("Antigo")));
    // Position 1 first; the two of position 2 by their texts; a price only where the row shows it.
    const qsizetype lavagem = all.indexOf(QStringLiteral("Lavagem a seco")),
                    bainhas = all.indexOf(QStringLiteral("Bainhas")),
                    engomar = all.indexOf(QStringLiteral("Engomar camisa"));
    // Positions in the page text give the print order. Position 1 comes first. Within position 2,
    // "Bainhas" comes before "Engomar camisa" by its text, although product 51 was inserted before
    // 52.
    EXPECT_LT(lavagem, bainhas);
    EXPECT_LT(bainhas, engomar);
    EXPECT_TRUE(all.contains(QStringLiteral("7,50 €")));
    EXPECT_TRUE(all.contains(QStringLiteral("12,00 €")));
    // Row 51 has mostrapreco 0, so its price must appear nowhere on the page.
    EXPECT_FALSE(all.contains(QStringLiteral("3,00 €")));

    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("folha.png"));
    // The page is rendered to a PNG so an external barcode reader can decode the bars actually
    // drawn, not just the text.
    ASSERT_TRUE(doc.pageImage(0, 600).save(png));
    QStringList codes =
        runTool(QStringLiteral("zbarimg"), {QStringLiteral("-q"), png}).split(u'\n', Qt::SkipEmptyParts);
    // The reader's output order is not relied on; sorting makes the list comparable.
    codes.sort();
    // EAN-13 where the code is one, the rest as typed in Code 128.
    EXPECT_EQ(codes, (QStringList{QStringLiteral("CODE-128:FS-52"), QStringLiteral("EAN-13:4006381333931"),
                                  QStringLiteral("EAN-13:5601234567892")}));
}

TEST_F(ServiceSheetA4, FormatOnePrintsTheA4Sheet)
{
    TAVIX_REQUIRE_DB();
    db().exec(QStringLiteral("INSERT INTO folhaservicos (codigo, descricao, codbarras, mostrapreco, posicao) VALUES "
                             "(50, 'Lavagem a seco', '', 1, 1)"));
    // FormatFS 1 is the setting under test for PrintServiceSheetChoice, which prints the A4 sheet
    // here.
    settings().FormatFS = 1;
    QStringList jobs;
    // The handler stands in for real printing and only records each job's title. The earlier
    // handler is kept so it can be put back.
    auto old = ReportOutput::setPrintHandler([&](const ReportDocument& d, const QString&) {
        jobs << d.title;
        return true;
    });
    PrintServiceSheetChoice(db());
    // Restored right after the call, before any expectation, so later tests print through the
    // earlier handler again.
    ReportOutput::setPrintHandler(old);
    EXPECT_EQ(jobs, QStringList{QStringLiteral("Ticket")});
}

} // namespace
