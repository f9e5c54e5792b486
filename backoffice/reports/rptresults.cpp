/*
 * Builds three results listings: cancelled documents, periodic results and cash closings. Each
 * starts from framedResults, which lays out a page header with the page number, a title band with
 * the period and today's date, and a footer with the company name and tax number from settings.
 * Column, group and summary bands are added on top, through columns for the two plain tables. The
 * rows come from a query with bound parameters.
 */
#include "backoffice/reports/rptresults.h"

#include "app/clock.h"
#include "app/settings.h"

namespace {

// Money mask for detail and group-footer fields; the totals row built in columns uses its own mask
// with no space before the sign.
const QString Euro = QStringLiteral(",#0.00 €");
// Printable width in mm spanned by the rules; the last column of each listing ends here, e.g. 140
// + 50 and 168 + 22, as does the footer tax number at 136 + 54.
constexpr double ResultsWidth = 190;

QString shortDate(const QDate& d)
{
    return d.toString(QStringLiteral("dd/MM/yyyy"));
}

// Page header, title with the dates, page footer with the company.
std::unique_ptr<Report> framedResults(const QString& title, const QDate& from, const QDate& to)
{
    // The title passed in is both the report name and the bold text in the title band.
    // Print-if-empty keeps the header, dates and footer on a period with no rows.
    auto r = std::make_unique<Report>(title);
    r->setMargins(10, 10, 10, 10);
    r->setPrintIfEmpty(true);
    r->setPageHeaderOnFirstPage(true);
    r->setPageFooterOnLastPage(true);
    ReportBand& ph = r->pageHeader().setHeight(7);
    ph.addText(0, 0, 60, 5, QStringLiteral("Orvane Tavix")).setBold();
    ph.addText(150, 0, 22, 5, QStringLiteral("Página Nº")).setAlignment(Qt::AlignRight);
    // The page-number field fills 173 to 190 mm, just right of its caption, which ends at 172.
    ph.addText(173, 0, 17, 5).setSystem(ReportSystem::PageNumber);
    ReportBand& t = r->title().setHeight(20);
    t.addText(0, 0, 40, 6, QStringLiteral("Título da Listagem:"));
    t.addText(40, 0, 150, 6, title).setBold().setFontSize(12);
    t.addText(0, 8, 30, 5, QStringLiteral("Data Inicial :"));
    t.addText(30, 8, 30, 5, shortDate(from), QStringLiteral("datainicial"));
    t.addText(70, 8, 30, 5, QStringLiteral("Data Final :"));
    t.addText(100, 8, 30, 5, shortDate(to), QStringLiteral("datafinal"));
    t.addText(130, 8, 35, 5, QStringLiteral("Data da Listagem :"));
    // The listing date is the day the report is built, independent of the period shown beside it.
    t.addText(165, 8, 25, 5, shortDate(Clock::today()));
    ReportBand& pf = r->pageFooter().setHeight(8);
    pf.addHLine(0, 0, ResultsWidth);
    // Company name and tax number are read from settings when the report is built, not when it
    // prints.
    pf.addText(0, 2, 100, 5, settings().CompanyName, QStringLiteral("empresa")).setBold();
    pf.addText(100, 2, 35, 5, QStringLiteral("Contribuinte Nº :")).setAlignment(Qt::AlignRight);
    pf.addText(136, 2, 54, 5, settings().CompanyTaxNo, QStringLiteral("contrib"));
    return r;
}

// One listing column. x and w are in mm, caption heads it, field names the query column. money
// right-aligns the column, applies the money mask, and in columns adds a summed total.
struct Col
{
    double x, w;
    QString caption, field;
    bool money;
};

// Builds the column header and the 5 mm detail band from one list, so each caption sits exactly
// over its field. With totals it also adds a summary band holding TOTAIS and a sum under every
// money column; other columns get no total.
void columns(Report& r, const QList<Col>& cols, bool totals)
{
    ReportBand& ch = r.columnHeader().setHeight(6);
    ReportBand& d = r.detail().setHeight(5);
    for (const Col& c : cols) {
        const Qt::Alignment a = c.money ? Qt::AlignRight : Qt::AlignLeft;
        ch.addText(c.x, 0, c.w, 5, c.caption).setBold().setAlignment(a);
        ReportText& f = d.addField(c.x, 0, c.w, 5, c.field).setAlignment(a);
        if (c.money)
            f.setMask(Euro);
    }
    // The rule sits at 5.5 mm, under the 5 mm captions and inside the 6 mm band.
    ch.addHLine(0, 5.5, ResultsWidth);
    if (!totals)
        return;
    ReportBand& s = r.summary().setHeight(8);
    s.addHLine(0, 0.5, ResultsWidth);
    s.addText(0, 2, 25, 5, QStringLiteral("TOTAIS")).setBold();
    for (const Col& c : cols)
        if (c.money)
            s.addText(c.x, 2, c.w, 5)
                .setSum(c.field)
                .setMask(QStringLiteral(",#0.00€"))
                .setBold()
                .setAlignment(Qt::AlignRight);
}

} // namespace

// Lists only documents flagged anulado = 1 whose date falls in the period, both ends included,
// with no totals row.
std::unique_ptr<Report> CancelledDocumentsReport(const Db& db, const QDate& from, const QDate& to)
{
    auto r = framedResults(QStringLiteral("Listagem de Documentos Anulados"), from, to);
    columns(*r,
            {{0, 30, QStringLiteral("DATA"), QStringLiteral("data"), false},
             {32, 20, QStringLiteral("DOC"), QStringLiteral("doc"), false},
             {55, 30, QStringLiteral("NÚMERO"), QStringLiteral("numero"), false},
             {90, 45, QStringLiteral("VALOR LIQUIDO"), QStringLiteral("liquido"), true},
             {140, 50, QStringLiteral("VALOR TOTAL"), QStringLiteral("total"), true}},
            false);
    r->setRows(ReportRows::fromQuery(db,
                                     QStringLiteral("SELECT data, doc, numero, liquido, total FROM documentos "
                                                    "WHERE data >= ? AND data <= ? AND anulado = 1 "
                                                    "ORDER BY data, doc, numero"),
                                     {from, to}));
    return r;
}

// Rows are chosen by session alone; from and to only appear as texts in the title band. summary
// supplies the per-rate table printed at the end.
std::unique_ptr<Report> PeriodicResultsReport(const Db& db, int session, const QDate& from, const QDate& to,
                                              const QList<PeriodicRate>& summary)
{
    auto r = framedResults(QStringLiteral("Listagem de Resultados Periódicos"), from, to);
    // The title grows to 26 mm to hold two more lines, at 14 and 20, below the ones framedResults
    // placed at 0 and 8.
    ReportBand& t = r->title().setHeight(26);
    t.addText(0, 14, 60, 5, QStringLiteral("Resultados periódicos")).setBold();
    t.addText(60, 14, 130, 5, QStringLiteral("Data  : ") + shortDate(from) + QStringLiteral(" a ") + shortDate(to));
    t.addText(0, 20, ResultsWidth, 5, db.scalar(QStringLiteral("SELECT cabecalho FROM configuracao")).toString(),
              QStringLiteral("titulo"));
    // Later loops use these indices: 0–3 and 9 are per-document-type amounts, 4 the rate, and 5–8
    // the per-rate incidence, VAT, total and discount.
    const QList<Col> cols = {{0, 19, QStringLiteral("V. a Dinheiro"), QStringLiteral("vd"), true},
                             {19, 19, QStringLiteral("Tickets"), QStringLiteral("tk"), true},
                             {38, 19, QStringLiteral("N. de Crédito"), QStringLiteral("nc"), true},
                             {57, 19, QStringLiteral("Descontos"), QStringLiteral("desc"), true},
                             {77, 8, QStringLiteral("%"), QStringLiteral("iva"), false},
                             {85, 21, QStringLiteral("INCIDÊNCIA"), QStringLiteral("incidencia"), true},
                             {106, 19, QStringLiteral("IVA"), QStringLiteral("valor"), true},
                             {125, 21, QStringLiteral("TOTAL"), QStringLiteral("total"), true},
                             {146, 22, QStringLiteral("DESCONTOS"), QStringLiteral("desciva"), true},
                             {168, 22, QStringLiteral("Facturas"), QStringLiteral("fa"), true}};
    // The header is built here rather than through columns so it uses 7 pt text. Each pass sets
    // the same 6 mm height, and no rule is drawn under it.
    for (const Col& c : cols)
        r->columnHeader()
            .setHeight(6)
            .addText(c.x, 0, c.w, 5, c.caption)
            .setBold()
            .setFontSize(7)
            .setAlignment(c.money ? Qt::AlignRight : Qt::AlignLeft);
    // Day group: its header prints the date each time data changes. This relies on the query
    // ordering by data.
    ReportBand& day = r->addGroup(QStringLiteral("data")).setHeight(5);
    day.addField(0, 0, 30, 5, QStringLiteral("data")).setBold();
    ReportBand& d = r->detail().setHeight(4.5);
    for (const Col& c : cols) {
        ReportText& f =
            d.addField(c.x, 0, c.w, 4.5, c.field).setFontSize(7).setAlignment(c.money ? Qt::AlignRight : Qt::AlignLeft);
        if (c.money)
            f.setMask(Euro);
    }
    ReportBand& gf = day.groupFooter().setHeight(6);
    gf.addText(40, 0.5, 40, 5, QStringLiteral("Total incidências:")).setFontSize(7).setAlignment(Qt::AlignRight);
    // Each day's footer sums columns 5–8 over that day's rows.
    for (int i : {5, 6, 7, 8})
        gf.addText(cols[i].x, 0.5, cols[i].w, 5)
            .setSum(cols[i].field)
            .setMask(Euro)
            .setFontSize(7)
            .setBold()
            .setAlignment(Qt::AlignRight);
    // The summary grows 5 mm per rate. For example, 3 rates give 30 + 15 = 45 mm, and the last
    // line starts at 28 + 10 = 38 and ends at 43.
    ReportBand& s = r->summary().setHeight(30 + 5 * summary.size());
    s.addHLine(0, 0.5, ResultsWidth);
    s.addText(0, 1.5, 30, 5, QStringLiteral("Totais")).setBold();
    // Period sums of the document-type columns and Facturas go on the 6 mm line; the per-rate sums
    // follow on the 12 mm line.
    for (int i : {0, 1, 2, 3, 9})
        s.addText(cols[i].x, 6, cols[i].w, 5)
            .setSum(cols[i].field)
            .setMask(Euro)
            .setFontSize(7)
            .setAlignment(Qt::AlignRight);
    s.addText(40, 12, 40, 5, QStringLiteral("Total do período:")).setBold().setAlignment(Qt::AlignRight);
    for (int i : {5, 6, 7, 8})
        s.addText(cols[i].x, 12, cols[i].w, 5)
            .setSum(cols[i].field)
            .setMask(Euro)
            .setFontSize(7)
            .setBold()
            .setAlignment(Qt::AlignRight);
    // The partial-totals table repeats every caption at 23 mm. From 28 mm it prints one line per
    // PeriodicRate, taken from the caller's values rather than from the rows.
    s.addText(0, 18, 40, 5, QStringLiteral("Totais parciais:")).setBold();
    for (const Col& c : cols)
        s.addText(c.x, 23, c.w, 5, c.caption)
            .setBold()
            .setFontSize(7)
            .setAlignment(c.money ? Qt::AlignRight : Qt::AlignLeft);
    // Every rate of the period, however many.
    double y = 28;
    // Formats a caller's Money as two-decimal plain text followed by the euro sign, for the fixed
    // texts below.
    const auto money = [](Money m) -> QString { return m.toPlain(2) + QStringLiteral(" €"); };
    for (const PeriodicRate& p : summary) {
        s.addText(cols[4].x, y, cols[4].w, 5, QString::number(p.iva)).setFontSize(7);
        s.addText(cols[5].x, y, cols[5].w, 5, money(p.incidencia)).setFontSize(7).setAlignment(Qt::AlignRight);
        s.addText(cols[6].x, y, cols[6].w, 5, money(p.valor)).setFontSize(7).setAlignment(Qt::AlignRight);
        s.addText(cols[7].x, y, cols[7].w, 5, money(p.total)).setFontSize(7).setAlignment(Qt::AlignRight);
        s.addText(cols[8].x, y, cols[8].w, 5, money(p.desconto)).setFontSize(7).setAlignment(Qt::AlignRight);
        y += 5;
    }
    // Ordering by data keeps the day groups contiguous. Within a day, rows without a rate come
    // before rated ones.
    r->setRows(ReportRows::fromQuery(db,
                                     QStringLiteral("SELECT data, VD, TK, NC, \"desc\", iva, incidencia, valor, total, "
                                                    "desciva, FA FROM resperiodicos WHERE sessao = ? "
                                                    "ORDER BY data, iva NULLS FIRST"),
                                     {session}));
    return r;
}

// Lists one line per caixa row in the period. Ordering by idcx after data keeps several closings
// on one day in order, and the totals row sums the five money columns.
std::unique_ptr<Report> CashClosingsReport(const Db& db, const QDate& from, const QDate& to)
{
    auto r = framedResults(QStringLiteral("Listagem de Fecho de Caixa"), from, to);
    columns(*r,
            {{0, 20, QStringLiteral("Data"), QStringLiteral("data"), false},
             {20, 38, QStringLiteral("Vendas a Dinheiro"), QStringLiteral("vd"), true},
             {58, 33, QStringLiteral("Tickets"), QStringLiteral("tk"), true},
             {91, 33, QStringLiteral("Conta Corrente"), QStringLiteral("cc"), true},
             {124, 33, QStringLiteral("Cons. Interno"), QStringLiteral("ci"), true},
             {157, 33, QStringLiteral("Movimento"), QStringLiteral("movimento"), true}},
            true);
    // The uppercase columns are aliased to the lowercase field names given to columns above.
    r->setRows(ReportRows::fromQuery(db,
                                     QStringLiteral("SELECT data, VD AS vd, TK AS tk, CC AS cc, CI AS ci, movimento "
                                                    "FROM caixa WHERE data >= ? AND data <= ? ORDER BY data, idcx"),
                                     {from, to}));
    return r;
}
