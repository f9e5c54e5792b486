/*
 * Renders the supplier delivery note, return note and return listing to PDF and checks the text of
 * each page. The fixture sets the company name and tax number that the reports print. pages()
 * exports into a temporary directory and splits the PDF into per-page text, optionally also
 * returning pdfinfo output so the paper size can be checked. header() supplies the note header
 * both notes share.
 */
#include "app/settings.h"
#include "masterdata/rptgf.h"
#include "masterdata/rptguiasforn.h"
#include "tests/app/report/reporttest.h"

#include <gtest/gtest.h>

namespace {

class SupplierNoteReports : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        settings().CompanyName = QStringLiteral("Papelaria Central, Lda");
        settings().CompanyTaxNo = QStringLiteral("509876543");
    }
    QStringList pages(Report& r, QString* info = nullptr)
    {
        // Every call writes the same r.pdf, so only the latest report is read.
        const QString pdf = m_dir.filePath(QStringLiteral("r.pdf"));
        EXPECT_TRUE(r.exportPdf(pdf));
        if (info)
            *info = runTool(QStringLiteral("pdfinfo"), {pdf});
        return pdfPages(pdf);
    }
    static SupplierNoteHeader header()
    {
        SupplierNoteHeader h;
        h.numero = 14;
        h.data = QDate(2026, 3, 10);
        h.nomeforn = QStringLiteral("Distribuidora Norte");
        h.numforn = QStringLiteral("GR 77");
        h.dataguia = QDate(2026, 3, 9);
        h.semana = 12;
        return h;
    }
    QTemporaryDir m_dir;
};

TEST_F(SupplierNoteReports, DeliveryNoteOnLetterPaperContinuesOverPages)
{
    DeliveryNote note{header(), {}};
    // Seventy lines of two units each run past one page and total 140 articles. Each barcode is 56
    // followed by the line number padded to four digits.
    for (int i = 1; i <= 70; ++i) {
        DeliveryLine l;
        l.codbarras = QStringLiteral("56%1").arg(i, 4, 10, QLatin1Char('0'));
        l.edicao = 100 + i;
        l.descricao = QStringLiteral("Revista %1").arg(i);
        l.preco = Money::fromCents(250);
        l.qtd = 2;
        l.semana = 12;
        note.lines << l;
    }
    TrptGF r(note);
    QString info;
    const QStringList p = pages(r, &info);
    EXPECT_TRUE(info.contains(QStringLiteral("letter"))) << info.toStdString();
    ASSERT_GE(p.size(), 2);
    EXPECT_TRUE(p[0].contains(QStringLiteral("Guia de Entrada de Produtos com Edições")));
    EXPECT_TRUE(p[0].contains(QStringLiteral("Distribuidora Norte")));
    EXPECT_TRUE(p[0].contains(QStringLiteral("GR 77")));
    EXPECT_TRUE(p[0].contains(QStringLiteral("2,50 €")));
    // Every page except the last must carry the continuation note.
    for (int i = 0; i + 1 < p.size(); ++i)
        EXPECT_TRUE(p[i].contains(QStringLiteral("Continua na página seguinte..."))) << i;
    const QStringList last = foldedLines(p.last());
    EXPECT_FALSE(p.last().contains(QStringLiteral("Continua na página seguinte...")));
    EXPECT_TRUE(last.contains(QStringLiteral("Total de Artigos 140"))) << last.join(u'\n').toStdString();
    EXPECT_TRUE(last.contains(QStringLiteral("Contribuinte Nº : 509876543")));
    EXPECT_TRUE(p[1].contains(QStringLiteral("Página 2")));
}

TEST_F(SupplierNoteReports, ReturnNoteTotalsAndAnEmptyList)
{
    // The totals line sums the last two fields of the lines: 5 + 4 = 9 and 3 + 4 = 7.
    ReturnNote note{header(),
                    {ReturnLine{7, 5, QStringLiteral("Jornal"), QStringLiteral("5601"), 5, 3},
                     ReturnLine{8, 1, QStringLiteral("Revista"), QStringLiteral("5602"), 4, 4}}};
    TrptGD r(note);
    const QStringList p = pages(r);
    ASSERT_EQ(p.size(), 1);
    EXPECT_TRUE(p[0].contains(QStringLiteral("Guia de Devolução de Produtos com Edições")));
    EXPECT_TRUE(foldedLines(p[0]).contains(QStringLiteral("Totais 9 7")));
    EXPECT_FALSE(p[0].contains(QStringLiteral("Continua")));

    // The list prints its frame without rows.
    Trptguiasdev list(
        SupplierNoteListing{QStringLiteral("01/03/2026"), QStringLiteral("10/03/2026"), QStringLiteral("Todos"), {}});
    const QStringList lp = pages(list);
    ASSERT_EQ(lp.size(), 1);
    EXPECT_TRUE(lp[0].contains(QStringLiteral("Listagem de Devoluções de Produtos por Edições")));
    EXPECT_TRUE(lp[0].contains(QStringLiteral("SEMANA")));
    EXPECT_TRUE(lp[0].contains(QStringLiteral("Todos")));
    EXPECT_TRUE(lp[0].contains(QStringLiteral("Papelaria Central, Lda")));
}

} // namespace
