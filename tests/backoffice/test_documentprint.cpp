/*
 * Golden-file tests of how the back office prints sales documents. The fixture's SetUp first
 * resets the settings to a fixed shop, points the POS printer at an empty file in the test
 * directory and adds customer 20. Its text() helper then prepares the work tables, runs DocBegin,
 * WriteDocumentText and DocPrint, and reads back DocumentTextFile, so each test compares the
 * printed text itself. The last test instead calls PrintDocumentText and inspects the printer file
 * and the till's copy file.
 */
#include "app/devices/document.h"
#include "backoffice/documentprint.h"
#include "tests/backoffice/test_salesdocfixture.h"
#include "tests/support/golden.h"
#include "till/documentworktables.h"

#include <QFile>

namespace {

// Fixes the golden group to "backoffice", so callers pass only the file name.
QByteArray golden(const QString& name, const QByteArray& actual)
{
    return ::golden(QStringLiteral("backoffice"), name, actual);
}

class DocumentPrint : public SalesDocDirTest
{
protected:
    void SetUp() override
    {
        SalesDocDirTest::SetUp();
        // A skipped base fixture leaves nothing to configure, so no settings are touched.
        if (IsSkipped())
            return;
        Settings& s = settings();
        // Starts from default settings so values left by other tests cannot change the golden
        // output.
        s = Settings();
        s.DocTitle = QStringLiteral("MERCEARIA");
        s.DocHeader = QStringLiteral("MERCEARIA DO RUI\r\nRua do Mercado 12");
        s.DocFooter = QStringLiteral("Obrigado pela sua visita");
        s.CreditNoteFooter = QStringLiteral("Nota de crédito válida por 6 meses");
        s.CompanyName = QStringLiteral("Rui & Filhos, Lda");
        s.CompanyTaxNo = QStringLiteral("509876543");
        s.SeriesLetter = QStringLiteral("A");
        s.PosPrinterType = 1; // a printer file keeps the markers
        s.PrintEnabled = true;
        s.PosPrinterName = m_dir.filePath(QStringLiteral("printer.out"));
        // Opening with WriteOnly creates or empties the printer file, so the copy count checked
        // later sees only this test's output.
        QFile(s.PosPrinterName).open(QIODevice::WriteOnly);
        // Cash sales (VD) print two copies; the copies test expects the title twice in the printer
        // file.
        s.CopiesVD = 2;
        addCustomer(20, "0");
    }

    QByteArray text(const SalesDocument& d, bool converted = false)
    {
        // Every kind but a receipt needs its work tables filled before its text is written.
        if (d.doc != DocKind::Receipt)
            DocumentWorkTables::Prepare(db(), Session, d.doc, d.numero);
        PrintedDocument p = PrintedDocument::of(d);
        p.converted = converted;
        doc().KeepTicketCopy = false;
        DocBegin();
        WriteDocumentText(db(), Session, p);
        DocPrint();
        // The result is the document text file, not the printer file, so copies do not repeat in
        // the golden text.
        return readFile(m_dir.filePath(DocumentTextFile));
    }
};

TEST_F(DocumentPrint, EveryTypeAsPrintedFromTheBackOffice)
{
    TAVIX_REQUIRE_DB();
    addDoc({"TK", 8, "35.20", 1, 3, 0, "0", 0, 4, "2.5"});
    addLine("TK", 8, {1, "Bolo de arroz", 23, "1", "12.30", "12.30"});
    addLine("TK", 8, {2, "Pão", 6, "2", "6.50", "12.30", "5", "bem cozido", 2});
    addLine("TK", 8, {3, "Oferta", 23, "0", "0", "0"});
    addLine("TK", 8, {4, "Vinho", 23, "1", "10.60", "10.60"});
    addDoc({"VD", 3, "24.60", 1, 1, 20});
    addLine("VD", 3, {1, "Bolo de arroz", 23, "2", "12.30", "24.60"});
    addDoc({"FA", 5, "22.90", 0, 5, 0});
    addLine("FA", 5, {1, "Bolo de arroz", 23, "1", "12.30", "12.30"});
    addLine("FA", 5, {4, "Vinho", 23, "1", "10.60", "10.60"});
    addDoc({"NC", 2, "-12.30", 0, 7, 20});
    addLine("NC", 2, {1, "Bolo de arroz", 23, "-1", "12.30", "-12.30"});
    addDoc({"RC", 7, "30", 1, 1, 20});
    db().exec(QStringLiteral("INSERT INTO compensacoes (RC, FA, valor, data) VALUES (7, 1, 10, ?), (7, 2, 20, ?)"),
              {Day, Day});

    const struct
    {
        const char* doc;
        int numero;
        bool converted;
        const char* file;
    } cases[] = {{"TK", 8, false, "tk.txt"},          {"VD", 3, false, "vd_customer.txt"},
                 {"VD", 3, true, "vd_converted.txt"}, {"FA", 5, false, "fa_no_customer.txt"},
                 {"NC", 2, false, "nc.txt"},          {"RC", 7, false, "rc.txt"}};
    // VD 3 appears twice, plain and as converted, so both variants get their own golden file.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto d = ReadDocument(db(), DocKind::fromSql(QString::fromLatin1(c.doc)), c.numero);
        ASSERT_TRUE(d);
        const QByteArray t = text(*d, c.converted);
        EXPECT_EQ(t, golden(QString::fromLatin1(c.file), t));
        // No printed document may carry the drawer-opening marker.
        EXPECT_FALSE(t.contains("#OPENDRAWER"));
    }
}

// A second quantity prints under its line whatever the first quantity is.
TEST_F(DocumentPrint, TheSecondQuantityPrintsUnderALineOfOne)
{
    TAVIX_REQUIRE_DB();
    addDoc({"VD", 3, "12.30"});
    addLine("VD", 3, {1, "Queijo", 23, "1", "12.30", "12.30"});
    // There is no WHERE clause, but the only row in vendas is the one just added. Unit 2 prints as
    // "Kg" and 2.5 prints with a decimal comma.
    db().exec(QStringLiteral("UPDATE vendas SET qtd2 = 2.5, unidade2 = 2"));
    const QByteArray t = text(*ReadDocument(db(), DocKind::CashSale, 3));
    EXPECT_TRUE(t.contains("Queijo                    23%      12,30\r\n 2,5 Kg\r\n")) << t.toStdString();
}

TEST_F(DocumentPrint, CopiesAreWrittenAgainAndTheTillsCopyFileIsLeftAlone)
{
    TAVIX_REQUIRE_DB();
    // A ticket copy the till already wrote must survive a back-office print unchanged.
    QFile bak(m_dir.filePath(TicketCopyFile));
    ASSERT_TRUE(bak.open(QIODevice::WriteOnly));
    bak.write("till's last ticket\r\n");
    bak.close();
    addDoc({"VD", 3, "24.60", 1, 1, 20});
    addLine("VD", 3, {1, "Bolo de arroz", 23, "2", "12.30", "24.60"});
    // As in text(), the work tables must be prepared before the document is printed.
    DocumentWorkTables::Prepare(db(), Session, DocKind::CashSale, 3);
    PrintDocumentText(db(), Session, PrintedDocument::of(*ReadDocument(db(), DocKind::CashSale, 3)));
    EXPECT_EQ(readFile(m_dir.filePath(TicketCopyFile)), QByteArray("till's last ticket\r\n"));
    EXPECT_EQ(readFile(m_dir.filePath(QStringLiteral("printer.out"))).count("VENDA A DINHEIRO N"), 2);
}

} // namespace
