/*
 * Builds the two printed supplier notes, delivery and return, on one shared frame. `buildNote`
 * sets the page, writes the note header's values into the title band at construction time, lays
 * out columns from a Column list and adds a summary sum under each field listed in `summed`. Each
 * constructor passes its own title, columns, total caption and summed fields, then sets rows whose
 * column names must match the Column fields.
 */
#include "masterdata/rptgf.h"

#include "app/dates.h"
#include "app/settings.h"

namespace {

// An empty mask leaves the field unformatted.
struct Column
{
    QString caption, field;
    double width;
    Qt::Alignment align = Qt::AlignLeft;
    QString mask = {};
};

// The frame both notes share: header, the internal and the supplier's document, columns, totals and the
// "continues" footer on every page but the last.
void buildNote(Report& r, const QString& title, const SupplierNoteHeader& h, const QList<Column>& cols,
               const QString& totalCaption, const QStringList& summed)
{
    r.setPageSize(QPageSize::Letter);
    r.setMargins(10, 10, 10, 10);
    r.setPrintIfEmpty(true);
    // The page header prints on every page, while the "continues" footer is left off the last
    // page.
    r.setPageHeaderOnFirstPage(true);
    r.setPageFooterOnLastPage(false);
    // The printable width is the Letter width less the 10 mm left and right margins. The header
    // and the rules are placed against it.
    const double width = r.pageSizeMm().width() - 20;

    ReportBand& ph = r.pageHeader().setHeight(8);
    ph.addText(0, 0, 60, 5, QStringLiteral("Orvane Tavix")).setBold();
    // The page caption and the page number are anchored to the right edge, whatever the page
    // width.
    ph.addText(width - 40, 0, 20, 5, QStringLiteral("Página")).setAlignment(Qt::AlignRight);
    ph.addText(width - 18, 0, 18, 5).setSystem(ReportSystem::PageNumber);

    // A note without a positive number prints "#" in place of its number.
    const QString numero = h.numero > 0 ? QString::number(h.numero) : QStringLiteral("#");
    ReportBand& t = r.title().setHeight(42);
    t.addText(0, 0, width, 7, title).setBold().setFontSize(13);
    t.addText(0, 10, 90, 5, QStringLiteral("Documento interno")).setBold();
    t.addText(0, 16, 25, 5, QStringLiteral("N/ Guia Nº"));
    t.addText(25, 16, 60, 5, numero, QStringLiteral("lbnum"));
    t.addText(0, 22, 25, 5, QStringLiteral("Data"));
    t.addText(25, 22, 60, 5, ShortDate(h.data), QStringLiteral("lbdata"));
    t.addText(95, 10, 100, 5, QStringLiteral("Referente a documento de fornecedor:")).setBold();
    t.addText(95, 16, 20, 5, QStringLiteral("Nome"));
    t.addText(115, 16, width - 115, 5, h.nomeforn, QStringLiteral("lbnome"));
    t.addText(95, 22, 20, 5, QStringLiteral("Doc. Nº"));
    t.addText(115, 22, width - 115, 5, h.numforn, QStringLiteral("lbdocforn"));
    t.addText(95, 28, 20, 5, QStringLiteral("Data"));
    t.addText(115, 28, 60, 5, ShortDate(h.dataguia), QStringLiteral("lbdataforn"));
    t.addHLine(0, 38, width);

    ReportBand& ch = r.columnHeader().setHeight(7);
    ReportBand& d = r.detail().setHeight(5);
    ReportBand& s = r.summary().setHeight(22);
    double x = 0;
    for (const Column& c : cols) {
        // A left-aligned column keeps clear of the right-aligned one before it.
        const double gap = (c.align & Qt::AlignRight) || x == 0 ? 0 : 4;
        ch.addText(x + gap, 1, c.width - gap, 5, c.caption).setBold().setAlignment(c.align);
        d.addField(x + gap, 0, c.width - gap, 5, c.field).setAlignment(c.align).setMask(c.mask);
        if (summed.contains(c.field))
            s.addText(x, 2, c.width, 5).setSum(c.field).setMask(QStringLiteral("#0")).setAlignment(c.align).setBold();
        x += c.width;
    }
    ch.addHLine(0, 6.5, width);
    s.addHLine(0, 0.5, width);
    // The caption shares y 2 with the column sums and spans the first 60 mm.
    s.addText(0, 2, 60, 5, totalCaption).setBold();
    s.addText(0, 10, width, 5, settings().CompanyName, QStringLiteral("empresa"));
    s.addText(0, 15, 40, 5, QStringLiteral("Contribuinte Nº :"));
    s.addText(40, 15, 60, 5, settings().CompanyTaxNo, QStringLiteral("contrib"));
    // One right-aligned line on every page but the last.
    r.pageFooter()
        .setHeight(6)
        .addText(0, 1, width, 5, QStringLiteral("Continua na página seguinte..."))
        .setAlignment(Qt::AlignRight);
}

} // namespace

TrptGF::TrptGF(const DeliveryNote& note) : Report(QStringLiteral("Guia de Entrada de Produtos com Edições"))
{
    // Casting to const picks the overload that returns the report's title text, not the title band
    // that `buildNote` lays out.
    buildNote(*this, static_cast<const Report&>(*this).title(), note.header,
              {{QStringLiteral("Cód. barras"), QStringLiteral("codbarras"), 35},
               {QStringLiteral("Edição"), QStringLiteral("edicao"), 18, Qt::AlignRight},
               {QStringLiteral("Descrição"), QStringLiteral("descricao"), 80},
               {QStringLiteral("Preço"), QStringLiteral("preco"), 25, Qt::AlignRight, QStringLiteral(",#0.00 €")},
               {QStringLiteral("Qtd"), QStringLiteral("qtd"), 18, Qt::AlignRight},
               {QStringLiteral("Sem."), QStringLiteral("semana"), 15, Qt::AlignRight}},
              QStringLiteral("Total de Artigos"), {QStringLiteral("qtd")});
    // The row columns follow the Column fields by name; the six values below go in the same order.
    ReportRows rows({QStringLiteral("codbarras"), QStringLiteral("edicao"), QStringLiteral("descricao"),
                     QStringLiteral("preco"), QStringLiteral("qtd"), QStringLiteral("semana")});
    for (const DeliveryLine& l : note.lines)
        rows.addRow({l.codbarras, l.edicao, l.descricao, QVariant::fromValue(l.preco), l.qtd, l.semana});
    setRows(std::move(rows));
}

// The same frame, with five columns and both quantity columns summed.
TrptGD::TrptGD(const ReturnNote& note) : Report(QStringLiteral("Guia de Devolução de Produtos com Edições"))
{
    // The "A devolver" column reads the row column named "semana".
    buildNote(*this, static_cast<const Report&>(*this).title(), note.header,
              {{QStringLiteral("Código de barras"), QStringLiteral("codbarras"), 35},
               {QStringLiteral("Edição"), QStringLiteral("edicao"), 18, Qt::AlignRight},
               {QStringLiteral("Descrição"), QStringLiteral("descricao"), 90},
               {QStringLiteral("Existem"), QStringLiteral("qtd"), 25, Qt::AlignRight},
               {QStringLiteral("A devolver"), QStringLiteral("semana"), 25, Qt::AlignRight}},
              QStringLiteral("Totais"), {QStringLiteral("qtd"), QStringLiteral("semana")});
    ReportRows rows({QStringLiteral("codbarras"), QStringLiteral("edicao"), QStringLiteral("descricao"),
                     QStringLiteral("qtd"), QStringLiteral("semana")});
    for (const ReturnLine& l : note.lines)
        rows.addRow({l.codbarras, l.edicao, l.descricao, l.qtd, l.devolver});
    setRows(std::move(rows));
}
