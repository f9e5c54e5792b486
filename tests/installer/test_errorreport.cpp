/*
 * Checks the installation error report: Terrorreport::build turns a list of error texts into a
 * report whose pages begin with four header texts followed by the errors, wrapped over lines and
 * running on to further pages. exportPdf is checked with the pdftotext tool, and showPreview must
 * hand its document to the handler installed with ReportOutput::setPreviewHandler. Clock::set
 * fixes the printed time so the header can be compared exactly.
 */
#include "installer/errorreport.h"

#include "app/clock.h"
#include "app/report/reportoutput.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(Terrorreport, TitleAndEmptyList)
{
    // The clock is reset before the assertions, because a failed ASSERT returns early and would
    // otherwise leave the fixed time set.
    Clock::set(QDateTime(QDate(2024, 5, 6), QTime(9, 30, 15)));
    const ReportDocument doc = Terrorreport::build({})->prepare();
    Clock::set(std::nullopt);
    ASSERT_EQ(doc.pageCount(), 1);
    EXPECT_EQ(doc.pageTexts(0),
              (QStringList{QStringLiteral("Quendel"), QStringLiteral("06/05/2024 09:30:15"),
                           QStringLiteral("Instalação de Base de dados"), QStringLiteral("Relatório de Erros")}));
    // The document title has no accent, unlike the "Relatório de Erros" printed on the page.
    EXPECT_EQ(doc.title, QStringLiteral("Relatorio de Erros"));
}

TEST(Terrorreport, LongErrorListWrapsAndRunsOverPages)
{
    QStringList errors;
    // The texts are 120 errors, each long enough to wrap, which is enough to fill at least three
    // pages.
    for (int i = 1; i <= 120; ++i)
        errors << QStringLiteral(
                      "Erro %1: relation \"tabela_%1\" already exists; a instrução CREATE TABLE do lote falhou "
                      "e o lote seguinte foi executado sem ela")
                      .arg(i);
    auto report = Terrorreport::build(errors);
    const ReportDocument doc = report->prepare();
    ASSERT_GE(doc.pageCount(), 3);
    // Every error wraps onto a second line; read in order, the lines give back the list word for word.
    QStringList lines;
    for (int p = 0; p < doc.pageCount(); ++p)
        lines << doc.pageTexts(p);
    // The time is not fixed in this test, so the second header text is compared with itself.
    EXPECT_EQ(lines.mid(0, 4).join(u'|'), QStringLiteral("Quendel|") + lines[1] +
                                              QStringLiteral("|Instalação de Base de dados|Relatório de Erros"));
    const QStringList body = lines.mid(4);
    EXPECT_GE(body.size(), 2 * errors.size());
    // Joining with spaces and splitting again compares word by word, whatever the places where the
    // lines wrapped.
    EXPECT_EQ(body.join(u' ').split(u' '), errors.join(u' ').split(u' '));
    // The list starts on the first page, under the title.
    EXPECT_TRUE(doc.pageTexts(0).value(4).startsWith(QLatin1String("Erro 1:")));

    // The PDF says the same, page after page.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("erros.pdf"));
    ASSERT_TRUE(report->exportPdf(pdf));
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished());
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    // pdftotext ends each page with a form feed, so the count equals the number of pages.
    EXPECT_EQ(text.count(u'\f'), doc.pageCount());
    EXPECT_TRUE(text.contains(QStringLiteral("Erro 120: relation \"tabela_120\"")));
}

TEST(Terrorreport, PreviewGoesToThePreviewWindow)
{
    QStringList shown;
    // The previous handler is returned and put back afterwards; mid(4) skips the four header
    // texts.
    auto old = ReportOutput::setPreviewHandler([&](const ReportDocument& doc) { shown = doc.pageTexts(0); });
    Terrorreport::showPreview({QStringLiteral("Erro A"), QStringLiteral("Erro B")});
    ReportOutput::setPreviewHandler(old);
    EXPECT_EQ(shown.mid(4), (QStringList{QStringLiteral("Erro A"), QStringLiteral("Erro B")}));
}

} // namespace
