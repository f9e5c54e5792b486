/*
 * Lays out and fills the printed purchase document held in the Report member `R`. The constructor
 * declares every band once and gives text boxes and detail fields element names, and `fill` later
 * reaches them by those names through `label` or `R.text`, so every name used in `fill` must exist
 * here. `fill` picks which of two overlapping value columns shows, copies the supplier, the
 * document number, the date and the totals into labels, and then hands the lines to the report as
 * rows. After construction the layout stays fixed, and each `fill` only sets texts, enabled flags
 * and rows.
 */
#include "masterdata/purchasereport.h"

#include "app/dates.h"
#include "app/settings.h"

#include <QSqlRecord>

namespace {

// The span of the full-width rules; the columns below end exactly here (Des starts at 175 and is
// 10 wide).
constexpr double Width = 185;
// Mask with a thousands separator and two decimals, used by the unit price, the net value and the
// hidden VAT-inclusive total.
const QString Num = QStringLiteral(",#0.00");

// A caption over its value, both framed.
void pair(ReportBand& b, double x, double y, double w, const QString& caption, const QString& name)
{
    // The caption row is 5 mm and the value row 6 mm, starting at y + 5, so each pair takes 11 mm.
    // The value box has no static text: it only shows what is later set through `name`.
    b.addText(x, y, w, 5, caption).setBold().setFrame().setFontSize(8).setAlignment(Qt::AlignHCenter);
    b.addText(x, y + 5, w, 6, QString(), name).setFrame().setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
}

QString amount(const Money& m)
{
    // A trailing space is appended. Every summary amount in `fill` goes through here.
    return m.formatEuro(2) + QLatin1Char(' ');
}

} // namespace

TrptCF::TrptCF() : R(QStringLiteral("Doc"))
{
    R.setMargins(10, 15, 10, 15);
    // A purchase with no lines still prints its title block and its summary.
    R.setPrintIfEmpty(true);
    // With no header on the first page and no footer on the last, the page number appears from
    // page two on, and "Continua..." with its Transporte appears only where another page follows.
    R.setPageHeaderOnFirstPage(false);
    R.setPageFooterOnLastPage(false);
    ReportFont f;
    f.size = 9;
    R.setFont(f);

    ReportBand& ph = R.pageHeader().setHeight(8);
    ph.addText(0, 0, 60, 5, QStringLiteral("Orvane Tavix")).setBold();
    ph.addText(150, 0, 15, 5, QStringLiteral("Página")).setAlignment(Qt::AlignRight);
    ph.addText(167, 0, 18, 5).setSystem(ReportSystem::PageNumber);

    // 62 mm holds the logo image and its text line, the framed supplier box from y 9 to 35, and
    // the caption/value pairs from y 40 to 51.
    ReportBand& t = R.title().setHeight(62);
    t.addImage(0, 0, 60, 25, QStringLiteral("imagem"));
    t.addText(0, 26, 80, 5, QString(), QStringLiteral("logotipo"));
    t.addText(95, 0, 65, 7, QStringLiteral("DOCUMENTO DE COMPRA Nº")).setBold().setFontSize(11);
    t.addText(160, 0, 25, 7, QString(), QStringLiteral("numero")).setBold().setFontSize(11);
    t.addRect(95, 9, 90, 26);
    t.addText(98, 11, 85, 5, QString(), QStringLiteral("nome")).setBold();
    t.addText(98, 17, 85, 5, QString(), QStringLiteral("morada"));
    t.addText(98, 23, 20, 5, QString(), QStringLiteral("codpostal"));
    t.addText(120, 23, 63, 5, QString(), QStringLiteral("localidade"));
    const double y = 40;
    pair(t, 0, y, 30, QStringLiteral("FORNECEDOR"), QStringLiteral("cliente"));
    pair(t, 32, y, 36, QStringLiteral("CONTRIBUINTE"), QStringLiteral("contribuinte"));
    pair(t, 70, y, 30, QStringLiteral("DOCUMENTO"), QStringLiteral("documento"));
    pair(t, 102, y, 30, QStringLiteral("DATA"), QStringLiteral("data"));
    // The last pair ends at x 174; the pairs sit side by side with 2 mm between them.
    pair(t, 134, y, 40, QStringLiteral("DESCONTO CLIENTE"), QStringLiteral("desconto"));

    // `field` is the row column a detail field reads. `name` is the element name `fill` uses to
    // switch the field on or off; when it is empty the field is left unnamed.
    struct Column
    {
        QString caption, field, name;
        double x, w;
        Qt::Alignment align;
        QString mask;
    };
    // Each x is the previous x plus its width plus 1 mm. For example, Valor spans 152–174 and Des
    // starts at 175.
    const Column cols[] = {
        {QStringLiteral("Código"), QStringLiteral("codigo"), {}, 0, 16, Qt::AlignLeft, {}},
        {QStringLiteral("N/V Referência"), QStringLiteral("referencia"), {}, 17, 28, Qt::AlignLeft, {}},
        {QStringLiteral("N/V Designação"), QStringLiteral("descricao"), {}, 46, 62, Qt::AlignLeft, {}},
        {QStringLiteral("QTD"), QStringLiteral("qtd"), {}, 109, 14, Qt::AlignRight, QStringLiteral(",#0.####")},
        {QStringLiteral("Preço Un."), QStringLiteral("preco"), QStringLiteral("fpunit"), 124, 18, Qt::AlignRight, Num},
        {QStringLiteral("Iva"), QStringLiteral("iva"), QStringLiteral("fiva"), 143, 8, Qt::AlignRight, {}},
        {QStringLiteral("Valor"), QStringLiteral("valor"), QStringLiteral("fvalor"), 152, 22, Qt::AlignRight, Num},
        {QStringLiteral("Des"), QStringLiteral("dpercent"), {}, 175, 10, Qt::AlignRight, QStringLiteral("#0")},
    };
    // Read by position alongside `cols`, so both arrays must keep the same length and order; only
    // the three money columns get header names.
    const QString headerNames[] = {
        {}, {}, {}, {}, QStringLiteral("lpunit"), QStringLiteral("liva"), QStringLiteral("lvalor"), {}};
    ReportBand& ch = R.columnHeader().setHeight(7);
    ReportBand& d = R.detail().setHeight(5);
    int i = 0;
    for (const Column& c : cols) {
        // `i++` walks `headerNames` in step with `cols`; adding a column without adding an entry
        // here reads past the array.
        ch.addText(c.x, 1, c.w, 5, c.caption, headerNames[i++]).setBold().setAlignment(c.align);
        ReportText& field = d.addField(c.x, 0, c.w, 5, c.field, c.name).setAlignment(c.align);
        // Código, the references, the description and Iva print unformatted.
        if (!c.mask.isEmpty())
            field.setMask(c.mask);
    }
    // The rule sits at 6.5 mm, below the 5 mm captions that start at y 1 and inside the 7 mm band.
    ch.addHLine(0, 6.5, Width);
    // The value with VAT, in place of the net value when the prices include VAT.
    d.addField(152, 0, 22, 5, QStringLiteral("total"), QStringLiteral("ftotal"))
        .setAlignment(Qt::AlignRight)
        .setMask(Num)
        .setEnabled(false);

    ReportBand& pf = R.pageFooter().setHeight(9);
    pf.addHLine(0, 0.5, Width);
    pf.addText(0, 2, 40, 5, QStringLiteral("Continua..."));
    pf.addText(110, 2, 35, 5, QStringLiteral("Transporte")).setBold().setAlignment(Qt::AlignRight);
    // A running sum of the "valor" row column. It adds net values even when the VAT-inclusive
    // column is the one shown.
    pf.addText(147, 2, 38, 5, QString(), QStringLiteral("transporte"))
        .setSum(QStringLiteral("valor"))
        .setMask(QStringLiteral("#0.00 €"))
        .setAlignment(Qt::AlignRight);

    // 60 mm holds the four-row rate grid (y 3 to 26), the totals block beside it and the company
    // lines from y 40 to 59.
    ReportBand& s = R.summary().setHeight(60);
    s.addHLine(0, 1, Width);
    // Each row caption goes with a name stem, and each stem gets a slot index from 0 to 3. Row r
    // sits at y = 3 + 6r, and slot n at x = 26 + 24n. For example, "valiva2" is the box at (74,
    // 15), and the last slot ends at x 121.
    const QString rowCaptions[] = {QStringLiteral("Incidências"), QStringLiteral("%"), QStringLiteral("Valor do IVA"),
                                   QStringLiteral("Descontos")};
    const QString rowNames[] = {QStringLiteral("incid"), QStringLiteral("iva"), QStringLiteral("valiva"),
                                QStringLiteral("valdesc")};
    for (int r = 0; r < 4; ++r) {
        s.addText(0, 3 + r * 6, 25, 5, rowCaptions[r]).setBold();
        for (int n = 0; n < 4; ++n)
            s.addText(26 + n * 24, 3 + r * 6, 23, 5, QString(), rowNames[r] + QString::number(n))
                .setAlignment(Qt::AlignRight);
    }
    // The totals block spans x 125–185 to the right of the rate grid. Its rows start at y 9, one
    // row below the grid's first row.
    s.addText(125, 3, 60, 5, QStringLiteral("TOTAIS")).setBold().setAlignment(Qt::AlignHCenter);
    const QString totalCaptions[] = {QStringLiteral("ILIQUIDO"), QStringLiteral("DESCONTOS"), QStringLiteral("IVA"),
                                     QStringLiteral("TOTAL")};
    const QString totalNames[] = {QStringLiteral("iliquido"), QStringLiteral("totdesc"), QStringLiteral("iva"),
                                  QStringLiteral("total")};
    for (int r = 0; r < 4; ++r) {
        // `setBold(r == 3)` makes only the TOTAL row bold.
        s.addText(125, 9 + r * 6, 25, 5, totalCaptions[r]).setBold(r == 3);
        s.addText(150, 9 + r * 6, 35, 5, QString(), totalNames[r]).setAlignment(Qt::AlignRight).setBold(r == 3);
    }
    s.addText(0, 40, 60, 5, QStringLiteral("Processado por computador")).setItalic().setFontSize(7);
    s.addText(0, 48, 120, 5, QString(), QStringLiteral("empresa")).setBold();
    s.addText(0, 54, 35, 5, QStringLiteral("Contribuinte Nº :"));
    s.addText(35, 54, 60, 5, QString(), QStringLiteral("contrib"));
}

// Only texts, enabled flags and rows change here, so calling it again with another purchase
// rewrites what it sets.
void TrptCF::fill(const Db& db, const Purchase& p)
{
    // The two value fields overlap, and exactly one is on: "ftotal" (VAT included) or "fvalor"
    // (net).
    R.text(QStringLiteral("ftotal")).setEnabled(p.ivaincluido);
    R.text(QStringLiteral("fvalor")).setEnabled(!p.ivaincluido);

    // The supplier is looked up by `p.cliente`. When no row is found, the five address labels and
    // "cliente" keep whatever text they already had.
    const QList<QSqlRecord> supplier =
        db.rows(QStringLiteral("SELECT * FROM fornecedores WHERE codigo = ?"), {p.cliente});
    if (!supplier.isEmpty()) {
        const QSqlRecord& s = supplier.first();
        // These label names are also the supplier table's column names, so each value is copied
        // under its own name.
        for (const char* f : {"nome", "morada", "codpostal", "localidade", "contribuinte"})
            label(QLatin1String(f)).setText(s.value(QLatin1String(f)).toString());
        // The FORNECEDOR box shows the supplier's code.
        label(QStringLiteral("cliente")).setText(s.value(QStringLiteral("codigo")).toString());
    }
    // The DOCUMENTO box always reads "Original".
    label(QStringLiteral("documento")).setText(QStringLiteral("Original"));
    label(QStringLiteral("numero")).setText(QString::number(p.numero));
    label(QStringLiteral("data")).setText(ShortDate(p.data));

    // Totals are computed once and then used for both the rate grid and the totals block.
    const PurchaseTotals t = p.totals();
    // Four rates fit; a fifth is in the totals only.
    for (int n = 0; n < 4; ++n) {
        const QString d = QString::number(n);
        // All four slots are written every time; a slot with no rate gets a single space, so
        // nothing from an earlier fill stays behind.
        const bool has = n < t.incidences.size();
        // The default incidence only keeps the expression typed; none of its values is printed
        // when `has` is false.
        const PurchaseIncidence i = has ? t.incidences[n] : PurchaseIncidence{};
        label(QStringLiteral("incid") + d).setText(has ? amount(i.incid) : QStringLiteral(" "));
        label(QStringLiteral("valiva") + d).setText(has ? amount(i.valor) : QStringLiteral(" "));
        label(QStringLiteral("valdesc") + d).setText(has ? amount(i.desconto) : QStringLiteral(" "));
        // The rate is printed as a bare number with a space appended, for example "23 ".
        label(QStringLiteral("iva") + d).setText(has ? QString::number(i.iva) + QLatin1Char(' ') : QStringLiteral(" "));
    }
    label(QStringLiteral("iliquido")).setText(amount(t.net));
    label(QStringLiteral("iva")).setText(amount(t.vat));
    // The total is derived from the totals by `total()`, not read from a stored field.
    label(QStringLiteral("total")).setText(amount(t.total()));
    label(QStringLiteral("totdesc")).setText(amount(t.discount));
    // For example, a `dpercent` of 5 prints as "5 %".
    label(QStringLiteral("desconto")).setText(QString::number(p.dpercent) + QStringLiteral(" %"));
    label(QStringLiteral("empresa")).setText(settings().CompanyName);
    label(QStringLiteral("contrib")).setText(settings().CompanyTaxNo);

    // These names must match the `field` values of the detail fields. "total" feeds only the
    // hidden VAT-inclusive field.
    ReportRows rows({QStringLiteral("codigo"), QStringLiteral("referencia"), QStringLiteral("descricao"),
                     QStringLiteral("qtd"), QStringLiteral("preco"), QStringLiteral("iva"), QStringLiteral("valor"),
                     QStringLiteral("total"), QStringLiteral("dpercent")});
    // Lines go in `linesByDescription` order, not in the purchase's own line order.
    for (const PurchaseLine& l : p.linesByDescription())
        rows.addRow({l.codigo, l.referencia, l.descricao, QVariant::fromValue(l.qtd), QVariant::fromValue(l.preco),
                     l.iva, QVariant::fromValue(l.valor), QVariant::fromValue(l.total),
                     QVariant::fromValue(l.dpercent)});
    // The rows are moved into the report; a later fill hands over a fresh set.
    R.setRows(std::move(rows));
}
