/*
 * Builds the report layouts of the stock listings and of the inventory sheet. framedStock gives
 * each one the shared listing frame, with no captions and no date, and the title at 12 pt.
 * stockReport takes the title from StockReportKinds by the enum's position and lays out the
 * columns; only the Total kind is landscape, with two euro columns and a summary of "total".
 * inventorySheetReport adds a title band for the date and signature, a heading for each family,
 * and boxes for counts written by hand, and it is the only builder that takes its rows.
 */
#include "backoffice/reports/stockreports.h"

#include "app/report/listingframe.h"

namespace {

// Used for the quantity and euro columns of both reports.
const Qt::Alignment StockRight = Qt::AlignRight;

// The frame of these listings: "Orvane Tavix", "Página Nº", the title alone at 12 pt and the company's footer.
std::unique_ptr<Report> framedStock(const QString& title, bool landscape)
{
    auto r = std::make_unique<Report>(title);
    r->setLandscape(landscape);
    ListingFrameOptions o;
    o.captions = false;
    o.withDate = false;
    o.pageCaption = QStringLiteral("Página Nº");
    setListingFrame(*r, title, {}, o);
    // The size is set after setListingFrame, which lays out the frame, so that it applies to the
    // frame's text named "titulo".
    r->text(QStringLiteral("titulo")).setFontSize(12);
    return r;
}

} // namespace

const QList<StockReportKind>& StockReportKinds()
{
    // stockReport indexes this list with int(StockReport), so the entries must stay in the enum's
    // order, InStock at 0 through Total at 5.
    static const QList<StockReportKind> kinds = {
        {StockReport::InStock, QStringLiteral("Trptprodstock"), QStringLiteral("Listagem Geral de Produtos em Stock")},
        {StockReport::Negative, QStringLiteral("Trptprodstockneg"),
         QStringLiteral("Listagem de Produtos com Stock Negativo")},
        {StockReport::WithinLimits, QStringLiteral("Trptprodstocklim"),
         QStringLiteral("Listagem de Stocks dentros dos Limites")},
        {StockReport::AboveMaximum, QStringLiteral("Trptprodstockmax"),
         QStringLiteral("Listagem de Produtos com Stock acima do limite máximo")},
        {StockReport::BelowMinimum, QStringLiteral("Trptprodstockmin"),
         QStringLiteral("Listagem de Produtos com Stock abaixo do limite mínimo")},
        {StockReport::Total, QStringLiteral("Trptstocktotal"),
         QStringLiteral("Listagem do Total de Produtos em Stock")},
    };
    return kinds;
}

std::unique_ptr<Report> stockReport(StockReport which)
{
    // Total is the only kind that is landscape and has the cost columns.
    const bool total = which == StockReport::Total;
    std::unique_ptr<Report> r = framedStock(StockReportKinds()[int(which)].title, total);
    // The widths fill the page. In portrait they add up to 25+75+30+30+30 = 190. For Total they
    // add up to 25+92+30+30+30+35+35 = 277, the length of the summary line below.
    QList<ListingColumn> cols = {{QStringLiteral("CÓDIGO"), QStringLiteral("codigo"), 25},
                                 {QStringLiteral("DESCRIÇÃO"), QStringLiteral("produto"), total ? 92.0 : 75.0},
                                 {QStringLiteral("Stock Mínimo"), QStringLiteral("stkmin"), 30, QtyMask, StockRight},
                                 {QStringLiteral("Stock Máximo"), QStringLiteral("stkmax"), 30, QtyMask, StockRight},
                                 {QStringLiteral("Existência"), QStringLiteral("existencia"), 30, QtyMask, StockRight}};
    if (total) {
        cols.append({QStringLiteral("PREÇO CUSTO"), QStringLiteral("precoun"), 35, EuroMask, StockRight});
        cols.append({QStringLiteral("TOTAL S/ IVA"), QStringLiteral("total"), 35, EuroMask, StockRight});
    }
    addColumns(&r->columnHeader(), r->detail(), cols);
    if (total) {
        ReportBand& s = r->summary().setHeight(8);
        s.addHLine(0, 0.5, 277);
        s.addText(0, 1.5, 40, 5, QStringLiteral("TOTAIS")).setBold();
        // The sum goes under the "total" column at the same 1.5 offset as the TOTAIS label.
        addSumUnder(s, cols, QStringLiteral("total"), QStringLiteral(",#0.00€"), 1.5);
    }
    return r;
}

std::unique_ptr<Report> inventorySheetReport(ReportRows rows, const QString& dateText)
{
    auto r = framedStock(QStringLiteral("Folha de Inventário"), false);
    // The date and "Realizado por" lines sit at 9 and 16 in the title band, and the band is grown
    // to 25 so they fit.
    ReportBand& t = *r->titleBand();
    t.addText(0, 9, 45, 5, QStringLiteral("Data de Inventário :"));
    t.addText(45, 9, 40, 5, dateText, QStringLiteral("data"));
    t.addText(0, 16, 45, 5, QStringLiteral("Realizado por :"));
    t.addHLine(45, 20.5, 90);
    t.setHeight(25);

    // The last four columns have no field: they only give the captions, and the detail band draws
    // the signs and boxes under them. The widths add up to 22+80+22+8+25+8+25 = 190.
    const QList<ListingColumn> cols = {{QStringLiteral("CÓDIGO"), QStringLiteral("codigo"), 22},
                                       {QStringLiteral("DESCRIÇÃO"), QStringLiteral("descricao"), 80},
                                       {QStringLiteral("QTD"), QStringLiteral("existencia"), 22, QtyMask, StockRight},
                                       {QStringLiteral("+"), {}, 8, {}, Qt::AlignHCenter},
                                       {QStringLiteral("ADICIONAL"), {}, 25, {}, Qt::AlignHCenter},
                                       {QStringLiteral("="), {}, 8, {}, Qt::AlignHCenter},
                                       {QStringLiteral("TOTAL"), {}, 25, {}, Qt::AlignHCenter}};
    // A new heading whenever the family changes from one product to the next: a family can come back.
    ReportBand& head = r->addGroup(QStringLiteral("descfamilia")).setHeight(17);
    head.addField(0, 3, 150, 6, QStringLiteral("descfamilia")).setBold().setItalic().setFontSize(12);
    // Putting the captions in the group heading at 11, under the family name, repeats them for
    // each family.
    addCaptions(head, cols, 11);
    // The counted addition and the total are written by hand in the two boxes.
    ReportBand& d = r->detail().setHeight(7);
    // Each field starts at its column's left edge and is 1 narrower. "+" sits at 124 = 22+80+22,
    // the first box at 132 = 124+8, "=" at 157 and the second box at 165, ending at 189.
    d.addField(0, 1, 21, 5, QStringLiteral("codigo"));
    d.addField(22, 1, 79, 5, QStringLiteral("descricao"));
    d.addField(102, 1, 21, 5, QStringLiteral("existencia")).setMask(QtyMask).setAlignment(StockRight);
    d.addText(124, 1, 7, 5, QStringLiteral("+")).setAlignment(Qt::AlignHCenter);
    d.addRect(132, 0.5, 24, 6);
    d.addText(157, 1, 7, 5, QStringLiteral("=")).setAlignment(Qt::AlignHCenter);
    d.addRect(165, 0.5, 24, 6);
    r->setRows(std::move(rows));
    return r;
}
