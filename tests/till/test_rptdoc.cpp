#include "tests/app/report/reporttest.h"
#include "tests/till/test_recordingfixture.h"
#include "till/documentworktables.h"
#include "till/receipt.h"
#include "till/rptdoc.h"

using namespace recfx;

namespace {

class A4Documents : public RecordingDbTest
{
protected:
    void SetUp() override
    {
        RecordingDbTest::SetUp();
        if (IsSkipped())
            return;
        db().exec(QStringLiteral("DELETE FROM cctemp"));
        db().exec(QStringLiteral("DELETE FROM incidbak"));
        db().exec(QStringLiteral("INSERT INTO produtos (codigo, descricao, referencia, unidade) VALUES "
                                 "(11, 'Vinho', 'VT-11', 1), (12, 'Queijo', 'QJ-12', 2)"));
        settings().CompanyName = QStringLiteral("Mercearia do Rui, Lda");
        settings().CompanyTaxNo = QStringLiteral("512345678");
        addCustomer(20, "Maria da Conceição");
    }

    static void addSold(const char* doc, int numero, int codigo, const char* total, int iva,
                        const char* comentario = "")
    {
        db().exec(QStringLiteral("INSERT INTO vendas (data, numero, doc, codigo, descricao, iva, qtd, punit, valor, "
                                 "desconto, total, unidade1, comentario, dpercent) "
                                 "VALUES ('2026-05-14', ?, ?, ?, 'Artigo', ?, 1, ?, ?, 0, ?, 1, ?, 0)"),
                  {numero, QString::fromLatin1(doc), codigo, iva, m(total).toVariant(), m(total).toVariant(),
                   m(total).toVariant(), QString::fromUtf8(comentario)});
    }

    // The report as PDF, one text per page.
    QStringList pages(Report& r)
    {
        const QString pdf = path(QStringLiteral("doc.pdf"));
        EXPECT_TRUE(r.exportPdf(pdf));
        if (qEnvironmentVariableIsSet("KEEP_PDF"))
            QFile::copy(pdf, QStringLiteral("/tmp/h17_%1.pdf").arg(++m_kept));
        return pdfPages(pdf);
    }
    static inline int m_kept = 0;
};

TEST_F(A4Documents, WorkTablesHoldTheDocumentsLinesAndItsVatSummary)
{
    TAVIX_REQUIRE_DB();
    addSold("VD", 1, 11, "12.3", 23, "garrafa");
    addSold("VD", 1, 12, "10.6", 6);
    addSold("VD", 1, 11, "24.6", 23);
    addSold("VD", 1, 12, "5", 13);
    db().exec(QStringLiteral("DELETE FROM iva WHERE codigo = 13"));
    addSold("VD", 2, 11, "99", 23); // another document

    DocumentWorkTables::Prepare(db(), Session, DocKind::CashSale, 1);
    DocumentWorkTables::Prepare(db(), Session + 1, DocKind::CashSale, 2);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM cctemp WHERE sessao = ?"), {Session}).toInt(), 4);
    EXPECT_EQ(
        db().scalar(QStringLiteral("SELECT comentario FROM cctemp WHERE sessao = ? ORDER BY idx LIMIT 1"), {Session})
            .toString(),
        QStringLiteral("garrafa"));

    const auto rows = DocumentWorkTables::VatSummary(db(), Session);
    ASSERT_EQ(rows.size(), 3);
    struct Expected
    {
        int rate;
        const char* name;
        const char* base;
        const char* vat;
        const char* total;
    };
    const Expected expected[] = {
        {6, "Reduzida", "10", "0.6", "10.6"}, {13, "", "4.4248", "0.5752", "5"}, {23, "Normal", "30", "6.9", "36.9"}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(rows[i].ivacod, expected[i].rate);
        EXPECT_EQ(rows[i].descricao, QString::fromUtf8(expected[i].name));
        EXPECT_EQ(rows[i].incidencia, m(expected[i].base)) << expected[i].rate;
        EXPECT_EQ(rows[i].ivaval, m(expected[i].vat)) << expected[i].rate;
        EXPECT_EQ(rows[i].total, m(expected[i].total)) << expected[i].rate;
    }
    // The other workstation's document is its own.
    EXPECT_EQ(DocumentWorkTables::VatSummary(db(), Session + 1).size(), 1);
    // Preparing again replaces, never adds.
    DocumentWorkTables::Prepare(db(), Session, DocKind::CashSale, 1);
    EXPECT_EQ(DocumentWorkTables::VatSummary(db(), Session).size(), 3);
}

TEST_F(A4Documents, ACashSaleOnA4InTwoCopies)
{
    TAVIX_REQUIRE_DB();
    settings().CopiesVD = 2;
    settings().PrintSeller = 1;
    settings().CheckChange = 1;
    addLine({11, "Vinho tinto", "2", "6.15", "12.3", 23});
    addLine({12, "Queijo da ilha", "1", "10.6", "10.6", 6, "0", "0", 0, 0, 0, 0, 0, 2, "curado"});
    addLine({99, "Artigo antigo", "1", "5", "5", 13}); // its product is gone: it still prints
    SaleInput in = input("VD", 1);
    in.DocCustomerCode = 20;
    in.AmountTendered = m("30");
    in.ChangeDue = m("2.1");
    const RecordedSale r = SaleRecorder(db()).record(in);
    auto doc = TrptDOC::ForTillSale(in, r, db());
    const QStringList p = pages(doc->R);
    ASSERT_EQ(p.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const QString& t = p[i];
        EXPECT_TRUE(t.contains(QStringLiteral("VENDA A DINHEIRO Nº"))) << i;
        EXPECT_TRUE(t.contains(QStringLiteral("Maria da Conceição"))) << i;
        EXPECT_TRUE(t.contains(QStringLiteral("VT-11"))) << i;
        EXPECT_TRUE(t.contains(QStringLiteral("Artigo antigo"))) << i;
        EXPECT_TRUE(t.contains(QStringLiteral("curado"))) << i;
        EXPECT_TRUE(t.contains(QStringLiteral("Vendido por: Rui"))) << i;
        EXPECT_TRUE(t.contains(QStringLiteral("Pago em Numerário"))) << i;
        EXPECT_TRUE(t.contains(QStringLiteral("27,90 €"))) << i; // the total
        EXPECT_TRUE(t.contains(QStringLiteral("10,00 €"))) << i; // 6 %: base
        EXPECT_TRUE(t.contains(QStringLiteral("2,30 €"))) << i;  // 23 %: VAT
        EXPECT_TRUE(t.contains(QStringLiteral("Mercearia do Rui, Lda"))) << i;
        EXPECT_FALSE(t.contains(QStringLiteral("Continua..."))) << i;
        EXPECT_FALSE(t.contains(QStringLiteral("Continuação do documento"))) << i;
    }
    EXPECT_TRUE(p[0].contains(QStringLiteral("Original")));
    EXPECT_TRUE(p[1].contains(QStringLiteral("Duplicado")));
}

TEST_F(A4Documents, ALongDocumentCarriesItsTotalOver)
{
    TAVIX_REQUIRE_DB();
    settings().CopiesTK = 1;
    for (int i = 0; i < 60; ++i)
        addLine({11, "Vinho", "1", "1", "1"});
    const SaleInput in = input("TK", 2);
    const RecordedSale r = SaleRecorder(db()).record(in);
    auto doc = TrptDOC::ForTillSale(in, r, db());
    const QStringList p = pages(doc->R);
    ASSERT_GE(p.size(), 2);
    EXPECT_TRUE(p.first().contains(QStringLiteral("Transporte")));
    EXPECT_TRUE(p.first().contains(QStringLiteral("Continua...")));
    EXPECT_FALSE(p.first().contains(QStringLiteral("Continuação do documento")));
    EXPECT_TRUE(p.last().contains(QStringLiteral("Continuação do documento")));
    EXPECT_FALSE(p.last().contains(QStringLiteral("Continua...")));
    EXPECT_TRUE(p.last().contains(QStringLiteral("60,00 €")));
    EXPECT_TRUE(p.first().contains(QStringLiteral("Pago por Cheque")));
}

TEST_F(A4Documents, CopiesBeyondNineAreNamedAndNoneMeansNothing)
{
    const std::pair<int, const char*> names[] = {
        {0, "Original"}, {1, "Duplicado"}, {8, "Nonuplicado"}, {9, "Cópia 10"}, {14, "Cópia 15"}};
    for (const auto& [i, name] : names)
        EXPECT_EQ(CopyName(i), QString::fromUtf8(name));
}

TEST_F(A4Documents, TheReceiptPrintsTwiceWithWhatItPays)
{
    TAVIX_REQUIRE_DB();
    ReceiptContent c;
    c.number = 7;
    c.day = Day;
    c.customer = 20;
    c.total = m("42.5");
    c.invoices << QPair<int, std::optional<Money>>(1, m("30")) << QPair<int, std::optional<Money>>(2, m("12.5"));
    c.cash = m("32.5");
    c.creditNotes = m("10");
    c.notes << QPair<int, Money>(8, m("10"));
    TrptRC rc;
    rc.fill(c, db());
    const QStringList p = pages(rc.R);
    ASSERT_EQ(p.size(), 2);
    EXPECT_TRUE(p[0].contains(QStringLiteral("Original")));
    EXPECT_TRUE(p[1].contains(QStringLiteral("Duplicado")));
    const QStringList lines = foldedLines(p[0]);
    const QString all = lines.join(u'\n');
    EXPECT_TRUE(all.contains(QStringLiteral("RECIBO Nº 7")));
    EXPECT_TRUE(all.contains(QStringLiteral("42,50 €")));
    EXPECT_TRUE(all.contains(QStringLiteral("Quarenta e Dois Euros e Cinquenta Cêntimos")));
    EXPECT_TRUE(all.contains(QStringLiteral("FA - 1: 30,00 €")));
    EXPECT_TRUE(all.contains(QStringLiteral("FA - 2: 12,50 €")));
    EXPECT_TRUE(all.contains(QStringLiteral("NC: 8 Valor: 10,00 €")));
    EXPECT_TRUE(all.contains(QStringLiteral("Maria da Conceição")));
}

} // namespace
