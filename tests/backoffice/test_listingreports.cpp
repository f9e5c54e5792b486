#include "app/settings.h"
#include "backoffice/reports/listingreports.h"
#include "tests/app/report/reporttest.h"

#include <QTemporaryDir>

namespace {

QVariant money(const char* text)
{
    return QVariant::fromValue(*Money::parse(QString::fromLatin1(text)));
}

// The report's first page as folded lines.
QStringList printed(Report& r)
{
    static QTemporaryDir dir;
    static int n = 0;
    const QString pdf = dir.filePath(QStringLiteral("r%1.pdf").arg(++n));
    EXPECT_TRUE(r.exportPdf(pdf));
    QStringList lines;
    for (const QString& page : pdfPages(pdf))
        lines << foldedLines(page);
    return lines;
}

TEST(ListingReports, DocumentsGroupedByDayAndType)
{
    settings().CompanyName = QStringLiteral("Papelaria Central");
    settings().CompanyTaxNo = QStringLiteral("501234567");
    ReportRows rows({QStringLiteral("data"), QStringLiteral("doc"), QStringLiteral("numero"), QStringLiteral("total")});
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

} // namespace
