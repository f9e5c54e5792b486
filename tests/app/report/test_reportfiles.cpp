#include "tests/app/report/reporttest.h"

#include "tests/support/testdb.h"

#include "app/controls/reportprint.h"
#include "app/db.h"
#include "app/report/reportoutput.h"

#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QScopeGuard>

#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace {

class ReportFilesDb : public DbTest
{
};

QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(nenhum)");
}

// Every output of a listing whose query fails after its first rows were laid out (the server divides by zero in a
// later batch, as a lost link or a cancelled statement would stop it): the file that was under the name stays as it
// was, and a name that held none holds none, with nothing else left in the folder.
TEST_F(ReportFilesDb, AFileWhoseListingFailsHalfWayLeavesTheOldFileAndNoHalfFile)
{
    TAVIX_REQUIRE_DB();
    Report r(QStringLiteral("Inventário"));
    r.columnHeader().setHeight(6).addText(0, 0, 20, 5, QStringLiteral("N"));
    r.detail().setHeight(5).addField(0, 0, 20, 5, QStringLiteral("n"));
    r.setQuery(db(), QStringLiteral("SELECT g + 1 / (3000 - g) AS n FROM generate_series(1, ?) AS g"), {5000});
    const auto toPrinterFile = [](Report& report, const QString& path) {
        const auto old = ReportOutput::setPrintHandler([&path](ReportPages& pages, const QString&) {
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(path);
            return printReportPages(pages, printer);
        });
        const auto restore = qScopeGuard([&old] { ReportOutput::setPrintHandler(old); });
        report.print();
    };
    const std::vector<std::pair<const char*, std::function<void(Report&, const QString&)>>> outputs = {
        {"rpt.xlsx", [](Report& report, const QString& path) { report.exportXlsx(path); }},
        {"rpt.pdf", [](Report& report, const QString& path) { report.exportPdf(path); }},
        {"rpt.csv", [](Report& report, const QString& path) { report.exportCsv(path); }},
        {"impressao.pdf", toPrinterFile},
    };
    for (const auto& [name, write] : outputs) {
        for (const bool existed : {true, false}) {
            SCOPED_TRACE(testing::Message() << name << (existed ? ", over an old file" : ", a new name"));
            QTemporaryDir dir;
            const QString path = dir.filePath(QString::fromLatin1(name));
            const QByteArray old("a folha da semana passada");
            if (existed) {
                QFile f(path);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(old) == old.size());
            }
            EXPECT_THROW(write(r, path), DbError);
            EXPECT_EQ(contents(path), existed ? old : QByteArray("(nenhum)"));
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                      existed ? QStringList{QString::fromLatin1(name)} : QStringList());
        }
    }
}

// A text longer than a spreadsheet's cell takes (32,767 characters) is written cut to what the cell takes, never
// inside a character that takes two places, and the export says how many were cut; a text that fits is whole. A title
// the library refuses as a sheet's name (an apostrophe at either end) gives the same rows, on a sheet named by it.
TEST_F(ReportFilesDb, ATextTooLongForACellIsWrittenCutAndSaid)
{
    TAVIX_REQUIRE_DB();
    for (const QString& title : {QStringLiteral("Inventário"), QStringLiteral("'Inventário'")}) {
        SCOPED_TRACE(title.toStdString());
        Report r(title);
        r.columnHeader().setHeight(6).addText(0, 0, 20, 5, QStringLiteral("N"));
        r.columnHeader().addText(20, 0, 100, 5, QStringLiteral("TEXTO"));
        r.detail().setHeight(5).addField(0, 0, 20, 5, QStringLiteral("n"));
        r.detail().addField(20, 0, 100, 5, QStringLiteral("texto"));
        r.setQuery(db(),
                   QStringLiteral("SELECT g AS n, CASE g WHEN 1 THEN repeat('é', 40000) WHEN 2 THEN repeat('x', 32767) "
                                  "WHEN 3 THEN repeat('é', 32766) || U&'\\+01F600' || 'z' ELSE 'curto' END AS texto "
                                  "FROM generate_series(1, ?) AS g ORDER BY g"),
                   {4});
        QTemporaryDir dir;
        const QString xlsx = dir.filePath(QStringLiteral("rpt.xlsx"));
        const ReportExport exported = r.exportXlsx(xlsx);
        ASSERT_TRUE(exported) << exported.error.toStdString();
        EXPECT_EQ(exported.cutTexts, 2);
        EXPECT_EQ(exported.notice().toStdString(),
                  "2 textos mais longos do que uma célula da folha leva (32.767 caracteres) ficaram cortados.");
        std::map<QString, bool> numeric;
        const auto cells = xlsxCells(xlsx, &numeric);
        const auto cell = [&cells](const char* ref) {
            const auto it = cells.find(QString::fromLatin1(ref));
            return it == cells.end() ? QStringLiteral("(vazia)") : it->second;
        };
        EXPECT_EQ(cell("B1"), QStringLiteral("TEXTO"));
        EXPECT_TRUE(cell("B2") == QString(32767, QChar(0xE9))) << cell("B2").size();
        EXPECT_TRUE(cell("B3") == QString(32767, u'x')) << cell("B3").size();
        EXPECT_TRUE(cell("B4") == QString(32766, QChar(0xE9))) << cell("B4").size();
        EXPECT_EQ(cell("B5"), QStringLiteral("curto"));
        EXPECT_EQ(cell("A5"), QStringLiteral("4"));
    }
}

} // namespace
