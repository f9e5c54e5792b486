/*
 * Lays out the back-office listings as Report objects. Each public function frames a report (title
 * and filter lines through setListingFrame), adds group bands, column captions, detail fields and
 * total lines, then takes ownership of the row source the caller built; the field names used must
 * match that source's columns. The anonymous-namespace helpers share the frame options, the totals
 * line and the per-person grouping. Positions and widths are in millimetres on a 190-wide
 * printable area, y measured from the top of each band.
 */
#include "backoffice/reports/listingreports.h"

#include "app/dockind.h"
#include "app/report/reportformat.h"

namespace {

const Qt::Alignment Right = Qt::AlignRight;
// Page caption shared by plainTitle and productQuantitiesReport.
const QString PageNo = QStringLiteral("Página Nº");

// Defaults give no filter lines and default frame options; the title goes to both the Report and
// its frame.
ReportPtr framed(const QString& title, const ListingLines& lines = {}, const ListingFrameOptions& o = {})
{
    auto r = std::make_unique<Report>(title);
    setListingFrame(*r, title, lines, o);
    return r;
}

// The frame of the grouped and result listings: the title alone, "Página Nº".
ListingFrameOptions plainTitle(bool withDate = false)
{
    // Only productsByVatReport, colourSizeReport and familySalesReport ask for the date.
    ListingFrameOptions o;
    o.captions = false;
    o.withDate = withDate;
    o.pageCaption = PageNo;
    return o;
}

// Value tested by the PAGO tick: anything ReportFormat::toMoney reads as an amount is true only
// when not zero; any other value falls back to QVariant::toBool.
bool isTrue(const QVariant& v)
{
    const auto m = ReportFormat::toMoney(v);
    return m ? !m->isZero() : v.toBool();
}

// E.g. "01/03/2024" and "31/03/2024" give "01/03/2024 a 31/03/2024".
QString period(const QString& from, const QString& to)
{
    return from + QStringLiteral(" a ") + to;
}

// A label and a SUM under a column in `band`.
void totalsLine(ReportBand& band, const QString& caption, const QList<ListingColumn>& cols,
                const QList<std::pair<QString, QString>>& fieldAndMask, double captionX = 0, double left = 0)
{
    // The band grows to at least 8 so the rule at 0.5 and the 5-high texts at 1.5 (ending at 6.5)
    // fit; a band already taller keeps its height.
    band.setHeight(std::max(band.height(), 8.0));
    band.addHLine(0, 0.5, 190);
    band.addText(captionX, 1.5, 60, 5, caption).setBold();
    // Each SUM is placed by addSumUnder under the column of its field, at y 1.5, shifted by `left`
    // when the columns themselves start there.
    for (const auto& [field, mask] : fieldAndMask)
        addSumUnder(band, cols, field, mask, 1.5, left);
}

// The result listings over a period: "Data  :" with the period and one filter line under the plain title.
ReportPtr framedPeriod(const QString& title, const QString& from, const QString& to, const QString& caption,
                       const QString& value)
{
    // The frame carries two filter lines: the period, then the caller's caption and value.
    return framed(title, {{QStringLiteral("Data  :"), period(from, to)}, {caption, value}}, plainTitle());
}

// Captions over the detail's columns and "TOTAIS" with the sums in the summary.
ReportPtr withColumnsAndTotals(ReportPtr r, ReportSource rows, const QList<ListingColumn>& cols,
                               const QList<std::pair<QString, QString>>& sums)
{
    // Captions go to the page's column header and the fields to the detail, both at the default
    // offset.
    addColumns(&r->columnHeader(), r->detail(), cols);
    totalsLine(r->summary(), QStringLiteral("TOTAIS"), cols, sums);
    r->setSource(std::move(rows));
    return r;
}

// A group per person, by name: code and name in bold over the column captions; the columns start at 10 mm.
void personGroups(Report& r, const QList<ListingColumn>& cols)
{
    // Height 14 holds the code and name at y 1 and the captions at y 8; captions live in each
    // group head, so the page column header stays empty (nullptr below).
    ReportBand& head = r.addGroup(QStringLiteral("nome")).setHeight(14);
    head.addField(0, 1, 20, 5, QStringLiteral("codigo")).setBold();
    head.addField(22, 1, 150, 5, QStringLiteral("nome")).setBold();
    addCaptions(head, cols, 8, 10);
    addColumns(nullptr, r.detail(), cols, 10);
}

// The listings of documents or sales grouped by person, with "TOTAIS" and the sums under their columns.
ReportPtr personGrouped(const QString& title, ReportSource rows, const QList<ListingColumn>& cols,
                        const QList<std::pair<QString, QString>>& sums)
{
    // Unlike withColumnsAndTotals, the summary is drawn here with every sum shifted by 10 so it
    // lines up with the group's indented columns.
    ReportPtr r = framed(title, {}, plainTitle());
    personGroups(*r, cols);
    ReportBand& s = r->summary().setHeight(8);
    s.addHLine(0, 0.5, 190);
    s.addText(10, 1.5, 40, 5, QStringLiteral("TOTAIS")).setBold();
    for (const auto& [field, mask] : sums) {
        // x and width of the column holding `field`, with the 10 mm offset added.
        const auto [x, w] = columnSpan(cols, field, 10);
        // One millimetre narrower than the column, right aligned, so adjacent sums do not touch.
        ReportText& t = s.addText(x, 1.5, w - 1, 5).setSum(field).setBold().setAlignment(Right);
        // An empty mask leaves the text's own formatting.
        if (!mask.isEmpty())
            t.setMask(mask);
    }
    r->setSource(std::move(rows));
    return r;
}

} // namespace

ReportPtr masterTableReport(ListedTable table, ReportSource rows, const QString& orderText, const QString& family)
{
    // Indexed by int(table), so the entries must follow ListedTable's order: six titles for its
    // six values.
    static const QString titles[] = {
        QStringLiteral("Listagem de Tipos de Pagamento"), QStringLiteral("Listagem de Iva"),
        QStringLiteral("Listagem de Unidades"),           QStringLiteral("Listagem de Famílias"),
        QStringLiteral("Listagem Geral de SubFamílias"),  QStringLiteral("Listagem de SubFamílias")};
    ListingLines lines;
    // Only the one-family listing names the family, above the order line.
    if (table == ListedTable::SubfamiliesOfFamily)
        lines.append({QStringLiteral("Família"), family});
    lines.append({QStringLiteral("Ordenação"), orderText});
    ReportPtr r = framed(titles[int(table)], lines);
    // The general subfamily listing groups by family code; the head shows the family description
    // and the captions at y 7 offset by 10, and the detail fields are placed by hand at 10 and
    // 130, each 1 mm narrower than its 120 and 30 columns, so they line up under those captions.
    if (table == ListedTable::Subfamilies) {
        const QList<ListingColumn> cols = {{QStringLiteral("SubFamília"), QStringLiteral("descricao_1"), 120},
                                           {QStringLiteral("Código"), QStringLiteral("codigo_1"), 30}};
        ReportBand& g = r->addGroup(QStringLiteral("codigo")).setHeight(13);
        g.addText(0, 1, 22, 5, QStringLiteral("Família : ")).setBold();
        g.addField(22, 1, 150, 5, QStringLiteral("descricao")).setBold();
        addCaptions(g, cols, 7, 10);
        r->detail().setHeight(5);
        r->detail().addField(10, 0, 119, 5, QStringLiteral("descricao_1"));
        r->detail().addField(130, 0, 29, 5, QStringLiteral("codigo_1"));
    } else {
        QList<ListingColumn> cols = {{QStringLiteral("Código"), QStringLiteral("codigo"), 25},
                                     {QStringLiteral("Descrição"), QStringLiteral("descricao"), 120}};
        // Only the VAT table has a factor column.
        if (table == ListedTable::Vat)
            cols.append({QStringLiteral("Factor"), QStringLiteral("factor"), 30, {}, Right});
        addColumns(&r->columnHeader(), r->detail(), cols);
    }
    addEndOfListing(*r);
    r->setSource(std::move(rows));
    return r;
}

ReportPtr productGroupReport(ProductGroup g, ReportSource rows)
{
    // Indexed by int(g), in ProductGroup's order.
    static const QString titles[] = {QStringLiteral("Listagem de Produtos por Fornecedor"),
                                     QStringLiteral("Listagem de Produtos por Família"),
                                     QStringLiteral("Listagem de Produtos por SubFamília"),
                                     QStringLiteral("Listagem de Produtos por Característica")};
    ReportPtr r = framed(titles[int(g)], {}, plainTitle());
    QList<ListingColumn> cols = {{QStringLiteral("Código"), QStringLiteral("codigo"), 25},
                                 {QStringLiteral("Descrição"), QStringLiteral("descricao"), 95}};
    // The characteristic listing drops both the VAT and the purchase price columns, keeping code,
    // description and sale price.
    if (g != ProductGroup::Characteristic)
        cols.append({QStringLiteral("Iva"), QStringLiteral("iva"), 15, {}, Right});
    cols.append({QStringLiteral("Preço Venda"), QStringLiteral("precovenda"), 27, EuroMask, Right});
    if (g != ProductGroup::Characteristic)
        cols.append({QStringLiteral("Preço Compra"), QStringLiteral("precocompra"), 28, EuroMask, Right});
    // Breaks on the group code; height 14 fits code and name at y 1 and the captions at y 8, so
    // the page column header stays empty.
    ReportBand& head = r->addGroup(QStringLiteral("grupo")).setHeight(14);
    head.addField(0, 1, 20, 5, QStringLiteral("grupo")).setBold();
    head.addField(22, 1, 160, 5, QStringLiteral("grupodesc")).setBold();
    addCaptions(head, cols, 8);
    addColumns(nullptr, r->detail(), cols);
    addEndOfListing(*r);
    r->setSource(std::move(rows));
    return r;
}

ReportPtr allProductsReport(ReportSource rows, bool byCode)
{
    // Only the title follows byCode; the order itself comes from the rows. The five widths add up
    // to 190.
    ReportPtr r = framed(byCode ? QStringLiteral("Listagem Geral de Produtos por Código")
                                : QStringLiteral("Listagem Geral de Produtos"));
    addColumns(&r->columnHeader(), r->detail(),
               {{QStringLiteral("Código"), QStringLiteral("codigo"), 25},
                {QStringLiteral("Descrição"), QStringLiteral("descricao"), 87},
                {QStringLiteral("Iva"), QStringLiteral("iva"), 15, {}, Right},
                {QStringLiteral("Preço Venda"), QStringLiteral("precovenda"), 31, EuroMask, Right},
                {QStringLiteral("Preço Compra"), QStringLiteral("precocompra"), 32, EuroMask, Right}});
    addEndOfListing(*r);
    r->setSource(std::move(rows));
    return r;
}

ReportPtr productsByVatReport(ReportSource rows, const QString& orderText, int prices)
{
    // plainTitle(true) adds the date to this frame.
    ReportPtr r = framed(QStringLiteral("Listagem Geral de Produtos por Taxa de Iva"),
                         {{QStringLiteral("Ordenado por"), orderText}}, plainTitle(true));
    const QList<ListingColumn> cols = {
        {QStringLiteral("CÓDIGO"), QStringLiteral("codigo"), 25},
        {QStringLiteral("DESCRIÇÃO"), QStringLiteral("descricao"), 105},
        {QStringLiteral("PREÇO COMPRA"), QStringLiteral("precocompra"), 30, EuroMask, Right},
        {QStringLiteral("PREÇO VENDA"), QStringLiteral("precovenda"), 30, EuroMask, Right}};
    // One group per VAT code, labelled "Taxa de Iva:" with the code beside it, captions at y 8.
    ReportBand& head = r->addGroup(QStringLiteral("iva")).setHeight(14);
    head.addText(0, 1, 25, 5, QStringLiteral("Taxa de Iva:")).setBold();
    head.addField(25, 1, 20, 5, QStringLiteral("iva")).setBold();
    addCaptions(head, cols, 8);
    addColumns(nullptr, r->detail(), cols);
    // The captions stay; only the chosen prices print.
    r->text(QStringLiteral("precocompra")).setEnabled(prices == 1 || prices == 3);
    r->text(QStringLiteral("precovenda")).setEnabled(prices == 2 || prices == 3);
    r->setSource(std::move(rows));
    return r;
}

ReportPtr paymentTotalsReport(ReportSource rows, const QString& from, const QString& to, const QString& payment)
{
    ReportPtr r = framedPeriod(QStringLiteral("Listagem de Totais por Tipo de Pagamento"), from, to,
                               QStringLiteral("Pagamento : "), payment);
    // The description column has no caption, so the code and description sit side by side under
    // PAGAMENTO.
    const QList<ListingColumn> cols = {
        {QStringLiteral("PAGAMENTO"), QStringLiteral("codigo"), 25, {}, Qt::AlignHCenter},
        {{}, QStringLiteral("descricao"), 100},
        {QStringLiteral("TOTAL"), QStringLiteral("total"), 40, EuroMask, Right}};
    return withColumnsAndTotals(std::move(r), std::move(rows), cols, {{QStringLiteral("total"), EuroMask}});
}

ReportPtr vatSummaryReport(ReportSource rows, const QString& from, const QString& to, const QString& docs)
{
    ReportPtr r =
        framedPeriod(QStringLiteral("Resumo de Vendas por Taxa de Iva"), from, to, QStringLiteral("Documentos:"), docs);
    const QList<ListingColumn> cols = {
        {QStringLiteral("TAXA IVA"), QStringLiteral("taxa"), 22, {}, Right},
        {QStringLiteral("DESCRIÇÃO IVA"), QStringLiteral("descricao"), 53},
        {QStringLiteral("INCIDÊNCIA"), QStringLiteral("incidencia"), 38, EuroMask, Right},
        {QStringLiteral("IVA"), QStringLiteral("iva"), 38, EuroMask, Right},
        {QStringLiteral("TOTAL"), QStringLiteral("total"), 38, EuroMask, Right}};
    // Incidence, VAT and total each get a SUM under their column in "TOTAIS".
    return withColumnsAndTotals(std::move(r), std::move(rows), cols,
                                {{QStringLiteral("incidencia"), EuroMask},
                                 {QStringLiteral("iva"), EuroMask},
                                 {QStringLiteral("total"), EuroMask}});
}

ReportPtr internalConsumptionReport(ReportSource rows, const QString& from, const QString& to, const QString& order)
{
    ReportPtr r =
        framedPeriod(QStringLiteral("Listagem de Consumos Internos"), from, to, QStringLiteral("Ordenação :"), order);
    // PAGO has no field, so its cell is drawn below by an expression rather than by addColumns.
    const QList<ListingColumn> cols = {{QStringLiteral("DATA"), QStringLiteral("data"), 35},
                                       {QStringLiteral("NÚMERO"), QStringLiteral("numero"), 30, {}, Right},
                                       {QStringLiteral("TOTAL"), QStringLiteral("total"), 40, EuroMask, Right},
                                       {QStringLiteral("PAGO"), {}, 20, {}, Qt::AlignHCenter}};
    personGroups(*r, cols);
    // The expression keeps a raw pointer to the Report that owns it; it is only valid while that
    // Report lives.
    Report* rp = r.get();
    // The empty field picks the PAGO column, the only one of these columns without a field.
    const auto [x, w] = columnSpan(cols, {}, 10);
    r->detail().addText(x, 0, w, 5).setAlignment(Qt::AlignHCenter).setExpression([rp] {
        // A tick when pago is true by isTrue, otherwise an empty cell.
        return QVariant(isTrue(rp->field(QStringLiteral("pago"))) ? QStringLiteral("✓") : QString());
    });
    // Caption and sum both shifted by 10 to match the personGroups offset.
    totalsLine(r->summary(), QStringLiteral("TOTAIS"), cols, {{QStringLiteral("total"), EuroMask}}, 10, 10);
    r->setSource(std::move(rows));
    return r;
}

ReportPtr customerAccountsReport(ReportSource rows, bool general)
{
    // With general the detail totals keep up to four decimals ("#0.00##"); the summary sum always
    // uses EuroMask.
    return personGrouped(
        QStringLiteral("Listagem Geral com Conta Corrente de Clientes"), std::move(rows),
        {{QStringLiteral("TIPO DOCUMENTO"), QStringLiteral("tipodoc"), 45},
         {QStringLiteral("NÚMERO"), QStringLiteral("numero"), 25, {}, Right},
         {QStringLiteral("TOTAL"), QStringLiteral("total"), 40, general ? QStringLiteral("#0.00##") : EuroMask, Right},
         {QStringLiteral("DATA / HORA"), QStringLiteral("data"), 50, {}, Right}},
        {{QStringLiteral("total"), EuroMask}});
}

ReportPtr documentsIssuedReport(ReportSource rows, const QString& from, const QString& to, const QString& docs)
{
    // Options built by hand: only the date is turned off, the rest stay at their defaults.
    ListingFrameOptions o;
    o.withDate = false;
    ReportPtr r = framed(QStringLiteral("Listagem de Documentos Emitidos"),
                         {{QStringLiteral("Documento : "), docs},
                          {QStringLiteral("Data Inicial : "), from},
                          {QStringLiteral("Data Final : "), to}},
                         o);
    // The Report's title is replaced after the frame took the listing title.
    r->setTitle(QStringLiteral("Listagem de Documentos"));
    // DOC and DATA captions have no detail field; the DOC span holds the type label (group head)
    // and the doc code, the DATA span the day (group head at 60).
    const QList<ListingColumn> cols = {{QStringLiteral("DOC"), {}, 60},
                                       {QStringLiteral("DATA"), {}, 30},
                                       {QStringLiteral("NÚMERO"), QStringLiteral("numero"), 30, {}, Right},
                                       {QStringLiteral("VALOR"), QStringLiteral("total"), 40, EuroMask, Right}};
    // The day group is added first, so each day's band encloses its document-type groups.
    ReportBand& day = r->addGroup(QStringLiteral("data")).setHeight(6);
    day.addField(60, 0.5, 30, 5, QStringLiteral("data")).setBold();
    ReportBand& type = r->addGroup(QStringLiteral("doc")).setHeight(6);
    Report* rp = r.get();
    // Plural label of the type; a code DocKind::fromCode does not know prints as it is.
    type.addText(5, 0.5, 55, 5).setBold().setExpression([rp] {
        const QString d = rp->field(QStringLiteral("doc")).toString();
        const std::optional<DocKind> kind = DocKind::fromCode(d);
        return QVariant(kind == DocKind::Ticket       ? QStringLiteral("Tickets")
                        : kind == DocKind::CashSale   ? QStringLiteral("Vendas a dinheiro")
                        : kind == DocKind::Invoice    ? QStringLiteral("Facturas")
                        : kind == DocKind::CreditNote ? QStringLiteral("Notas de crédito")
                                                      : d);
    });
    addColumns(&r->columnHeader(), r->detail(), cols);
    // The document code prints at 10, inside the DOC span, beside each number.
    r->detail().addField(10, 0, 20, 5, QStringLiteral("doc"));
    // Three levels of totals under VALOR: per document type, per day (with a rule over the value)
    // and for the whole period in the summary.
    ReportBand& typeFoot = type.groupFooter().setHeight(7);
    typeFoot.addText(80, 1, 40, 5, QStringLiteral("Total documento:")).setAlignment(Right);
    addSumUnder(typeFoot, cols, QStringLiteral("total"), EuroMask);
    ReportBand& dayFoot = day.groupFooter().setHeight(8);
    dayFoot.addHLine(120, 0.5, 70);
    dayFoot.addText(80, 1.5, 40, 5, QStringLiteral("Total dia:")).setBold().setAlignment(Right);
    addSumUnder(dayFoot, cols, QStringLiteral("total"), EuroMask, 1.5);
    totalsLine(r->summary(), QStringLiteral("Total período:"), cols, {{QStringLiteral("total"), EuroMask}}, 80);
    r->setSource(std::move(rows));
    return r;
}

ReportPtr detailedSalesReport(ReportSource rows, const ListingLines& filters)
{
    ReportPtr r = framed(QStringLiteral("Listagem de Documentos de Vendas"), filters, plainTitle());
    // The Report's title is replaced after the frame took the listing title.
    r->setTitle(QStringLiteral("Listagem de vendas"));
    r->setMargins(15, 10, 10, 10);
    Report* rp = r.get();
    // Running grand total of the documents' own totals, shared by the lambdas below; cleared
    // before each print so printing again does not add onto the last run.
    auto grand = std::make_shared<Money>();
    r->setBeforePrint([grand] { *grand = Money(); });
    r->keepAtPageStart(grand);
    // One group per document number: date, doc code, number and customer name on one line.
    ReportBand& head = r->addGroup(QStringLiteral("numero")).setHeight(7);
    head.addText(0, 1, 12, 5, QStringLiteral("Data")).setBold();
    head.addField(12, 1, 30, 5, QStringLiteral("data"));
    head.addText(45, 1, 18, 5, QStringLiteral("Numero")).setBold();
    head.addField(63, 1, 10, 5, QStringLiteral("doc"));
    head.addField(73, 1, 20, 5, QStringLiteral("numero"));
    head.addText(95, 1, 15, 5, QStringLiteral("Cliente")).setBold();
    head.addField(110, 1, 80, 5, QStringLiteral("nome"));
    // The two columns without caption follow Qtd and Qtd2 and show descricao_2 and descricao_1
    // there.
    const QList<ListingColumn> cols = {{QStringLiteral("Artigo"), QStringLiteral("codigo"), 16},
                                       {QStringLiteral("Designação"), QStringLiteral("descricao"), 52},
                                       {QStringLiteral("Qtd"), QStringLiteral("qtd"), 16, QtyMask, Right},
                                       {{}, QStringLiteral("descricao_2"), 12},
                                       {QStringLiteral("Preço"), QStringLiteral("punit"), 20, MoneyMask, Right},
                                       {QStringLiteral("IVA"), QStringLiteral("iva"), 10, {}, Right},
                                       {QStringLiteral("Desc."), QStringLiteral("desconto"), 14, MoneyMask, Right},
                                       {QStringLiteral("Qtd2"), QStringLiteral("qtd2"), 14, QtyMask, Right},
                                       {{}, QStringLiteral("descricao_1"), 12},
                                       {QStringLiteral("Valor"), QStringLiteral("total"), 24, EuroMask, Right}};
    // The captions sit in a child band under each document head, with a rule at 6.5, so every
    // document repeats them.
    ReportBand& captions = head.addChild().setHeight(7);
    addCaptions(captions, cols, 1);
    captions.addHLine(0, 6.5, 190);
    addColumns(nullptr, r->detail(), cols);
    ReportBand& foot = head.groupFooter().setHeight(8);
    foot.addText(130, 1, 30, 5, QStringLiteral("Total:")).setBold().setAlignment(Right);
    foot.addField(160, 1, 30, 5, QStringLiteral("total_1")).setMask(EuroMask).setBold().setAlignment(Right);
    // Each document footer adds its total_1 to the grand total; a missing or unreadable value adds
    // zero, and returning true lets the footer print.
    foot.setBeforePrint([rp, grand] {
        *grand += ReportFormat::toMoney(rp->field(QStringLiteral("total_1"))).value_or(Money());
        return true;
    });
    ReportBand& s = r->summary().setHeight(9);
    s.addHLine(0, 0.5, 190);
    s.addText(100, 2, 60, 5, QStringLiteral("Total do documento:")).setBold().setAlignment(Right);
    // The summary prints the accumulated sum of the document totals, not a SUM over the line
    // totals.
    s.addText(160, 2, 30, 5).setBold().setAlignment(Right).setExpression([grand] {
        return QVariant(grand->formatEuro());
    });
    r->setSource(std::move(rows));
    return r;
}

ReportPtr stockOnDateReport(ReportSource rows, const QString& dateText, bool byVat)
{
    ReportPtr r = framed(QStringLiteral("Listagem do Total de Produtos em Stock"),
                         {{{}, QStringLiteral("Inventário em ") + dateText}}, plainTitle());
    const QList<ListingColumn> cols = {
        {QStringLiteral("CÓDIGO"), QStringLiteral("codigo"), 20},
        {QStringLiteral(" DESCRIÇÃO"), QStringLiteral("descricao"), 70},
        {QStringLiteral("EXISTÊNCIA"), QStringLiteral("qty"), 30, QtyMask, Right},
        {QStringLiteral("PREÇO COMPRA"), QStringLiteral("precocompra"), 35, EuroMask, Right},
        {QStringLiteral("VALORIZAÇÃO"), QStringLiteral("valorizacao"), 35, QStringLiteral("#0.00 €"), Right}};
    // Detail rows alternate between grey and white.
    r->detail().setAlternateColors(QColor(0xC0, 0xC0, 0xC0), Qt::white);
    // Shared total line: a row count shown as "N Produto(s)", the quantity sum with up to four
    // decimals, and the value sum in the mask given; cols is captured by reference and used only
    // while this function runs.
    auto totals = [&cols](ReportBand& band, const QString& caption, const QString& valueMask) {
        band.setHeight(8);
        band.addHLine(0, 0.5, 190);
        band.addText(0, 1.5, 40, 5, caption).setBold();
        band.addText(40, 1.5, 55, 5).setCount().setMask(QStringLiteral("#0 Produto(s)")).setBold();
        addSumUnder(band, cols, QStringLiteral("qty"), QStringLiteral("#0.####"), 1.5);
        addSumUnder(band, cols, QStringLiteral("valorizacao"), valueMask, 1.5);
    };
    if (byVat) {
        // Per-rate grouping, with its head repeated on each new page; each rate gets a footer and
        // the summary becomes "Totais Globais".
        ReportBand& head = r->addGroup(QStringLiteral("iva")).setHeight(14).setRepeatOnNewPage();
        head.addText(0, 1, 25, 5, QStringLiteral("Taxa de Iva")).setBold();
        // The rate shows with a percent sign, e.g. 23 prints "23%".
        head.addText(25, 1, 20, 5).setBold().setExpression([rp = r.get()] {
            return QVariant(rp->field(QStringLiteral("iva")).toString() + u'%');
        });
        addCaptions(head, cols, 8);
        addColumns(nullptr, r->detail(), cols);
        totals(head.groupFooter(), {}, EuroMask);
        totals(r->summary(), QStringLiteral("Totais Globais"), EuroMask);
    } else {
        // Without grouping the captions go to the page column header, and the summary value uses
        // "#0.00 €".
        addColumns(&r->columnHeader(), r->detail(), cols);
        totals(r->summary(), {}, QStringLiteral("#0.00 €"));
    }
    r->setSource(std::move(rows));
    return r;
}

ReportPtr colourSizeReport(ReportSource rows)
{
    ReportPtr r = framed(QStringLiteral("Listagem de stock de produtos com cores e tamanhos"), {}, plainTitle(true));
    r->setTitle(QStringLiteral("Listagem Produtos"));
    // Only Existência has a detail field; the other captions label the product head's fields
    // placed at the same x positions.
    const QList<ListingColumn> cols = {
        {QStringLiteral("DESCRIÇÃO"), {}, 90},
        {QStringLiteral("CÓDIGO"), {}, 25, {}, Right},
        {QStringLiteral("Stock Mínimo"), {}, 25, {}, Right},
        {QStringLiteral("Stock Máximo"), {}, 25, {}, Right},
        {QStringLiteral("Existência"), QStringLiteral("existencia"), 25, QtyMask, Right}};
    // One group per product code: description, code, minimum and maximum stock on the head line.
    ReportBand& head = r->addGroup(QStringLiteral("codigo")).setHeight(6);
    head.addField(0, 0.5, 89, 5, QStringLiteral("descricao")).setBold();
    head.addField(90, 0.5, 24, 5, QStringLiteral("codigo")).setBold().setAlignment(Right);
    head.addField(115, 0.5, 24, 5, QStringLiteral("stkmin")).setMask(QtyMask).setAlignment(Right);
    head.addField(140, 0.5, 24, 5, QStringLiteral("stkmax")).setMask(QtyMask).setAlignment(Right);
    addColumns(&r->columnHeader(), r->detail(), cols);
    // Each colour and size row prints cordesc indented at 10, with its existencia under
    // Existência.
    r->detail().addField(10, 0, 80, 5, QStringLiteral("cordesc"));
    // Each product's footer sums existencia under its column, the caption starting at 90.
    totalsLine(head.groupFooter(), QStringLiteral("Total em stock"), cols, {{QStringLiteral("existencia"), QtyMask}},
               90);
    r->setSource(std::move(rows));
    return r;
}

ReportPtr vatFamilyReport(ReportSource rows, const QString& from, const QString& to, const QString& rates,
                          const QString& family)
{
    ReportPtr r = framed(QStringLiteral("Listagem de Vendas por Taxas de Iva e famílias"),
                         {{QStringLiteral("Data inicial:"), from},
                          {QStringLiteral("Data final:"), to},
                          {QStringLiteral("Taxas de IVA:"), rates},
                          {QStringLiteral("Familia:"), family}},
                         plainTitle());
    // The Report's title is replaced after the frame took the listing title.
    r->setTitle(QStringLiteral("Listagem de Vendas por Taxa de Iva / Familias"));
    const QList<ListingColumn> cols = {
        {{}, QStringLiteral("descfamilia"), 70},
        {QStringLiteral("INCIDÊNCIA"), QStringLiteral("incidencia"), 40, EuroMask, Right},
        {QStringLiteral("VALOR DO IVA"), QStringLiteral("valiva"), 40, EuroMask, Right},
        {QStringLiteral("TOTAL"), QStringLiteral("total"), 40, EuroMask, Right}};
    addColumns(&r->columnHeader(), r->detail(), cols);
    // One group per VAT rate; the family rows print under it with the page's column captions.
    ReportBand& head = r->addGroup(QStringLiteral("iva")).setHeight(7);
    head.addText(0, 1, 15, 5, QStringLiteral("TAXA")).setBold();
    head.addText(15, 1, 20, 5).setBold().setExpression([rp = r.get()] {
        return QVariant(rp->field(QStringLiteral("iva")).toString() + u'%');
    });
    const QList<std::pair<QString, QString>> sums = {{QStringLiteral("incidencia"), EuroMask},
                                                     {QStringLiteral("valiva"), EuroMask},
                                                     {QStringLiteral("total"), EuroMask}};
    // The same three sums close each rate and, in the summary, the whole listing.
    totalsLine(head.groupFooter(), QStringLiteral("TOTAL DA TAXA"), cols, sums);
    totalsLine(r->summary(), QStringLiteral("TOTAL GERAL"), cols, sums);
    r->setSource(std::move(rows));
    return r;
}

ReportPtr familySalesReport(ReportSource rows, const QString& from, const QString& to, const QString& order)
{
    ReportPtr r = framed(QStringLiteral("Listagem Geral de Venda de Produtos por Família"),
                         {{QStringLiteral("Data inicial"), from},
                          {QStringLiteral("Data final"), to},
                          {QStringLiteral("Ordenado por"), order}},
                         plainTitle(true));
    const QList<ListingColumn> cols = {{QStringLiteral("CÓDIGO"), QStringLiteral("codigo"), 25},
                                       {QStringLiteral("DESCRIÇÃO"), QStringLiteral("descricao"), 95},
                                       {QStringLiteral("QTD"), QStringLiteral("qtd"), 30, QtyMask, Right},
                                       {QStringLiteral("VALOR TOTAL"), QStringLiteral("total"), 40, EuroMask, Right}};
    addColumns(&r->columnHeader(), r->detail(), cols);
    // One group per family, headed by its description; there are no per-family totals, only the
    // summary ones.
    ReportBand& head = r->addGroup(QStringLiteral("codfamilia")).setHeight(7);
    head.addField(0, 1, 150, 5, QStringLiteral("descfamilia")).setBold();
    // The quantity sum has no mask; the total uses EuroMask.
    totalsLine(r->summary(), QStringLiteral("TOTAIS"), cols,
               {{QStringLiteral("qtd"), {}}, {QStringLiteral("total"), EuroMask}});
    r->setSource(std::move(rows));
    return r;
}

ReportPtr productQuantitiesReport(ReportSource rows, const QString& from, const QString& to, const QString& order)
{
    // Options built by hand: unlike plainTitle, captions keep their default, only the date is off.
    ListingFrameOptions o;
    o.withDate = false;
    o.pageCaption = PageNo;
    ReportPtr r = framed(QStringLiteral("Listagem de Vendas de Produtos"),
                         {{QStringLiteral("Ordenação : "), order},
                          {QStringLiteral("Data Inicial : "), from},
                          {QStringLiteral("Data Final : "), to}},
                         o);
    r->setTitle(QStringLiteral("Listagem de Venda de Produtos"));
    const QList<ListingColumn> cols = {{QStringLiteral("CÓDIGO"), QStringLiteral("codigo"), 25},
                                       {QStringLiteral("DESCRIÇÃO"), QStringLiteral("descricao"), 85},
                                       {QStringLiteral("IVA"), QStringLiteral("iva"), 15, {}, Right},
                                       {QStringLiteral("QTD"), QStringLiteral("qtd"), 25, QtyMask, Right},
                                       {QStringLiteral("VALOR TOTAL"), QStringLiteral("total"), 40, EuroMask, Right}};
    return withColumnsAndTotals(std::move(r), std::move(rows), cols, {{QStringLiteral("total"), EuroMask}});
}

ReportPtr productLinesReport(ReportSource rows, const QString& product)
{
    ReportPtr r = framed(QStringLiteral("Venda de produtos por data"), {{QStringLiteral("Produto:"), product}});
    const QList<ListingColumn> cols = {{QStringLiteral("Data"), QStringLiteral("data"), 25},
                                       {QStringLiteral("Nº. Documento"), QStringLiteral("documento"), 35},
                                       {QStringLiteral("Preço Unitário"), QStringLiteral("punit"), 30, EuroMask, Right},
                                       {QStringLiteral("Iva"), QStringLiteral("iva"), 15, {}, Right},
                                       {QStringLiteral("Quantidade"), QStringLiteral("qtd"), 30, QtyMask, Right},
                                       {QStringLiteral("Total Doc."), QStringLiteral("total"), 35, EuroMask, Right}};
    addColumns(&r->columnHeader(), r->detail(), cols);
    ReportBand& s = r->summary().setHeight(16);
    s.addHLine(0, 0.5, 190);
    addSumUnder(s, cols, QStringLiteral("qtd"), {}, 1.5);
    Report* rp = r.get();
    // The Total Doc. column holds each row's document total, so its summary is a SUM of qtd ×
    // punit per row instead: rows 2 × 1.50 and 3 × 2.00 give 9.00.
    const auto [x, w] = columnSpan(cols, QStringLiteral("total"));
    s.addText(x, 1.5, w - 1, 5)
        .setSum([rp] {
            // A value that cannot be read as money counts as zero.
            return Money::mul(ReportFormat::toMoney(rp->field(QStringLiteral("qtd"))).value_or(Money()),
                              ReportFormat::toMoney(rp->field(QStringLiteral("punit"))).value_or(Money()));
        })
        .setMask(EuroMask)
        .setBold()
        .setAlignment(Right);
    // Height 16 leaves room under the totals for the end-of-listing line at y 9.
    s.addText(0, 9, 190, 5, QStringLiteral("Fim da listagem")).setAlignment(Qt::AlignHCenter).setItalic();
    r->setSource(std::move(rows));
    return r;
}

namespace {
// Title of the per-employee product and document listings, and of the totals listing when not
// general.
const QString EmployeeSalesTitle = QStringLiteral("Listagem de Vendas Totais por Empregado Personalizado");
} // namespace

ReportPtr employeeProductsReport(ReportSource rows)
{
    return personGrouped(EmployeeSalesTitle, std::move(rows),
                         {{QStringLiteral("PRODUTO"), QStringLiteral("produto"), 20},
                          {{}, QStringLiteral("descricao"), 85},
                          {QStringLiteral("QUANTIDADE"), QStringLiteral("qtd"), 30, QtyMask, Right},
                          {QStringLiteral("TOTAL"), QStringLiteral("total"), 40, EuroMask, Right}},
                         {{QStringLiteral("qtd"), {}}, {QStringLiteral("total"), EuroMask}});
}

ReportPtr employeeDocumentsReport(ReportSource rows)
{
    return personGrouped(EmployeeSalesTitle, std::move(rows),
                         {{QStringLiteral("Nº DOCUMENTO"), QStringLiteral("numero"), 30, {}, Right},
                          {QStringLiteral("DOCUMENTO"), QStringLiteral("doc"), 30, {}, Qt::AlignHCenter},
                          {QStringLiteral("TOTAL"), QStringLiteral("total"), 40, EuroMask, Right},
                          {QStringLiteral("DATA / HORA"), QStringLiteral("data"), 60, {}, Right}},
                         {{QStringLiteral("total"), EuroMask}});
}

ReportPtr employeeTotalsReport(ReportSource rows, bool general)
{
    // general only changes the title.
    ReportPtr r = framed(general ? QStringLiteral("Listagem de Vendas Totais por Empregado") : EmployeeSalesTitle, {},
                         plainTitle());
    const QList<ListingColumn> cols = {{QStringLiteral("NOME"), QStringLiteral("nome"), 110},
                                       {{}, QStringLiteral("codigo"), 20, {}, Right},
                                       {QStringLiteral("TOTAL"), QStringLiteral("total"), 40, EuroMask, Right}};
    return withColumnsAndTotals(std::move(r), std::move(rows), cols, {{QStringLiteral("total"), EuroMask}});
}

// Takes no row source: the figures come in as already formatted strings and are drawn in the title
// band.
ReportPtr commissionReport(const QString& from, const QString& to, const QString& employee, const QString& percent,
                           const QString& sales, const QString& commission)
{
    ReportPtr r = framed(QStringLiteral("Listagem de Comissões de Empregado"),
                         {{QStringLiteral("Data Inicial :"), from},
                          {QStringLiteral("Data Final :"), to},
                          {QStringLiteral("Empregado :"), employee},
                          {QStringLiteral("Comissão :"), percent}},
                         plainTitle());
    ReportBand& t = *r->titleBand();
    // The results box starts 2 below whatever the frame put in the title band, which grows by 24
    // to hold the 20-high box; e.g. a 30-high band puts the box at 32 and becomes 56 high.
    const double y = t.height() + 2;
    t.setHeight(y + 24);
    t.addRect(0, y, 190, 20);
    t.addText(3, y + 1, 80, 5, QStringLiteral("Resultados Apurados")).setBold();
    t.addText(3, y + 7, 80, 5, QStringLiteral("Total de Vendas (Valor sem Iva) :"));
    t.addText(85, y + 7, 50, 5, sales, QStringLiteral("totalvendas")).setAlignment(Right);
    t.addText(3, y + 13, 80, 5, QStringLiteral("Total de Comissões a Receber :"));
    t.addText(85, y + 13, 50, 5, commission, QStringLiteral("totalcomissoes")).setAlignment(Right).setBold();
    return r;
}

ReportPtr timeClockReport(ReportSource rows, const QString& from, const QString& to, bool byDate)
{
    // The company footer is turned off for this listing only.
    ListingFrameOptions o = plainTitle();
    o.companyFooter = false;
    ReportPtr r = framed(QStringLiteral("Listagem de Marcações de Ponto"),
                         {{QStringLiteral("Data inicial:"), from}, {QStringLiteral("Data final:"), to}}, o);
    // The Report's title names the order: "Data" or "Nome".
    r->setTitle(byDate ? QStringLiteral("Data") : QStringLiteral("Nome"));
    const QList<ListingColumn> cols = {{QStringLiteral("DATA HORA"), QStringLiteral("datahora"), 50},
                                       {QStringLiteral("SENTIDO"), QStringLiteral("sentidochar"), 35},
                                       {QStringLiteral("DIA"), QStringLiteral("diasemana"), 35},
                                       {QStringLiteral("Empregado"), {}, 60}};
    // Ordering by date adds a day group above the employee group, pushing the employee name to 10
    // and the columns to 20; otherwise the name sits at 0 and the columns at 10.
    if (byDate) {
        ReportBand& day = r->addGroup(QStringLiteral("dataval")).setHeight(7);
        day.addField(0, 1, 40, 5, QStringLiteral("dataval")).setBold();
    }
    ReportBand& emp = r->addGroup(QStringLiteral("empname")).setHeight(6);
    emp.addField(byDate ? 10 : 0, 0.5, 120, 5, QStringLiteral("empname")).setBold();
    addColumns(&r->columnHeader(), r->detail(), cols, byDate ? 20 : 10);
    r->setSource(std::move(rows));
    return r;
}
