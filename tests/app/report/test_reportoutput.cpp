/*
 * Tests each way a report leaves the program: PDF export checked with external tools (rendered
 * pages read by a barcode decoder, page sizes read by pdfinfo), XLSX and CSV exports read back
 * cell by cell and byte by byte, printing through a QPrinter, and the preview window. Logic code
 * reaches printing and previewing only through ReportOutput's replaceable handlers, and messages
 * only through Ui's handler. Each test that swaps a handler puts the previous one back, so later
 * tests see the program's own routing. Preview tests cover paging, layout that grows in the
 * background, a failure while rows are read, and a print to file that fails.
 */
#include "tests/app/report/reporttest.h"
#include "tests/support/fulldisk.h"
#include "tests/support/modalsteps.h"

#include "app/controls/reportpreview.h"
#include "app/controls/reportprint.h"
#include "app/db.h"
#include "app/filecheck.h"
#include "app/report/reportoutput.h"
#include "app/ui.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollArea>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <map>
#include <optional>

namespace {

TEST(ReportOutput, BarcodesInThePdfDecode)
{
    Report r(QStringLiteral("Códigos"));
    // No rows are set, so the title alone must produce the single page that pdftoppm renders
    // below.
    r.setPrintIfEmpty(true);
    ReportBand& t = r.title().setHeight(120);
    // Twelve digits are given and the decoder reads thirteen: the EAN-13 check digit is added.
    // With weights 1,3,1,3… the weighted sum of 560123456789 is 118, and (10 - 118 % 10) % 10 = 2,
    // giving 5601234567892.
    t.addBarcode(20, 0, 60, 25).setSymbology(ReportBarcode::Symbology::Ean13).setData(QStringLiteral("560123456789"));
    t.addBarcode(20, 40, 90, 20)
        .setSymbology(ReportBarcode::Symbology::Code39)
        .setData(QStringLiteral("TAVIX-123"))
        .setTextPosition(ReportBarcode::TextPosition::Above);
    t.addBarcode(20, 75, 70, 20)
        .setSymbology(ReportBarcode::Symbology::Code128)
        .setData(QStringLiteral("Etiqueta 42"))
        .setTextPosition(ReportBarcode::TextPosition::None);
    // Data the symbology cannot carry prints no bars and stops nothing.
    t.addBarcode(20, 100, 60, 15).setSymbology(ReportBarcode::Symbology::Ean13).setData(QStringLiteral("12AB"));

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("codigos.pdf"));
    ASSERT_TRUE(r.exportPdf(pdf));
    // Renders at 300 dpi so the decoder can resolve the narrowest bars; each page becomes a PNG
    // named with the "pagina" prefix.
    runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"), pdf,
                                         dir.filePath(QStringLiteral("pagina"))});
    const QStringList pngs = QDir(dir.path()).entryList({QStringLiteral("pagina*.png")});
    // One image means one page: the barcode whose data cannot be encoded neither failed the export
    // nor added a page.
    ASSERT_EQ(pngs.size(), 1);
    // With -q the tool prints one "SYMBOLOGY:data" line per symbol it finds, so the undecodable
    // EAN adds no line and three remain.
    QStringList decoded = runTool(QStringLiteral("zbarimg"), {QStringLiteral("-q"), dir.filePath(pngs[0])})
                              .split(u'\n', Qt::SkipEmptyParts);
    // Sorted because the order in which symbols are found on the image is not fixed.
    decoded.sort();
    EXPECT_EQ(decoded, (QStringList{QStringLiteral("CODE-128:Etiqueta 42"), QStringLiteral("CODE-39:TAVIX-123"),
                                    QStringLiteral("EAN-13:5601234567892")}));
    // The readable text: the EAN with its check digit below the bars, Code 39 above, Code 128 none.
    const QStringList lines = foldedLines(pdfPages(pdf).value(0));
    EXPECT_TRUE(lines.contains(QStringLiteral("5601234567892")));
    // The asterisks are Code 39's start and stop characters, shown in the readable text.
    EXPECT_TRUE(lines.contains(QStringLiteral("*TAVIX-123*")));
    EXPECT_FALSE(lines.contains(QStringLiteral("Etiqueta 42")));
}

// A small listing for the spreadsheet exports.
std::unique_ptr<Report> productList()
{
    // Two rows and three columns; the header texts become the first row of both spreadsheets.
    auto r = std::make_unique<Report>(QStringLiteral("Produtos"));
    r->columnHeader().setHeight(6).addText(0, 0, 20, 5, QStringLiteral("CÓDIGO"));
    r->columnHeader().addText(25, 0, 80, 5, QStringLiteral("DESCRIÇÃO"));
    r->columnHeader().addText(120, 0, 40, 5, QStringLiteral("VALOR"));
    r->detail().setHeight(5).addField(0, 0, 20, 5, QStringLiteral("codigo"));
    r->detail().addField(25, 0, 80, 5, QStringLiteral("descricao"));
    // The mask shapes the text of the value (1234.5 becomes "1.234,50 €" in the CSV), while the
    // XLSX keeps the plain number.
    r->detail().addField(120, 0, 40, 5, QStringLiteral("valor")).setMask(QStringLiteral(",#0.00 €"));
    ReportRows rows({QStringLiteral("codigo"), QStringLiteral("descricao"), QStringLiteral("valor")});
    rows.addRow({1, QStringLiteral("Café"), QVariant::fromValue(*Money::parse(u"1234.5"))});
    // The description holds the CSV separator and double quotes, so the CSV must quote the field
    // and double the inner quotes.
    rows.addRow({2, QStringLiteral("Pão; de \"forma\""), QVariant::fromValue(*Money::parse(u"0.3"))});
    r->setRows(rows);
    return r;
}

TEST(ReportOutput, SpreadsheetExportsReadBack)
{
    QTemporaryDir dir;
    auto r = productList();
    const QString xlsx = dir.filePath(QStringLiteral("produtos.xlsx"));
    ASSERT_TRUE(r->exportXlsx(xlsx));
    std::map<QString, bool> numeric;
    // Besides the cell texts, fills numeric with whether each cell was stored as a number.
    const auto cells = xlsxCells(xlsx, &numeric);
    const std::map<QString, QString> expected{
        {QStringLiteral("A1"), QStringLiteral("CÓDIGO")}, {QStringLiteral("B1"), QStringLiteral("DESCRIÇÃO")},
        {QStringLiteral("C1"), QStringLiteral("VALOR")},  {QStringLiteral("A2"), QStringLiteral("1")},
        {QStringLiteral("B2"), QStringLiteral("Café")},   {QStringLiteral("C2"), QStringLiteral("1234.5")},
        {QStringLiteral("A3"), QStringLiteral("2")},      {QStringLiteral("B3"), QStringLiteral("Pão; de \"forma\"")},
        {QStringLiteral("C3"), QStringLiteral("0.3")}};
    EXPECT_EQ(cells, expected);
    // Codes and money values are stored as numbers; descriptions stay text.
    EXPECT_TRUE(numeric[QStringLiteral("C2")]);
    EXPECT_TRUE(numeric[QStringLiteral("A3")]);
    EXPECT_FALSE(numeric[QStringLiteral("B2")]);

    const QString csv = dir.filePath(QStringLiteral("produtos.csv"));
    ASSERT_TRUE(r->exportCsv(csv));
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The CSV starts with a UTF-8 byte order mark, separates fields with ';', ends lines with CR
    // LF, and writes values as their masks show them.
    EXPECT_EQ(f.readAll(), QByteArray("\xEF\xBB\xBF") + QStringLiteral("CÓDIGO;DESCRIÇÃO;VALOR\r\n"
                                                                       "1;Café;1.234,50 €\r\n"
                                                                       "2;\"Pão; de \"\"forma\"\"\";0,30 €\r\n")
                                                            .toUtf8());
    // A path in a folder that does not exist gives false; no folders are created for it.
    EXPECT_FALSE(r->exportXlsx(dir.filePath(QStringLiteral("nao/existe/produtos.xlsx"))));
}

// A spreadsheet export lays out only what it needs, and still gives the rows the whole layout gives: page numbers
// in the rows, group sums, and page breaks moved by texts that stretch over several lines.
TEST(ReportOutput, SpreadsheetRowsAreThoseOfTheWholeLayout)
{
    // Builds the same report with or without a stretching text, so both layouts are compared
    // against their own whole layout.
    const auto make = [](bool stretch) {
        auto r = std::make_unique<Report>(QStringLiteral("Folhas"));
        r->pageHeader().setHeight(8).addText(170, 0, 20, 5).setSystem(ReportSystem::PageNumber);
        r->columnHeader().setHeight(6).addText(0, 0, 20, 5, QStringLiteral("PÁG."));
        r->columnHeader().addText(20, 0, 60, 5, QStringLiteral("TEXTO"));
        r->columnHeader().addText(120, 0, 30, 5, QStringLiteral("VALOR"));
        ReportBand& g = r->addGroup(QStringLiteral("grupo"));
        g.setHeight(6).addField(0, 0, 20, 5, QStringLiteral("grupo"));
        g.groupFooter()
            .setHeight(6)
            .addText(120, 0, 30, 5)
            .setSum(QStringLiteral("valor"))
            .setMask(QStringLiteral(",#0.00 €"));
        r->detail().setHeight(5).addText(0, 0, 20, 5).setSystem(ReportSystem::PageNumber);
        ReportText& text = r->detail().addField(20, 0, 60, 5, QStringLiteral("texto"));
        if (stretch)
            text.setStretch();
        r->detail().addField(120, 0, 30, 5, QStringLiteral("valor")).setMask(QStringLiteral(",#0.00 €"));
        r->detail().addRect(0, 0, 190, 5);
        ReportRows rows({QStringLiteral("grupo"), QStringLiteral("texto"), QStringLiteral("valor")});
        // Groups change every 25 rows (i / 25: rows 1–24 in group 0, 25–49 in group 1, up to 12
        // for row 300); every seventh row repeats its text twelve times, which spreads over
        // several lines only when the text stretches. Values are i × 37 cents, e.g. row 3 is 1,11
        // €.
        for (int i = 1; i <= 300; ++i)
            rows.addRow({i / 25, QStringLiteral("Linha %1 ").arg(i).repeated(i % 7 == 0 ? 12 : 1),
                         QVariant::fromValue(Money::fromCents(i * 37))});
        r->setRows(rows);
        return r;
    };
    QTemporaryDir dir;
    for (const bool stretch : {false, true}) {
        auto r = make(stretch);
        // The whole layout's CSV is the reference; the export that lays out only what it needs
        // must match it byte for byte.
        const ReportDocument whole = r->prepare();
        ASSERT_TRUE(whole.writeCsv(dir.filePath(QStringLiteral("inteiro.csv"))));
        ASSERT_TRUE(r->exportCsv(dir.filePath(QStringLiteral("tabela.csv"))));
        QFile a(dir.filePath(QStringLiteral("inteiro.csv"))), b(dir.filePath(QStringLiteral("tabela.csv")));
        ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        const QByteArray expected = a.readAll();
        EXPECT_EQ(b.readAll(), expected) << "stretch " << stretch;
        // The rows carry their page numbers: the last row is on the last page.
        EXPECT_TRUE(
            expected.trimmed().split('\n').last().startsWith(QByteArray(QByteArray::number(whole.pageCount()) + ';')));
    }
}

// Width and height are in millimetres, with zero meaning the report's default page; pdfinfoSize is
// the text pdfinfo must print for the page.
struct PageCase
{
    double width, height;
    bool landscape;
    const char* pdfinfoSize;
};

class ReportPageSize : public ::testing::TestWithParam<PageCase>
{
};

TEST_P(ReportPageSize, PdfPagesHaveTheReportsSize)
{
    const PageCase c = GetParam();
    Report r;
    // Left unset for zero, so the default size gives A4 in the expectations.
    if (c.width > 0)
        r.setPageSizeMm(c.width, c.height);
    r.setLandscape(c.landscape);
    r.setMargins(1, 1, 6, 0);
    r.setPrintIfEmpty(true);
    r.title().addText(0, 0, 50, 5, QStringLiteral("Tavix"));
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("p.pdf"));
    ASSERT_TRUE(r.exportPdf(pdf));
    const QString info = runTool(QStringLiteral("pdfinfo"), {pdf});
    EXPECT_TRUE(info.contains(QString::fromLatin1(c.pdfinfoSize))) << info.toStdString();
    EXPECT_EQ(foldedLines(pdfPages(pdf).value(0)), QStringList{QStringLiteral("Tavix")});
}

// 85 × 150 mm is 85 / 25.4 × 72 ≈ 241 by 150 / 25.4 × 72 ≈ 425 points; landscape A4 swaps A4's 595
// × 842.
INSTANTIATE_TEST_SUITE_P(Sizes, ReportPageSize,
                         ::testing::Values(PageCase{0, 0, false, "595 x 842 pts (A4)"},
                                           PageCase{0, 0, true, "842 x 595 pts (A4)"},
                                           PageCase{85, 150, false, "241 x 425 pts"}));

TEST(ReportOutput, PrintsThroughAPrinterAndRoutesPreviews)
{
    auto r = productList();
    const ReportDocument doc = r->prepare();
    QTemporaryDir dir;
    // A PDF-format printer stands in a real device, so printReportDocument's output can be read
    // back as text.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("impressora.pdf")));
    ASSERT_TRUE(printReportDocument(doc, printer));
    const QStringList lines = foldedLines(pdfPages(dir.filePath(QStringLiteral("impressora.pdf"))).value(0));
    EXPECT_EQ(lines.value(1), QStringLiteral("1 Café 1.234,50 €"));

    // Logic code only asks for a preview or a print; the handlers decide where it goes.
    int previews = 0;
    QString printedOn;
    // Each setter returns the handler it replaces, which is put back below once both calls are
    // made.
    auto oldPreview = ReportOutput::setPreviewHandler([&](const ReportDocument& d) { previews += d.pageCount(); });
    auto oldPrint = ReportOutput::setPrintHandler([&](const ReportDocument&, const QString& name) {
        printedOn = name;
        return true;
    });
    r->preview();
    // The printer name given to print() reaches the handler unchanged.
    EXPECT_TRUE(r->print(QStringLiteral("EPSON TM-T88")));
    ReportOutput::setPreviewHandler(oldPreview);
    ReportOutput::setPrintHandler(oldPrint);
    // The product list fits one page, so one preview adds one page.
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(printedOn, QStringLiteral("EPSON TM-T88"));
}

TEST(ReportPreviewWindow, NavigatesPagesAtPageWidth)
{
    Report r(QStringLiteral("Listagem de Teste"));
    r.pageHeader().setHeight(8).addText(0, 0, 60, 5, QStringLiteral("Orvane Tavix")).setBold();
    r.pageHeader().addText(150, 0, 20, 5, QStringLiteral("Página"));
    r.pageHeader().addText(170, 0, 20, 5).setSystem(ReportSystem::PageNumber);
    r.detail().setHeight(5).addField(0, 0, 100, 5, QStringLiteral("n"));
    ReportRows rows({QStringLiteral("n")});
    for (int i = 1; i <= 150; ++i)
        rows.addRow({QStringLiteral("Linha de teste %1").arg(i)});
    r.setRows(rows);
    // Built from a finished document, so the page count is known from the start.
    ReportPreview preview(r.prepare());
    preview.resize(1000, 800);
    preview.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
    EXPECT_TRUE(preview.windowState() & Qt::WindowMaximized);
    EXPECT_EQ(preview.windowTitle(), QStringLiteral("Listagem de Teste"));
    auto* label = preview.findChild<QLabel*>(QStringLiteral("pagina"));
    ASSERT_TRUE(label);
    // 150 rows of 5 mm each take three pages here.
    EXPECT_EQ(label->text(), QStringLiteral("Página 1 de 3"));
    auto click = [&](const char* name) {
        auto* b = preview.findChild<QToolButton*>(QString::fromLatin1(name));
        ASSERT_TRUE(b);
        b->click();
    };
    click("seguinte");
    EXPECT_EQ(label->text(), QStringLiteral("Página 2 de 3"));
    click("ultima");
    EXPECT_EQ(label->text(), QStringLiteral("Página 3 de 3"));
    // On the last page the "next" button is disabled.
    EXPECT_FALSE(preview.findChild<QToolButton*>(QStringLiteral("seguinte"))->isEnabled());
    QTest::keyClick(&preview, Qt::Key_PageUp);
    // currentPage() counts from zero: after PageUp from page 3 it is 1, the second page.
    EXPECT_EQ(preview.currentPage(), 1);
    // At page width the page fills the visible width of the view.
    auto* area = preview.findChild<QScrollArea*>(QStringLiteral("area"));
    auto* sheet = preview.findChild<QLabel*>(QStringLiteral("folha"));
    // Dividing by the device pixel ratio gives the page width in logical pixels, the unit of the
    // viewport's width.
    const double shown = sheet->pixmap().width() / sheet->pixmap().devicePixelRatio();
    EXPECT_GT(shown, area->viewport()->width() * 0.8);
    EXPECT_LE(shown, area->viewport()->width());
    // Only when the variable names a file is a picture of the first page saved there.
    if (const QString shot = qEnvironmentVariable("TAVIX_REPORT_SCREENSHOT"); !shot.isEmpty()) {
        click("primeira");
        preview.grab().save(shot);
    }
    click("fechar");
    // "fechar" closes the window.
    EXPECT_FALSE(preview.isVisible());
}

// A long listing: the first page shows at once, the count grows as the rest is laid out behind it, and a jump
// to the last page lays out what is missing.
TEST(ReportPreviewWindow, ShowsTheFirstPageWhileTheRestIsLaidOut)
{
    Report r(QStringLiteral("Listagem Longa"));
    r.pageHeader().setHeight(8).addText(170, 0, 20, 5).setSystem(ReportSystem::PageNumber);
    r.detail().setHeight(5).addField(0, 0, 100, 5, QStringLiteral("n"));
    ReportRows rows({QStringLiteral("n")});
    for (int i = 1; i <= 4000; ++i)
        rows.addRow({QStringLiteral("Linha %1").arg(i)});
    r.setRows(rows);
    const int total = r.prepare().pageCount();
    ASSERT_GT(total, 50);
    const QString last = QStringLiteral("Página %1 de %1").arg(total);

    for (const bool waitForAll : {true, false}) {
        // Pages laid out as they are asked, so the preview can open before the count is final.
        std::unique_ptr<ReportPages> pages = r.pagesAsAsked();
        ReportPreview preview(*pages);
        auto* label = preview.findChild<QLabel*>(QStringLiteral("pagina"));
        ASSERT_TRUE(label);
        EXPECT_LT(pages->laidOut(), total);
        EXPECT_TRUE(label->text().startsWith(QStringLiteral("Página 1 de ")));
        // A count that is still growing ends with "..." in the page label.
        EXPECT_TRUE(label->text().endsWith(QStringLiteral("...")));
        // "Last page" is enabled even before the count is known.
        EXPECT_TRUE(preview.findChild<QToolButton*>(QStringLiteral("ultima"))->isEnabled());
        if (waitForAll) {
            // Shown as it was made, without a window manager to maximise it: the page still takes the view's width.
            preview.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
            // Waits up to 10 seconds for the background layout to reach the end.
            EXPECT_TRUE(QTest::qWaitFor([&] { return pages->isComplete(); }, 10000));
            EXPECT_EQ(label->text(), QStringLiteral("Página 1 de %1").arg(total));
            auto* area = preview.findChild<QScrollArea*>(QStringLiteral("area"));
            auto* sheet = preview.findChild<QLabel*>(QStringLiteral("folha"));
            EXPECT_GT(sheet->pixmap().width() / sheet->pixmap().devicePixelRatio(), area->viewport()->width() * 0.8);
            if (const QString shot = qEnvironmentVariable("TAVIX_REPORT_SCREENSHOT"); !shot.isEmpty())
                preview.grab().save(QString(shot).replace(QLatin1String(".png"), QLatin1String("-longa.png")));
        }
        // In the run that does not wait, this click lays out every missing page before showing the
        // last.
        preview.findChild<QToolButton*>(QStringLiteral("ultima"))->click();
        EXPECT_EQ(label->text(), last);
        EXPECT_EQ(preview.currentPage(), total - 1);
        EXPECT_FALSE(preview.findChild<QToolButton*>(QStringLiteral("seguinte"))->isEnabled());
    }
}

// The rows fail half-way while the rest is laid out behind the first page: one message, the pages so far stay,
// and nothing more is asked of the report (no message on every tick).
TEST(ReportPreviewWindow, AFailureBehindTheFirstPageIsToldOnce)
{
    Report r(QStringLiteral("Listagem Interrompida"));
    // A constant expression: only the number of rows asked matters here.
    r.detail().setHeight(5).addText(0, 0, 100, 5).setExpression([] { return QVariant(QStringLiteral("Linha")); });
    int rows = 0;
    // Called once per row; it gives rows while it returns true and throws on the 1001st call,
    // half-way through a layout of several pages.
    r.setNeedData([&rows] {
        if (++rows > 1000)
            throw DbError(QStringLiteral("Perdeu-se a ligação ao servidor de base de dados."));
        return true;
    });
    QStringList told;
    // Messages are collected and answered Ok, so no modal box blocks the test.
    const Ui::Handler previous = Ui::setHandler([&told](const Ui::Message& m) {
        told << m.text;
        return Ui::Answer::Ok;
    });
    {
        std::unique_ptr<ReportPages> pages = r.pagesAsAsked();
        ReportPreview preview(*pages);
        // Waits up to 30 seconds for the failure to be told.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !told.isEmpty(); }, 30000));
        // Nothing more is asked: no timer of the preview's runs, and a few more turns of the loop ask nothing.
        for (const QTimer* t : preview.findChildren<QTimer*>(Qt::FindDirectChildrenOnly))
            EXPECT_FALSE(t->isActive());
        // The count of rows asked is taken after the message; the extra event loop turns must
        // leave it unchanged.
        const int asked = rows;
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        EXPECT_EQ(rows, asked);
        EXPECT_EQ(told.size(), 1);
        EXPECT_EQ(told.value(0).toStdString(), "Perdeu-se a ligação ao servidor de base de dados.");
        const int laidOut = pages->laidOut();
        // Pages laid out before the failure stay, and more than the first was reached.
        EXPECT_GT(laidOut, 1);
        auto* label = preview.findChild<QLabel*>(QStringLiteral("pagina"));
        EXPECT_EQ(label->text().toStdString(), QStringLiteral("Página 1 de %1").arg(laidOut).toStdString());
        // Printing stays disabled after the failure.
        EXPECT_FALSE(preview.findChild<QToolButton*>(QStringLiteral("imprimir"))->isEnabled());
        // "Last page" goes to the last page laid out and tells nothing again.
        preview.findChild<QToolButton*>(QStringLiteral("ultima"))->click();
        EXPECT_EQ(preview.currentPage(), laidOut - 1);
        EXPECT_EQ(told.size(), 1);
    }
    // Restored after the block, once the preview and its pages are gone.
    Ui::setHandler(previous);
}

// "Imprimir..." in the preview, printing to a file over last week's, on a disk that fills half-way or in the PDF's
// end: the preview says it was not printed and why, and last week's file stays as it was. With room, the file is
// printed and nothing is said.
TEST(ReportPreviewWindow, APrintToAFileThatFailsIsTold)
{
    Report r(QStringLiteral("Listagem de Teste"));
    r.detail().setHeight(5).addField(0, 0, 100, 5, QStringLiteral("n"));
    ReportRows rows({QStringLiteral("n")});
    for (int i = 1; i <= 150; ++i)
        rows.addRow({QStringLiteral("Linha de teste %1").arg(i)});
    r.setRows(rows);
    const ReportDocument doc = r.prepare();
    QTemporaryDir dir;
    // Prints the whole document once to learn its full PDF size, from which each case's room on
    // disk is taken.
    QPrinter measure(QPrinter::HighResolution);
    measure.setOutputFormat(QPrinter::PdfFormat);
    measure.setOutputFileName(dir.filePath(QStringLiteral("inteiro.pdf")));
    ASSERT_TRUE(printReportDocument(doc, measure));
    const qint64 size = QFileInfo(dir.filePath(QStringLiteral("inteiro.pdf"))).size();
    const QString path = dir.filePath(QStringLiteral("impressao.pdf"));
    const QByteArray old("a impressão da semana passada");
    QStringList told;
    const Ui::Handler previous = Ui::setHandler([&told](const Ui::Message& m) {
        told << m.title + u'|' + m.text;
        return Ui::Answer::Ok;
    });
    const auto restore = qScopeGuard([&previous] { Ui::setHandler(previous); });
    // Half the size fails mid-write; size - 16 fails near the PDF's end; zero sets no limit, so
    // the print succeeds.
    for (const qint64 room : {size / 2, size - 16, qint64(0)}) {
        SCOPED_TRACE(testing::Message() << room << " of " << size << " bytes");
        {
            // The file holds earlier content, which a failed print must leave untouched.
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(old) == old.size());
        }
        told.clear();
        ReportPreview preview(doc);
        preview.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
        // The dialog prints to the file, its last choice of printer.
        ModalSteps steps({[&path](QWidget* w) {
            auto* printers = w->findChild<QComboBox*>(QStringLiteral("printers"));
            auto* name = w->findChild<QLineEdit*>(QStringLiteral("filename"));
            if (printers && name) {
                printers->setCurrentIndex(printers->count() - 1);
                name->setText(path);
            }
            static_cast<QDialog*>(w)->accept();
        }});
        {
            // The disk limit lives only in this block, so the file is read back below with no
            // limit.
            std::optional<FullDisk> disk;
            if (room > 0) {
                ASSERT_TRUE(disk.emplace(room).holds());
            }
            preview.findChild<QToolButton*>(QStringLiteral("imprimir"))->click();
        }
        EXPECT_TRUE(steps.done());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray printed = f.readAll();
        if (room > 0) {
            // One message, titled "Aviso", says the report was not printed and why.
            ASSERT_EQ(told.size(), 1);
            EXPECT_TRUE(told[0].startsWith(QStringLiteral("Aviso|O relatório não foi impresso.\nNão foi possível ")))
                << told[0].toStdString();
            EXPECT_EQ(printed, old);
        } else {
            EXPECT_EQ(told, QStringList());
            f.seek(0);
            // An empty answer means the PDF written with room reads as a valid file.
            EXPECT_EQ(pdfFault(f).toStdString(), "");
        }
        // Hidden files are listed too, so no temporary file is left beside the two PDFs.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                  (QStringList{QStringLiteral("impressao.pdf"), QStringLiteral("inteiro.pdf")}));
    }
}

} // namespace
