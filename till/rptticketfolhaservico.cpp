/*
 * Prints a service sheet: one row per service product, with a tick box, its code as a barcode or
 * as text, an optional price and its description. The constructor lays out the bands and attaches
 * the rows of ServiceSheetQuery. The detail hook then chooses, row by row, between EAN-13, another
 * symbology or plain text. HasServiceSheet tells whether any product would be listed, and
 * PrintServiceSheetChoice uses this layout only when FormatFS is 1.
 */
#include "till/rptticketfolhaservico.h"

#include "app/clock.h"
#include "app/devices/document.h"
#include "app/report/zintbarcode.h"
#include "app/settings.h"
#include "till/receipt.h"

#include <QLocale>

namespace {

// The barcode column's bars and, in their place, a code no symbology here can hold.
constexpr double BarsX = 30, BarsW = 48;

} // namespace

// Only entries whose code matches a product are counted.
bool HasServiceSheet(const Db& db)
{
    return db.scalar(
                 QStringLiteral("SELECT COUNT(*) FROM folhaservicos AS f JOIN produtos AS p ON f.codigo = p.codigo"))
               .toInt() > 0;
}

Trptticketfolhaservico::Trptticketfolhaservico(const Db& db) : r(QStringLiteral("Ticket"))
{
    ReportFont font;
    font.family = QStringLiteral("Tahoma");
    r.setFont(font);
    r.setMargins(10, 10, 10, 10);

    ReportBand& header = r.pageHeader().setHeight(7);
    header.addText(0, 0, 20, 5, QStringLiteral("Página Nº"));
    header.addText(20, 0, 20, 5).setSystem(ReportSystem::PageNumber);
    header.addText(60, 0, 70, 5, QStringLiteral("Orvane Tavix")).setBold().setAlignment(Qt::AlignHCenter);
    header.addText(150, 0, 40, 5).setSystem(ReportSystem::PageNumber).setAlignment(Qt::AlignRight);

    ReportBand& title = r.title().setHeight(14);
    title.addText(0, 0, 120, 7, QStringLiteral("Folha de Serviços")).setBold().setFontSize(12);
    // The timestamp is taken when the sheet is built, not when it prints.
    title.addText(0, 7, 120, 5, QLocale().toString(Clock::now(), QStringLiteral("dd/MM/yyyy HH:mm:ss")));

    ReportBand& columns = r.columnHeader().setHeight(7);
    columns.addText(0, 0, 28, 5, QStringLiteral("[X] Assinalar")).setBold();
    columns.addText(BarsX, 0, BarsW, 5, QStringLiteral("Código")).setBold();
    columns.addText(82, 0, 25, 5, QStringLiteral("Preço")).setBold().setAlignment(Qt::AlignRight);
    columns.addText(112, 0, 78, 5, QStringLiteral("Descrição")).setBold();
    columns.addHLine(0, 6, 190);

    // The 20 mm height leaves room for the 15 mm bars below the symbology caption.
    ReportBand& d = r.detail().setHeight(20);
    d.addText(0, 4, 28, 10, QStringLiteral("[       ]")).setFontSize(18);
    d.addText(BarsX, 0.5, BarsW, 3, QString(), QStringLiteral("simbologia")).setFontSize(6);
    ReportBarcode& bars = d.addBarcode(BarsX, 3.5, BarsW, 15, QStringLiteral("image1"));
    bars.setField(QStringLiteral("codbarras")).setFontSize(7);
    ReportText& asText = d.addText(BarsX, 6, BarsW, 6, QString(), QStringLiteral("codbarrastexto"));
    ReportText& price = d.addText(82, 6, 25, 6, QString(), QStringLiteral("preco"));
    price.setField(QStringLiteral("precovenda")).setMask(QStringLiteral("#0.00 €")).setAlignment(Qt::AlignRight);
    d.addText(112, 6, 78, 6).setField(QStringLiteral("descricao")).setWordWrap();
    // Captures references to elements owned by r, so the hook is only valid while this sheet
    // exists.
    d.setBeforePrint([this, &bars, &asText, &price] {
        const QString code = r.field(QStringLiteral("codbarras")).toString().trimmed();
        // EAN-13 where the code is one; anything else in a symbology that holds it as typed, or as text.
        const std::optional<ReportBarcode::Symbology> s = BarcodeSymbologyFor(ReportBarcode::Symbology::Ean13, code);
        const bool ean = s == ReportBarcode::Symbology::Ean13;
        bars.setEnabled(s.has_value());
        if (s)
            bars.setSymbology(*s);
        // The code prints as text only when no symbology can hold it. An empty code shows neither
        // bars nor text.
        asText.setEnabled(!s && !code.isEmpty());
        asText.setText(code);
        // Any symbology other than EAN-13 is captioned "Code 128".
        r.text(QStringLiteral("simbologia"))
            .setText(s ? (ean ? QStringLiteral("EAN-13") : QStringLiteral("Code 128")) : QString());
        // The price is hidden on rows where mostrapreco is zero.
        price.setEnabled(r.field(QStringLiteral("mostrapreco")).toInt() != 0);
        // The hook always returns true, so every row prints.
        return true;
    });
    r.setRows(ReportRows::fromQuery(db, ServiceSheetQuery));
}

void PrintServiceSheetChoice(const Db& db)
{
    // Any other FormatFS value hands the job to PrintServiceSheet.
    if (settings().FormatFS != 1) {
        PrintServiceSheet(db);
        return;
    }
    Trptticketfolhaservico sheet(db);
    // A failed print raises DocFileError with a message for the user.
    if (!sheet.r.print())
        throw DocFileError(QStringLiteral("Não foi possível imprimir a folha de serviços."));
}
