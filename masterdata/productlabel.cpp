#include "masterdata/productlabel.h"

#include "app/dbrow.h"
#include "app/report/zintbarcode.h"

#include <QSqlRecord>

std::unique_ptr<Report> ProductLabelReport(const Db& db, const ProductLabelData& d)
{
    QString title;
    bool byReference = false;
    const QList<QSqlRecord> cfg = db.rows(QStringLiteral("SELECT texto, textoeti FROM configuracao LIMIT 1"));
    if (!cfg.isEmpty()) {
        const DbRow r(cfg[0]);
        title = r.toString(QStringLiteral("texto"));
        byReference = r.toBool(QStringLiteral("textoeti"));
    }
    auto r = std::make_unique<Report>(QStringLiteral("Etiqueta"));
    r->setPageSizeMm(70, 45);
    r->setMargins(2, 2, 2, 2);
    r->setPrintIfEmpty(true);
    ReportBand& b = r->title();
    b.setHeight(41).setFrame(true);
    b.addText(1, 1, 64, 5, title, QStringLiteral("titulo")).setBold();
    b.addText(1, 6, 20, 4, QStringLiteral("Cod. Artigo"));
    b.addText(25, 6, 40, 4, d.codigo, QStringLiteral("codigo"));
    b.addText(1, 10, 64, 5, byReference ? d.referencia : d.descricao, QStringLiteral("descricao")).setBold();
    b.addText(1, 16, 12, 5, QStringLiteral("Euro"));
    b.addText(13, 15, 40, 7, d.preco + QStringLiteral("€"), QStringLiteral("preco")).setBold().setFontSize(14);
    // The bars read back as the code stored: EAN-13 where it is one, else a symbology that holds it as it stands.
    if (const auto s = BarcodeSymbologyFor(ReportBarcode::Symbology::Ean13, d.codbarras))
        b.addBarcode(12, 23, 40, 13, QStringLiteral("barcode")).setSymbology(*s).setData(d.codbarras.trimmed());
    b.addText(1, 36, 64, 4, QStringLiteral("Iva à ") + d.iva, QStringLiteral("iva"));
    return r;
}
