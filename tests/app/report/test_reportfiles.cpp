#include "tests/app/report/reporttest.h"

#include "tests/support/fulldisk.h"
#include "tests/support/testdb.h"

#include "app/controls/reportprint.h"
#include "app/db.h"
#include "app/filecheck.h"
#include "app/money.h"
#include "app/report/reportoutput.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QScopeGuard>

#include <algorithm>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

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
            return printReportPages(pages, printer).written;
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

// A stock listing of `rows` products, as "Inventário na Data" lays it out.
std::unique_ptr<Report> inventory(int rows)
{
    auto r = std::make_unique<Report>(QStringLiteral("Inventário na Data"));
    r->columnHeader().setHeight(6).addText(0, 0, 25, 5, QStringLiteral("CÓDIGO"));
    r->columnHeader().addText(25, 0, 90, 5, QStringLiteral("DESCRIÇÃO"));
    r->columnHeader().addText(115, 0, 30, 5, QStringLiteral("EXISTÊNCIA"));
    r->columnHeader().addText(145, 0, 40, 5, QStringLiteral("VALOR"));
    r->detail().setHeight(5).addField(0, 0, 25, 5, QStringLiteral("codigo"));
    r->detail().addField(25, 0, 90, 5, QStringLiteral("descricao"));
    r->detail().addField(115, 0, 30, 5, QStringLiteral("existencia"));
    r->detail().addField(145, 0, 40, 5, QStringLiteral("valor")).setMask(QStringLiteral(",#0.00 €"));
    ReportRows table(
        {QStringLiteral("codigo"), QStringLiteral("descricao"), QStringLiteral("existencia"), QStringLiteral("valor")});
    for (int i = 1; i <= rows; ++i)
        table.addRow({QStringLiteral("P%1").arg(i, 5, 10, QLatin1Char('0')), QStringLiteral("Produto nº %1").arg(i),
                      i % 17, QVariant::fromValue(Money::fromCents(i * 129))});
    r->setRows(table);
    return r;
}

// The print dialog's print to a file, without the dialog.
ReportExport printToFile(Report& report, const QString& path)
{
    ReportExport printed;
    const auto old = ReportOutput::setPrintHandler([&](ReportPages& pages, const QString&) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        printed = printReportPages(pages, printer);
        return printed.written;
    });
    const auto restore = qScopeGuard([&old] { ReportOutput::setPrintHandler(old); });
    report.print();
    return printed;
}

using Output = std::function<ReportExport(Report&, const QString&)>;

// Every file a listing writes for the user, each under a name of its kind.
const std::vector<std::pair<QString, Output>>& everyOutput()
{
    static const std::vector<std::pair<QString, Output>> outputs = {
        {QStringLiteral("rpt.csv"), [](Report& r, const QString& path) { return r.exportCsv(path); }},
        {QStringLiteral("rpt.pdf"), [](Report& r, const QString& path) { return r.exportPdf(path); }},
        {QStringLiteral("rpt.xlsx"), [](Report& r, const QString& path) { return r.exportXlsx(path); }},
        {QStringLiteral("impressao.pdf"), printToFile},
    };
    return outputs;
}

bool putBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

mode_t modeOf(const QString& path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Every output of "Inventário na Data" (3,000 products) over last week's file, on a disk that fills as it is written:
// half-way, in the last page or rows, in the file's end (a PDF's fonts and index). The spreadsheet library's own files
// fill with it, the workbook still fitting: each output is refused with its reason, last week's file stays as it was,
// and nothing is left beside it.
TEST(ReportFiles, AnOutputOnAFullDiskIsRefusedAndLeavesLastWeeksFile)
{
    const auto r = inventory(3000);
    QTemporaryDir whole;
    for (const auto& [name, write] : everyOutput()) {
        const QString measured = whole.filePath(name);
        ASSERT_TRUE(write(*r, measured));
        const qint64 size = QFileInfo(measured).size();
        for (const qint64 room : {size / 2, size * 9 / 10, size - 16}) {
            SCOPED_TRACE(testing::Message() << name.toStdString() << ": " << room << " of " << size << " bytes");
            QTemporaryDir dir;
            const QString path = dir.filePath(name);
            const QByteArray old("a folha da semana passada");
            ASSERT_TRUE(putBytes(path, old));
            ReportExport done;
            {
                const FullDisk disk(room);
                ASSERT_TRUE(disk.holds());
                done = write(*r, path);
            }
            EXPECT_FALSE(done);
            EXPECT_FALSE(done.error.isEmpty());
            // A reason, not a device's word for none.
            EXPECT_FALSE(done.error.contains(QFile().errorString())) << done.error.toStdString();
            EXPECT_EQ(contents(path), old);
            EXPECT_EQ(filesIn(dir.path()), QStringList{name});
        }
    }
}

// Each output over a file its user made read-only is refused, saying so, and the file stays as it was, even when the
// test runs as root, whom the system lets write anything.
TEST(ReportFiles, AFileMadeReadOnlyIsRefusedSayingSo)
{
    const auto r = inventory(20);
    for (const auto& [name, write] : everyOutput()) {
        SCOPED_TRACE(name.toStdString());
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        const QByteArray old("a folha da semana passada");
        ASSERT_TRUE(putBytes(path, old));
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
        const ReportExport done = write(*r, path);
        EXPECT_FALSE(done);
        EXPECT_EQ(done.error.toStdString(),
                  QStringLiteral("O ficheiro \"%1\" está protegido contra escrita: não foi substituído.")
                      .arg(path)
                      .toStdString());
        EXPECT_EQ(contents(path), old);
        EXPECT_EQ(modeOf(path), mode_t(0444));
        EXPECT_EQ(filesIn(dir.path()), QStringList{name});
    }
}

// Each output over a name that leads through a link to a link writes the file at the end, which keeps its mode (one
// its group may write), and each link stays a link.
TEST(ReportFiles, AFileWrittenOverKeepsItsLinksAndMode)
{
    const auto r = inventory(20);
    const mode_t mask = ::umask(022);
    const auto restore = qScopeGuard([mask] { ::umask(mask); });
    for (const auto& [name, write] : everyOutput()) {
        SCOPED_TRACE(name.toStdString());
        QTemporaryDir dir;
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("partilha")));
        const QString path = dir.filePath(name), middle = dir.filePath(QStringLiteral("ligacao"));
        const QString end = dir.filePath(QStringLiteral("partilha/") + name);
        ASSERT_TRUE(putBytes(end, "a folha da semana passada"));
        ASSERT_EQ(::chmod(QFile::encodeName(end).constData(), 0664), 0);
        ASSERT_EQ(::symlink("ligacao", QFile::encodeName(path).constData()), 0);
        ASSERT_EQ(::symlink(QFile::encodeName(QStringLiteral("partilha/") + name).constData(),
                            QFile::encodeName(middle).constData()),
                  0);
        const ReportExport done = write(*r, path);
        ASSERT_TRUE(done) << done.error.toStdString();
        EXPECT_GT(QFileInfo(end).size(), 100);
        EXPECT_EQ(modeOf(end), mode_t(0664));
        EXPECT_TRUE(QFileInfo(path).isSymLink());
        EXPECT_TRUE(QFileInfo(middle).isSymLink());
        EXPECT_EQ(filesIn(dir.filePath(QStringLiteral("partilha"))), QStringList{name});
    }
}

// Whatever a text of the data holds (control characters, XML's own signs, characters no XML document should hold, a
// markup's beginning), the workbook is read back whole: what reads it back refuses no whole export.
TEST(ReportFiles, AnyTextOfTheDataMakesAWholeWorkbook)
{
    QString controls;
    for (ushort c = 1; c < 32; ++c)
        controls += QChar(c);
    Report r(QStringLiteral("Textos"));
    r.detail().setHeight(5).addField(0, 0, 100, 5, QStringLiteral("texto"));
    ReportRows rows({QStringLiteral("texto")});
    for (const QString& text : {controls, QStringLiteral("]]>&<\"'/>"), QString(QString(QChar(0xFFFE)) + QChar(0xFFFF)),
                                QStringLiteral("<![CDATA[ <!-- <?x"), QStringLiteral("</sheetData>")})
        rows.addRow({QVariant(text)});
    r.setRows(rows);
    QTemporaryDir dir;
    const ReportExport exported = r.exportXlsx(dir.filePath(QStringLiteral("textos.xlsx")));
    EXPECT_TRUE(exported) << exported.error.toStdString();
}

// What reads a spreadsheet or a PDF back before it takes its name tells a whole one from one cut anywhere or missing
// a piece in its middle (written again after a moment the disk was full).
TEST(ReportFiles, AWorkbookOrPdfCutAnywhereIsToldFromAWholeOne)
{
    const auto r = inventory(300);
    QTemporaryDir dir;
    const std::vector<std::pair<QString, QString (*)(QIODevice&)>> files = {
        {QStringLiteral("rpt.xlsx"), zipFault},
        {QStringLiteral("rpt.pdf"), pdfFault},
        {QStringLiteral("impressao.pdf"), pdfFault}};
    for (const auto& [name, check] : files) {
        const auto fault = [check](QByteArray bytes) {
            QBuffer file(&bytes);
            return file.open(QIODevice::ReadOnly) ? check(file) : QStringLiteral("(não abriu)");
        };
        SCOPED_TRACE(name.toStdString());
        const auto write = std::find_if(everyOutput().begin(), everyOutput().end(),
                                        [&name](const auto& output) { return output.first == name; });
        ASSERT_TRUE(write->second(*r, dir.filePath(name)));
        const QByteArray bytes = contents(dir.filePath(name));
        EXPECT_EQ(fault(bytes).toStdString(), "");
        // Blanks after a PDF's end are no part of it.
        qsizetype end = bytes.size();
        while (end > 0 && QByteArray(" \r\n").contains(bytes[end - 1]))
            --end;
        for (qsizetype cut = 0; cut < end; cut += std::max<qsizetype>(1, end / 300))
            EXPECT_NE(fault(bytes.first(cut)).toStdString(), "") << "cut at " << cut;
        for (qsizetype cut = std::max<qsizetype>(0, end - 64); cut < end; ++cut)
            EXPECT_NE(fault(bytes.first(cut)).toStdString(), "") << "cut at " << cut;
        for (const qsizetype at : {bytes.size() / 4, bytes.size() / 2, bytes.size() * 3 / 4})
            EXPECT_NE(fault(QByteArray(bytes.first(at) + bytes.sliced(at + 100))).toStdString(), "") << "gap at " << at;
    }
}

} // namespace
