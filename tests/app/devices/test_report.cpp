/*
 * Tests how the marker lines of the document file become a graphic receipt page, and how graphic
 * mode prints that page. TicketReportPage is fed marker lists directly and checked band by band.
 * The GraphicPrint fixture sets printer type 2, points the printer name at a capture file and
 * swaps in a ReportOutput print handler that records each printed ReportDocument and printer name
 * and reports success or failure from m_printerWorks. The drawer kick and the cut still go as
 * bytes to the capture file, so tests check both the recorded page and those raw bytes.
 */
#include "app/devices/printer.h"
#include "app/devices/report.h"
#include "app/report/reportoutput.h"
#include "tests/app/devices/devicetest.h"

#include <QImage>
#include <QProcess>
#include <QStandardPaths>

namespace {

using ReceiptPage = DeviceTest;

// Turns C strings into the QList<QByteArray> that TicketReportPage takes, the same shape as lines
// read back from the document file.
QList<QByteArray> lines(std::initializer_list<const char*> l)
{
    QList<QByteArray> out;
    for (const char* s : l)
        out << QByteArray(s);
    return out;
}

// Uses no fixture: TicketReportPage is called on lines held in memory, with no files or settings
// involved.
TEST(TicketPageLayout, MarkersShapeTheBands)
{
    // The marker lines yield no text of their own: drawer and cut become page flags, and bold and
    // barcode mark the bands that follow them.
    const TicketPageLayout page = TicketReportPage(lines(
        {"#OPENDRAWER", "#SETBOLD", "Loja", "#UNSETBOLD", "Pão", "#SETBARCODE", "", "#UNSETBARCODE", "", "#CUT"}));
    EXPECT_TRUE(page.drawer);
    EXPECT_TRUE(page.cut);
    struct Band
    {
        const char* text;
        bool bold, line, barcode;
    };
    // Traced: the ten lines give five bands: "Loja" in bold, "Pão", the empty line between the
    // barcode markers as a barcode band with no line, the empty line after #UNSETBARCODE, and one
    // more blank band from the cut.
    const Band expected[] = {
        {"Loja", true, true, false}, {"Pão", false, true, false},
        {"", false, false, true},                              // the empty band above the barcode
        {"", false, true, false},    {"", false, true, false}, // the cut repeats the last line: one blank band more
    };
    ASSERT_EQ(page.bands.size(), std::size(expected));
    for (size_t i = 0; i < page.bands.size(); ++i) {
        EXPECT_EQ(page.bands[i].text, QString::fromLatin1(expected[i].text)) << i; // file bytes are Windows-1252
        EXPECT_EQ(page.bands[i].bold, expected[i].bold) << i;
        EXPECT_EQ(page.bands[i].lineEnabled, expected[i].line) << i;
        EXPECT_EQ(page.bands[i].barcode, expected[i].barcode) << i;
    }

    // Markers at the end read past it: one empty band. Nothing at all: no band, no drawer, no cut.
    const TicketPageLayout tail = TicketReportPage(lines({"fim", "#SETBOLD"}));
    // "fim" followed by a trailing #SETBOLD still gives a second band, empty and bold.
    ASSERT_EQ(tail.bands.size(), 2u);
    EXPECT_EQ(tail.bands[1].text, QString());
    EXPECT_TRUE(tail.bands[1].bold);
    const TicketPageLayout empty = TicketReportPage({});
    EXPECT_TRUE(empty.bands.empty());
    EXPECT_FALSE(empty.drawer || empty.cut);
}

class GraphicPrint : public DeviceTest
{
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        settings().PosPrinterType = 2;
        settings().PosPrinterName = captureFile();
        // The handler stands in for the real printer, so no page reaches a device. The handler it
        // replaces is kept so that TearDown can put it back before DeviceTest tears down.
        m_previous = ReportOutput::setPrintHandler([this](const ReportDocument& d, const QString& name) {
            m_printed.push_back(d);
            m_printerNames << name;
            return m_printerWorks;
        });
    }
    void TearDown() override
    {
        ReportOutput::setPrintHandler(m_previous);
        DeviceTest::TearDown();
    }
    static void writeReceipt() { writeSampleReceipt(QStringLiteral("Pão de Ló                  3.50")); }
    // Writes a solid image under the given name in the working directory. An ASSERT failure here
    // ends only this helper, not the calling test.
    static void picture(const QString& name, QSize size, const char* format)
    {
        QImage img(size, QImage::Format_RGB32);
        img.fill(Qt::darkBlue);
        ASSERT_TRUE(img.save(name, format));
    }
    // The pictures on the page, by their pixel size.
    static QList<QSize> images(const ReportDocument& d)
    {
        QList<QSize> out;
        for (const ReportItem& item : d.pages.at(0).items)
            if (item.kind == ReportItem::Kind::Image)
                out << item.image->size();
        return out;
    }

    std::vector<ReportDocument> m_printed;
    QStringList m_printerNames;
    bool m_printerWorks = true;
    ReportOutput::PrintHandler m_previous;
};

TEST_F(GraphicPrint, PrintsThePageWithDrawerAndCutAroundIt)
{
    // Both logo files exist, and the expected single 200x60 image shows that the BMP is chosen
    // over the JPG.
    picture(QStringLiteral("logotipo.bmp"), QSize(200, 60), "BMP");
    picture(QStringLiteral("logotipo.jpg"), QSize(90, 90), "JPG");
    writeReceipt();
    ASSERT_EQ(m_printed.size(), 1u);
    EXPECT_EQ(m_printerNames[0], settings().PosPrinterName);
    const ReportDocument& page = m_printed[0];
    EXPECT_EQ(page.pageSizeMm, QSizeF(85, 150));
    EXPECT_EQ(images(page), QList<QSize>{QSize(200, 60)}); // the bitmap wins
    // The text itself travels only in the page; the capture file gets the kick before the page and
    // the cut after it.
    EXPECT_EQ(readAll(settings().PosPrinterName), EscPos::DrawerKick + EscPos::CutCommand);
    EXPECT_TRUE(m_ui.shown().isEmpty());

    // On paper: the lines, and a barcode that reads back.
    const QString pdf = path(QStringLiteral("talao.pdf"));
    ASSERT_TRUE(page.writePdf(pdf));
    QProcess text;
    // -layout keeps the columns, and "-" sends the extracted text to standard output. Accented
    // letters are checked folded, as the document file holds them.
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(10000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(printed.contains(QStringLiteral("Loja da Esquina"))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("Pao de Lo"))) << printed.toStdString();
    // pageTexts reads the page's text items directly, so exact spacing can be checked here, which
    // the PDF extraction would not keep reliably.
    EXPECT_TRUE(page.pageTexts(0).contains(QStringLiteral("Pao de Lo                  3.50")));
    EXPECT_TRUE(page.pageTexts(0).contains(QString(40, u'-'))); // forty columns fit on one line

    // The skip comes only at this point, so every check above still runs on machines without
    // zbarimg.
    if (QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty())
        GTEST_SKIP() << "zbarimg missing";
    // Renders the PDF at 300 dpi to talao.png; -singlefile keeps a page number out of the file
    // name.
    QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"),
                                                   QStringLiteral("-singlefile"), pdf, path(QStringLiteral("talao"))});
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("-q"), path(QStringLiteral("talao.png"))});
    ASSERT_TRUE(zbar.waitForFinished(10000));
    EXPECT_EQ(QString::fromUtf8(zbar.readAllStandardOutput()).trimmed(), QStringLiteral("CODE-39:TK 1/12"));
}

TEST_F(GraphicPrint, LogoRule)
{
    struct Case
    {
        bool bmp, jpg, brokenBmp;
        QList<QSize> expected;
    };
    // The last case has a valid JPG next to the broken BMP, and still no logo appears, so the JPG
    // is not used as a fallback.
    const Case cases[] = {
        {false, true, false, {QSize(90, 90)}},
        {false, false, false, {}},
        {true, true, true, {}}, // an unreadable bitmap leaves the page without a logo
    };
    for (const auto& c : cases) {
        // Both files are removed on every round so that one case's logos cannot carry over into
        // the next.
        QFile::remove(QStringLiteral("logotipo.bmp"));
        QFile::remove(QStringLiteral("logotipo.jpg"));
        if (c.jpg)
            picture(QStringLiteral("logotipo.jpg"), QSize(90, 90), "JPG");
        if (c.bmp) {
            QFile f(QStringLiteral("logotipo.bmp"));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            // The file starts like a bitmap but cannot be decoded.
            f.write("BM not really a bitmap");
        }
        m_printed.clear();
        DocBegin();
        DocLine(QStringLiteral("Recibo"));
        DocPrint();
        ASSERT_EQ(m_printed.size(), 1u);
        EXPECT_EQ(images(m_printed[0]), c.expected) << c.bmp << c.jpg;
        EXPECT_TRUE(m_printed[0].pageTexts(0).contains(QStringLiteral("Recibo")));
    }
    EXPECT_TRUE(m_ui.shown().isEmpty());
}

TEST_F(GraphicPrint, PrinterFailureIsShownAndTheDocumentStays)
{
    // The handler now reports failure, so the page counts as not printed.
    m_printerWorks = false;
    writeReceipt();
    ASSERT_EQ(m_ui.shown().size(), 1);
    EXPECT_EQ(m_ui.shown()[0].title, QStringLiteral("Aviso"));
    EXPECT_TRUE(readAll(DocumentTextFile).contains("Loja da Esquina"));
    EXPECT_EQ(readAll(settings().PosPrinterName), EscPos::DrawerKick); // no cut for a page that did not print
}

} // namespace
