/*
 * Builds a one-page preview of a product's shelf label on a 70 by 45 page with 2 margins on every
 * side. Every element sits in the title band at fixed positions. The report is built with no data
 * rows, so it is set to print when empty and the band still shows.
 */
#include "masterdata/productlabel.h"

#include "app/report/zintbarcode.h"

std::unique_ptr<Report> ProductLabelReport(const LabelSettings& s, const ProductLabelData& d)
{
    auto r = std::make_unique<Report>(QStringLiteral("Etiqueta"));
    r->setPageSizeMm(70, 45);
    r->setMargins(2, 2, 2, 2);
    r->setPrintIfEmpty(true);
    ReportBand& b = r->title();
    b.setHeight(41).setFrame(true);
    b.addText(1, 1, 64, 5, s.Titulo, QStringLiteral("titulo")).setBold();
    b.addText(1, 6, 20, 4, QStringLiteral("Cod. Artigo"));
    b.addText(25, 6, 40, 4, d.codigo, QStringLiteral("codigo"));
    // The same slot shows either the reference or the description, depending on the label
    // settings.
    b.addText(1, 10, 64, 5, s.ByReference ? d.referencia : d.descricao, QStringLiteral("descricao")).setBold();
    b.addText(1, 16, 12, 5, QStringLiteral("Euro"));
    // The price text is printed as the editor gives it, with only the euro sign appended.
    b.addText(13, 15, 40, 7, d.preco + QStringLiteral("€"), QStringLiteral("preco")).setBold().setFontSize(14);
    // The bars read back as the code stored: EAN-13 where it is one, else a symbology that holds it as it stands.
    if (const auto bars = BarcodeSymbologyFor(ReportBarcode::Symbology::Ean13, d.codbarras))
        b.addBarcode(12, 23, 40, 13, QStringLiteral("barcode")).setSymbology(*bars).setData(d.codbarras.trimmed());
    b.addText(1, 36, 64, 4, QStringLiteral("Iva à ") + d.iva, QStringLiteral("iva"));
    return r;
}
