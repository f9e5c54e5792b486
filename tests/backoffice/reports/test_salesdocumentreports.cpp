/*
 * Renders the back office's A4 reports of sales documents to PDF and checks their folded text:
 * cancelled documents, periodic results, cash closings, and reprinted invoices and receipts. The
 * fixture builds on SalesDocDbTest and adds the company name and tax number that every report's
 * frame prints. text exports a report to a fresh numbered PDF, reads each page back and joins the
 * folded lines. expectFrame checks the header, the company and the Day-to-Day period, and then the
 * report's title.
 */
#include "backoffice/periodicresults.h"
#include "backoffice/reports/documenta4.h"
#include "backoffice/reports/rptresults.h"
#include "tests/app/report/reporttest.h"
#include "tests/backoffice/test_salesdocfixture.h"
#include "till/documentworktables.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

// The back office's A4 listings and documents of the sales documents, rendered to PDF and read back.
class SalesDocumentReports : public SalesDocDbTest
{
protected:
    void SetUp() override
    {
        SalesDocDbTest::SetUp();
        if (IsSkipped())
            return;
        settings().CompanyName = QStringLiteral("Rui & Filhos, Lda");
        settings().CompanyTaxNo = QStringLiteral("509876543");
    }

    // Every page's lines, blanks folded, joined.
    QString text(Report& r)
    {
        // m_n is static, so the count goes on across tests and no two exports in a run share a
        // number.
        const QString pdf = m_dir.filePath(QStringLiteral("r%1.pdf").arg(++m_n));
        EXPECT_TRUE(r.exportPdf(pdf));
        // TAVIX_SCREENSHOTS=folder keeps the PDFs to look at.
        if (const QString keep = qEnvironmentVariable("TAVIX_SCREENSHOTS"); !keep.isEmpty())
            QFile::copy(pdf, keep + QStringLiteral("/report%1.pdf").arg(m_n));
        QStringList lines;
        for (const QString& p : pdfPages(pdf))
            lines << foldedLines(p);
        return lines.join(u'\n');
    }

    static void expectFrame(const QString& t, const char* title)
    {
        // Both dates are 14/05/2026 because every report here covers Day to Day.
        for (const char* s : {"Orvane Tavix", "Página Nº", "Rui & Filhos, Lda", "Contribuinte Nº : 509876543",
                              "Data Inicial : 14/05/2026", "Data Final : 14/05/2026"})
            EXPECT_TRUE(t.contains(QString::fromUtf8(s))) << s;
        EXPECT_TRUE(t.contains(QString::fromUtf8(title))) << title;
    }

    QTemporaryDir m_dir;
    static inline int m_n = 0;
};

TEST_F(SalesDocumentReports, CancelledDocumentsOfEveryTypeAndNoOther)
{
    TAVIX_REQUIRE_DB();
    // A cancelled ticket and a cancelled receipt, both of which must be listed whatever their
    // type.
    addDoc({"TK", 4, "12.30", 1, 1, 0, "0", 1});
    addDoc({"RC", 7, "30", 1, 1, 0, "0", 1});
    addDoc({"VD", 3, "99.90"}); // active
    const QString t = text(*CancelledDocumentsReport(db(), Day, Day));
    expectFrame(t, "Listagem de Documentos Anulados");
    EXPECT_TRUE(t.contains(QStringLiteral("DATA DOC NÚMERO VALOR LIQUIDO VALOR TOTAL"))) << t.toStdString();
    // The ticket's net and total values both print as 12,30 €.
    EXPECT_TRUE(t.contains(QStringLiteral("14/05/2026 TK 4 12,30 € 12,30 €"))) << t.toStdString();
    EXPECT_TRUE(t.contains(QStringLiteral("14/05/2026 RC 7 30,00 € 30,00 €")));
    // The active VD's 99,90 must appear nowhere.
    EXPECT_FALSE(t.contains(QStringLiteral("99,90")));
}

// Seven rates in one day: the detail and the period's summary show every one, 23 % included.
TEST_F(SalesDocumentReports, PeriodicResultsSummariseEveryRate)
{
    TAVIX_REQUIRE_DB();
    db().exec(QStringLiteral("DELETE FROM resperiodicos"));
    addDoc({"TK", 1, "70"});
    // Seven lines of 10, one at each rate, make up the ticket's 70.
    const int rates[] = {0, 4, 5, 6, 12, 13, 23};
    for (int i = 0; i < 7; ++i)
        addLine("TK", 1, {i + 1, "Artigo", rates[i], "1", "10", "10"});
    // The summary comes back with one entry per rate and is then handed to the report.
    const QList<PeriodicRate> summary = ComputePeriodicResults(db(), Session, Day, Day, [] {});
    ASSERT_EQ(summary.size(), 7);
    const QString t = text(*PeriodicResultsReport(db(), Session, Day, Day, summary));
    expectFrame(t, "Listagem de Resultados Periódicos");
    EXPECT_TRUE(t.contains(QStringLiteral("Resultados periódicos Data : 14/05/2026 a 14/05/2026"))) << t.toStdString();
    EXPECT_TRUE(t.contains(QStringLiteral("Total do período:")));
    EXPECT_TRUE(t.contains(QStringLiteral("Totais parciais:")));
    // 23 %: 10.00 is 8.13 without VAT and 1.87 of VAT, in the day's rows and in the summary.
    EXPECT_GE(t.count(QStringLiteral("23 8,13 € 1,87 € 10,00 €")), 2) << t.toStdString();
    // At rate 0 the whole 10,00 is net with no VAT; counting at least two covers both the day's
    // rows and the summary.
    EXPECT_GE(t.count(QStringLiteral("0 10,00 € 0,00 € 10,00 €")), 2);
    EXPECT_TRUE(t.contains(QStringLiteral("70,00 €"))); // the day's tickets
    // The session's periodic results are cleared so they are not left for later tests.
    ClearPeriodicResults(db(), Session);
}

TEST_F(SalesDocumentReports, CashClosingsWithTheirTotals)
{
    TAVIX_REQUIRE_DB();
    // caixa is emptied so only the two closings below are totalled.
    db().exec(QStringLiteral("DELETE FROM caixa"));
    // Each closing's movimento is VD + TK + the 1 of CC: 10 + 5.5 + 1 = 16.50 and 20 + 4.5 + 1 =
    // 25.50.
    for (const auto& [idcx, vd, tk] : {std::tuple{1, "10", "5.5"}, std::tuple{2, "20", "4.5"}})
        db().exec(
            QStringLiteral("INSERT INTO caixa (idcx, caixa, data, status, saldoinicial, VD, TK, CC, CI, movimento) "
                           "VALUES (?, 1, ?, 0, 50, ?, ?, 1, 0, ?)"),
            {idcx, Day, Mo(vd).toVariant(), Mo(tk).toVariant(), (Mo(vd) + Mo(tk) + Mo("1")).toVariant()});
    const QString t = text(*CashClosingsReport(db(), Day, Day));
    expectFrame(t, "Listagem de Fecho de Caixa");
    EXPECT_TRUE(t.contains(QStringLiteral("Data Vendas a Dinheiro Tickets Conta Corrente Cons. Interno Movimento")))
        << t.toStdString();
    EXPECT_TRUE(t.contains(QStringLiteral("14/05/2026 10,00 € 5,50 € 1,00 € 0,00 € 16,50 €")));
    // Totals: VD 30, TK 10, CC 2, CI 0 and movimento 16.50 + 25.50 = 42.00, printed with no space
    // before the euro sign.
    EXPECT_TRUE(t.contains(QStringLiteral("TOTAIS 30,00€ 10,00€ 2,00€ 0,00€ 42,00€"))) << t.toStdString();
}

// A reprint on A4: the invoice's lines (one whose product is gone still prints) and its VAT; the receipt names
// the invoices it settled and, unlike the till's, not what was handed over.
TEST_F(SalesDocumentReports, AnInvoiceAndAReceiptReprintedOnA4)
{
    TAVIX_REQUIRE_DB();
    // Product 99 is deleted so one line refers to a product that no longer exists; product 1 is
    // inserted again with a reference.
    db().exec(QStringLiteral("DELETE FROM produtos WHERE codigo IN (1, 99)"));
    db().exec(
        QStringLiteral("INSERT INTO produtos (codigo, descricao, referencia, unidade) VALUES (1, 'Bolo', 'BL-1', 1)"));
    addCustomer(20, "0");
    addDoc({"FA", 5, "22.90", 1, 2, 20});
    addLine("FA", 5, {1, "Bolo de arroz", 23, "1", "12.30", "12.30"});
    addLine("FA", 5, {99, "Artigo antigo", 6, "1", "10.60", "10.60"});
    // The invoice's work tables are prepared before the document is read and printed.
    DocumentWorkTables::Prepare(db(), Session, DocKind::Invoice, 5);
    const auto fa = ReadDocument(db(), DocKind::Invoice, 5);
    ASSERT_TRUE(fa);
    const QString t = text(DocumentA4(db(), Session, PrintedDocument::of(*fa))->R);
    // 22,90 is the total, 12.30 + 10.60. At 23 % the 12.30 line splits into 10,00 net and 2,30
    // VAT; the 6 % line is also 10,00 net.
    for (const char* s : {"FACTURA Nº 5", "Maria da Conceição", "BL-1", "Bolo de arroz", "Artigo antigo",
                          "Pago por Cheque", "22,90 €", "10,00 €", "2,30 €", "Original", "Rui & Filhos, Lda"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(s))) << s << "\n" << t.toStdString();

    addDoc({"RC", 7, "30", 1, 1, 20});
    // Two compensations of 10 and 20 tie the receipt to invoices 1 and 2; together they make its
    // 30.
    db().exec(QStringLiteral("INSERT INTO compensacoes (RC, FA, valor, data) VALUES (7, 1, 10, ?), (7, 2, 20, ?)"),
              {Day, Day});
    // A single payment of 30 settles the receipt.
    db().exec(QStringLiteral("INSERT INTO docpag (numero, doc, tipo, valor, idcx) VALUES (7, 'RC', 1, 30, 3)"));
    const QString rc = text(ReceiptA4(db(), PrintedDocument::of(*ReadDocument(db(), DocKind::Receipt, 7)))->R);
    // The receipt prints its amount in words and both an original and a duplicate copy.
    for (const char* s : {"RECIBO Nº 7", "Trinta Euros", "FA - 1: 10,00 €", "FA - 2: 20,00 €", "Original", "Duplicado"})
        EXPECT_TRUE(rc.contains(QString::fromUtf8(s))) << s << "\n" << rc.toStdString();
    EXPECT_FALSE(rc.contains(QStringLiteral("Valores entregues")));
}

} // namespace
