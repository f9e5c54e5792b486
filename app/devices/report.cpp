/*
 * Lays out the graphic-mode receipt page. TicketReportPage turns the document's lines into one
 * TicketBand per printed line. Treport builds the Report, whose detail band is fed those bands one
 * at a time by needData and beforePrint callbacks that share m_current. Drawer and cut markers
 * only switch on the column header and summary bands, and PrintTicketReportPage sends the matching
 * raw commands through RawPrinter around the printed page.
 */
#include "app/devices/report.h"

#include "app/devices/document.h"
#include "app/devices/printer.h"
#include "app/inifile.h"
#include "app/notice.h"
#include "app/settings.h"

#include <QFile>

namespace {

// The page was drawn in screen pixels.
constexpr double mmFromPx(double px)
{
    // Assumes 96 pixels per inch, so a 15-pixel band is 15 × 25.4 / 96 ≈ 3.97 mm.
    return px * 25.4 / 96.0;
}

// The printer's own 40-column font is not available: a monospaced one small enough for 40 columns
// in the line's width.
const QString LineFont = QStringLiteral("DejaVu Sans Mono");
constexpr double LinePoints = 8.5;

} // namespace

TicketPageLayout TicketReportPage(const QList<QByteArray>& lines)
{
    TicketPageLayout page;
    TicketBand state; // the line's caption, style and the barcode band as the markers left them
    qsizetype pos = 0;
    while (pos < lines.size()) {
        // The inner loop swallows marker lines until a text line or a cut makes a band, so markers
        // only shape the next band. Markers at the end of the list still make one: {"A", SetBold}
        // gives "A" and then a bold empty band read past the end.
        for (;;) {
            // Reading past the end yields an empty line.
            const QByteArray line = pos < lines.size() ? lines[pos] : QByteArray();
            ++pos;
            if (line == DocMarker::SetBold) {
                state.bold = true;
            } else if (line == DocMarker::UnsetBold) {
                state.bold = false;
            } else if (line == DocMarker::OpenDrawer) {
                page.drawer = true;
            } else if (line == DocMarker::SetBarcode) {
                state.barcode = true;
                state.lineEnabled = false;
            } else if (line == DocMarker::UnsetBarcode) {
                state.barcode = false;
                state.lineEnabled = true;
            } else if (line == DocMarker::Cut) {
                // The state's text is kept after its band, so {"TOTAL", Cut} gives two bands that
                // both read TOTAL.
                page.cut = true;
                page.bands.push_back(state);
                break;
            } else {
                state.text = IniFile::decodeWindows1252(line);
                page.bands.push_back(state);
                break;
            }
        }
    }
    return page;
}

Treport::Treport(const QList<QByteArray>& lines) : R(QStringLiteral("Tavix_Doc")), m_layout(TicketReportPage(lines))
{
    R.setPageSizeMm(85.0, 150.0);
    R.setMargins(1.0, 1.0, 6.0, 0.0);
    ReportFont font;
    font.family = QStringLiteral("Arial");
    // 13 pixels at 96 per inch is 13 × 72 / 96 = 9.75 points.
    font.size = 9.75; // 13 pixels
    R.setFont(font);
    R.setPrintIfEmpty(true);

    R.title().setName(QStringLiteral("titulo")).setHeight(mmFromPx(120));
    R.title().addImage(0, 0, 0, 0, QStringLiteral("imagem")).setMode(ReportImage::Mode::Stretch);
    R.columnHeader().setName(QStringLiteral("ColumnHeaderBand1")).setHeight(mmFromPx(17)).setEnabled(m_layout.drawer);

    ReportBand& detail = R.detail().setName(QStringLiteral("DetailBand1")).setHeight(mmFromPx(15));
    ReportText& linha = detail.addText(0, 0, mmFromPx(281), mmFromPx(15), QString(), QStringLiteral("linha"));
    linha.setWordWrap().setFontFamily(LineFont).setFontSize(LinePoints).setAlignment(Qt::AlignLeft);
    // The callbacks capture this and a reference to linha, so the Treport must stay at its address
    // until R has printed. needData has already advanced m_current by the time a detail band
    // prints.
    detail.setBeforePrint([this, &linha] {
        const TicketBand& band = m_layout.bands[size_t(m_current)];
        linha.setText(band.text).setBold(band.bold);
        linha.setEnabled(band.lineEnabled);
        return true;
    });

    ReportBand& codbar = detail.addChild(QStringLiteral("codbar")).setHeight(mmFromPx(36));
    codbar.addBarcode(0, 0, mmFromPx(122), mmFromPx(34), QStringLiteral("image1"))
        .setSymbology(ReportBarcode::Symbology::Code39)
        .setCheckDigit(false)
        .setTextPosition(ReportBarcode::TextPosition::None)
        .setExpression([] { return QVariant(doc().DocBarcodeText); });
    // The barcode child prints only under a band whose state had the barcode marker. Every barcode
    // shows the same DocBarcodeText, read at print time.
    codbar.setBeforePrint([this] { return m_layout.bands[size_t(m_current)].barcode; });

    R.summary().setName(QStringLiteral("SummaryBand1")).setHeight(mmFromPx(18)).setEnabled(m_layout.cut);

    // m_current starts at -1, so each call steps to the next band: with three bands it answers
    // true three times and then false, and with none the detail never prints.
    R.setNeedData([this] {
        if (m_current + 1 >= int(m_layout.bands.size()))
            return false;
        ++m_current;
        return true;
    });
    RBeforePrint();
}

void Treport::RBeforePrint()
{
    QString logo;
    if (QFile::exists(QStringLiteral("logotipo.bmp")))
        logo = QStringLiteral("logotipo.bmp");
    else if (QFile::exists(QStringLiteral("logotipo.jpg")))
        logo = QStringLiteral("logotipo.jpg");
    // The cast relies on "imagem" being the ReportImage added to the title in the constructor.
    auto* imagem = static_cast<ReportImage*>(R.element(QStringLiteral("imagem")));
    // The .bmp file wins when both exist, and a file that fails to load counts as no logo.
    m_hasLogo = !logo.isEmpty() && imagem->load(logo);
    if (m_hasLogo) {
        const QSizeF size = ReportImage::naturalSizeMm(imagem->image());
        imagem->setGeometry(QRectF(QPointF(0, 0), size));
        // The title band takes the picture's natural height instead of the 120-pixel default.
        R.title().setHeight(size.height());
    }
    R.title().setEnabled(m_hasLogo);
}

void PrintTicketReportPage()
{
    Treport report(ReadDocumentLines(DocumentTextFile));
    // The drawer is kicked in its own raw job before the page prints, even if printing then fails.
    if (report.layout().drawer)
        OpenCashDrawer();
    if (!report.R.print(settings().PosPrinterName)) {
        tellOperator(Notice::error(
            QStringLiteral("Não foi possível imprimir na impressora \"%1\".").arg(settings().PosPrinterName)));
        return;
    }
    // Only the cut command is sent, without the feeds of CutLineFeeds, and only after the page
    // printed, since a failed print returns earlier.
    if (report.layout().cut) {
        RawPrinter printer;
        if (printer.RawPrinterOpen()) {
            printer.RawPrinterWrite(EscPos::CutCommand);
            printer.RawPrinterClose();
        }
    }
}
