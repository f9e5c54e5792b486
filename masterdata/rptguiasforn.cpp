/*
 * Prints the list of delivery or return notes for a period and a supplier. The protected
 * constructor's flag switches the title and appends a SEMANA column, and in this code only
 * Trptguiasdev passes true. The title texts are the listing's strings as given, and each note
 * header becomes one row.
 */
#include "masterdata/rptguiasforn.h"

#include "app/settings.h"

// The public form always lists delivery notes, without the week column.
Trptguiasforn::Trptguiasforn(const SupplierNoteListing& listing) : Trptguiasforn(listing, false) {}

Trptguiasforn::Trptguiasforn(const SupplierNoteListing& listing, bool withWeek)
    : Report(withWeek ? QStringLiteral("Listagem de Devoluções de Produtos por Edições")
                      : QStringLiteral("Listagem de Entrada de Produtos por Edições"))
{
    setMargins(10, 10, 10, 10);
    setPrintIfEmpty(true);
    setPageHeaderOnFirstPage(true);
    // The company footer prints on every page, the last one included.
    setPageFooterOnLastPage(true);
    const double width = pageSizeMm().width() - 20;

    ReportBand& ph = pageHeader().setHeight(8);
    ph.addText(0, 0, 60, 5, QStringLiteral("Orvane Tavix")).setBold();
    ph.addText(width - 45, 0, 25, 5, QStringLiteral("Página Nº")).setAlignment(Qt::AlignRight);
    ph.addText(width - 18, 0, 18, 5).setSystem(ReportSystem::PageNumber);

    ReportBand& t = title().setHeight(22);
    // The const cast selects the title text rather than the title band.
    t.addText(0, 0, width, 7, static_cast<const Report&>(*this).title()).setBold().setFontSize(13);
    t.addText(0, 9, 25, 5, QStringLiteral("Data  :"));
    t.addText(25, 9, 25, 5, listing.datainicial, QStringLiteral("datainicial"));
    t.addText(50, 9, 6, 5, QStringLiteral("a"));
    t.addText(56, 9, 25, 5, listing.datafinal, QStringLiteral("datafinal"));
    t.addText(0, 15, 25, 5, QStringLiteral("Fornecedor :"));
    t.addText(25, 15, width - 25, 5, listing.cliente, QStringLiteral("cliente"));

    struct Column
    {
        const char* caption;
        const char* field;
        double width;
    };
    // The five widths add up to 175 mm, or 190 mm with the week column.
    QList<Column> cols = {{"DATA", "data", 25},
                          {"Nº DOC", "numero", 20},
                          {"FORNECEDOR", "nomeforn", 75},
                          {"REF. FORN", "numforn", 30},
                          {"DATA FORN", "dataguia", 25}};
    if (withWeek)
        cols << Column{"SEMANA", "semana", 15};
    ReportBand& ch = columnHeader().setHeight(7);
    ReportBand& d = detail().setHeight(5);
    double x = 0;
    QStringList names;
    for (const Column& c : cols) {
        ch.addText(x, 1, c.width, 5, QString::fromUtf8(c.caption)).setBold();
        // Each field is 1 mm narrower than its column, leaving a space before the next column.
        d.addField(x, 0, c.width - 1, 5, QString::fromLatin1(c.field));
        // The names are collected in column order, so the row values at 518 must follow that same
        // order.
        names << QString::fromLatin1(c.field);
        x += c.width;
    }
    ch.addHLine(0, 6.5, width);

    ReportBand& pf = pageFooter().setHeight(12);
    pf.addHLine(0, 0.5, width);
    pf.addText(0, 1.5, width, 5, settings().CompanyName, QStringLiteral("empresa"));
    pf.addText(0, 6.5, 40, 5, QStringLiteral("Contribuinte Nº :"));
    pf.addText(40, 6.5, 60, 5, settings().CompanyTaxNo, QStringLiteral("contrib"));

    ReportRows rows(names);
    for (const SupplierNoteHeader& h : listing.notes) {
        // The values line up with `cols` one for one, and the week is appended last, just as its
        // column is.
        QVariantList v{h.data, h.numero, h.nomeforn, h.numforn, h.dataguia};
        if (withWeek)
            v << h.semana;
        rows.addRow(v);
    }
    setRows(std::move(rows));
}
