/*
 * Builds the shelf-label sheet as a four-column report. Its framed 30 mm detail band is one label
 * holding the wrapped bold description, a fixed P.V.P caption, and the sale price. It prints even
 * with no rows.
 */
#include "backoffice/reports/rptlistetiq.h"

std::unique_ptr<Report> ShelfLabelSheetReport(ReportRows rows)
{
    auto r = std::make_unique<Report>(QStringLiteral("Etiquetas"));
    r->setMargins(10, 14, 25, 25);
    r->setColumns(4, 0);
    r->setPrintIfEmpty(true);
    ReportBand& label = r->detail().setHeight(30).setFrame(true);
    label.addField(1.5, 1.5, 37, 21, QStringLiteral("descricao")).setBold().setFontSize(9).setWordWrap();
    label.addText(1.5, 24, 12, 5, QStringLiteral("P.V.P")).setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The price field ends at 38.5 mm, the same right edge as the description above it.
    label.addField(13.5, 24, 25, 5, QStringLiteral("precovenda"))
        .setMask(QStringLiteral("#0.00 €"))
        .setBold()
        .setFontSize(10)
        .setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    r->setRows(std::move(rows));
    return r;
}
