/*
 * Builds two purchase reports on the common listing frame: a flat list with a grand total, and a
 * statement grouped by supplier name with totals of net, discounts and total. Both receive rows
 * already read and hand them to the report last, after the bands and columns are laid. frame()
 * turns off the frame's own captions and date and sets the page label.
 */
#include "masterdata/forms/rptcompras.h"

#include "app/report/listingframe.h"

namespace {

// The frame prints no captions; each report places them, the list in its column header and the
// statement in each group header.
ListingFrameOptions frame()
{
    ListingFrameOptions o;
    o.captions = false;
    o.withDate = false;
    o.pageCaption = QStringLiteral("Página Nº");
    return o;
}

} // namespace

std::unique_ptr<Report> PurchaseListReport(ReportRows rows, const QString& from, const QString& to,
                                           const QString& supplier)
{
    auto r = std::make_unique<Report>(QStringLiteral("Listagem de Compras a Fornecedores"));
    setListingFrame(
        *r, QStringLiteral("Listagem de Compras a Fornecedores"),
        {{QStringLiteral("Data  :"), from + QStringLiteral(" a ") + to}, {QStringLiteral("Cliente  :"), supplier}},
        frame());
    const QList<ListingColumn> cols = {
        {QStringLiteral("DATA"), QStringLiteral("data"), 30},
        {QStringLiteral("Nº VENDA"), QStringLiteral("numero"), 25, {}, Qt::AlignRight},
        {QStringLiteral("NOME"), QStringLiteral("nome"), 100},
        {QStringLiteral("TOTAL"), QStringLiteral("total"), 35, EuroMask, Qt::AlignRight},
    };
    // Captions go into the column header band and values into the detail band, at the widths given
    // in cols.
    addColumns(&r->columnHeader(), r->detail(), cols);
    ReportBand& s = r->summary().setHeight(8);
    s.addHLine(0, 0.5, 190);
    // addSumUnder finds the total column's position in cols and puts its sum below the rule drawn
    // at 0.5.
    addSumUnder(s, cols, QStringLiteral("total"), QStringLiteral(",#0.00€"), 1.5);
    r->setRows(std::move(rows));
    return r;
}

std::unique_ptr<Report> PurchaseStatementReport(ReportRows rows, const QString& from, const QString& to,
                                                const QString& firstSupplier, const QString& lastSupplier)
{
    const QString title = QStringLiteral("Extracto de Compras por Fornecedor");
    auto r = std::make_unique<Report>(QStringLiteral("Listagem de Extracto de Compras por Fornecedor"));
    setListingFrame(*r, title,
                    {{QStringLiteral("Cliente Inicial : "), firstSupplier},
                     {QStringLiteral("Cliente Final : "), lastSupplier},
                     {QStringLiteral("Data Inicial : "), from},
                     {QStringLiteral("Data Final : "), to}},
                    frame());
    const QList<ListingColumn> cols = {
        {QStringLiteral("DATA"), QStringLiteral("data"), 30},
        {QStringLiteral("DOCUMENTO"), QStringLiteral("numero"), 30, {}, Qt::AlignRight},
        {QStringLiteral("LÍQUIDO"), QStringLiteral("liquido"), 40, EuroMask, Qt::AlignRight},
        {QStringLiteral("DESCONTOS"), QStringLiteral("descontos"), 40, EuroMask, Qt::AlignRight},
        {QStringLiteral("TOTAL"), QStringLiteral("total"), 40, EuroMask, Qt::AlignRight},
    };
    // The group breaks on the stored name while the rows go by code: two suppliers of one name that come
    // together print under one header.
    ReportBand& g = r->addGroup(QStringLiteral("nome")).setHeight(14);
    // The group header shows the supplier's code and name in bold, then the column captions at 7
    // and a rule at 12.5, inside its height of 14.
    g.addField(0, 1, 20, 5, QStringLiteral("cliente")).setBold();
    g.addField(20, 1, 150, 5, QStringLiteral("nome")).setBold();
    addCaptions(g, cols, 7);
    g.addHLine(0, 12.5, 190);
    // No column header band: the captions repeat under each group header.
    addColumns(nullptr, r->detail(), cols);
    ReportBand& s = r->summary().setHeight(8);
    s.addHLine(0, 0.5, 190);
    s.addText(0, 1.5, 40, 5, QStringLiteral("TOTAIS")).setBold();
    // One sum per money column, each under its own column at the height of the "TOTAIS" label.
    for (const char* f : {"liquido", "descontos", "total"})
        addSumUnder(s, cols, QLatin1String(f), QStringLiteral(",#0.00€"), 1.5);
    r->setRows(std::move(rows));
    return r;
}
