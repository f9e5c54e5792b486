/*
 * Builds the A4 sales document and the A4 receipt as banded reports, then fills them from a
 * recorded till sale, from a prepared document's work tables or from a receipt. Each constructor
 * lays out every band and every named label once. The setters then write text into those labels by
 * name, and setRows attaches the detail lines. A before-print hook on each report places the logo
 * and the header text from the settings at print time. PrintTillDocumentA4 ties it together: it
 * prints the receipt first when the sale has one, then the document built by ForTillSale, but only
 * if its type asks for at least one copy.
 */
#include "till/rptdoc.h"

#include "app/constants.h"
#include "app/dbrow.h"
#include "app/devices/amountinwords.h"
#include "app/devices/printer.h"
#include "app/globals.h"
#include "app/settings.h"
#include "app/text.h"
#include "till/receipt.h"
#include "till/recording.h"
#include "till/tillengine.h"

#include <QFile>

namespace {

// Joins multi-line text so that it fits in a single label, as in the observation notes and the
// receipt's description.
const QString CRLF = QStringLiteral("\r\n");
// Positions and sizes throughout are millimetres, as PlaceDocumentLogo's pixel-to-millimetre
// conversion shows. Caption rows and full-width texts are spread over this width.
constexpr double Width = 190; // A4 less the margins

// Always two decimals, whatever PriceDecimals says. The VAT table, the totals and the receipt use
// this; the detail columns use the mask built in build.
QString euro(Money m)
{
    return m.formatEuro(2);
}
// Pads to 10 characters so that the tendered and change amounts line up in the notes.
QString euroPadded(Money m)
{
    return PadLeft(euro(m), 10);
}

// Returns the text so that callers can chain bold, size or mask. An empty name leaves the text
// unnamed.
ReportText& boxed(ReportBand& b, double x, double y, double w, double h, const QString& caption,
                  const QString& name = {})
{
    return b.addText(x, y, w, h, caption, name).setFrame().setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
}

// "Exmo(s) Senhor(es)" and the customer's four lines, in a box.
void addAddressBox(ReportBand& b, double x, double y)
{
    // setCustomer or TrptRC::fill later overwrites the named labels. Until then "nome:" and
    // "morada:" show as captions.
    b.addRect(x, y, 90, 32);
    b.addText(x + 2, y + 1, 86, 5, QStringLiteral("Exmo(s) Senhor(es)")).setFontSize(8);
    b.addText(x + 2, y + 7, 86, 5, QStringLiteral("nome:"), QStringLiteral("nome")).setBold();
    b.addText(x + 2, y + 12, 86, 9, QStringLiteral("morada:"), QStringLiteral("morada")).setWordWrap();
    b.addText(x + 2, y + 22, 25, 5, QString(), QStringLiteral("codpostal"));
    b.addText(x + 28, y + 22, 60, 5, QString(), QStringLiteral("localidade"));
}

// A row of captioned boxes with their labels beneath.
void addCaptionRow(ReportBand& b, double y, const QList<QPair<QString, QString>>& boxes)
{
    // Equal shares of the width: with the four boxes each caller passes, each one is 190 / 4 =
    // 47.5 mm.
    const double w = Width / boxes.size();
    for (int i = 0; i < boxes.size(); ++i) {
        // A 5 mm caption box, with the 6 mm value box beneath it named by the pair's second
        // string.
        boxed(b, i * w, y, w, 5, boxes[i].first).setBold().setFontSize(8);
        boxed(b, i * w, y + 5, w, 6, QString(), boxes[i].second);
    }
}

void addLogoAndHeader(ReportBand& b)
{
    // The image starts with zero size. PlaceDocumentLogo sizes and enables it, and moves the
    // header text below it, every time the report prints.
    b.addImage(0, 0, 0, 0, QStringLiteral("imagem")).setMode(ReportImage::Mode::Clip);
    b.addText(0, 0, 95, 25, QString(), QStringLiteral("textoempresa")).setWordWrap().setFontSize(9);
}

struct Customer
{
    QString nome, morada, codpostal, localidade, contribuinte;
    bool found = false;
};

// With no matching row every field stays empty. Only the first row is read.
Customer readCustomer(const Db& db, int code)
{
    Customer c;
    const QList<QSqlRecord> rows = db.rows(QStringLiteral("SELECT nome, morada, codpostal, codpostal1, localidade, "
                                                          "contribuinte FROM clientes WHERE codigo = ?"),
                                           {code});
    if (!rows.isEmpty()) {
        const DbRow row(rows.first());
        c.found = true;
        c.nome = row.toString(QStringLiteral("nome"));
        c.morada = row.toString(QStringLiteral("morada"));
        // The two postal-code columns are joined with a space, so "1000" and "001" become "1000
        // 001".
        c.codpostal = row.toString(QStringLiteral("codpostal")) + u' ' + row.toString(QStringLiteral("codpostal1"));
        c.localidade = row.toString(QStringLiteral("localidade"));
        c.contribuinte = row.toString(QStringLiteral("contribuinte"));
    }
    return c;
}

// The one place where this file's A4 reports are sent to print. Whatever print returns is not
// looked at here.
void printReport(Report& r)
{
    r.print();
}

} // namespace

// Needs the "imagem" and "textoempresa" elements that addLogoAndHeader creates. Both reports call
// it from their before-print hook, so a new logo file or header setting takes effect at the next
// print.
void PlaceDocumentLogo(Report& r)
{
    auto* image = static_cast<ReportImage*>(r.element(QStringLiteral("imagem")));
    ReportText& header = r.text(QStringLiteral("textoempresa"));
    QString logo;
    // Relative names, so they resolve against the process's working directory. The ".jpg" file
    // wins when both exist.
    if (QFile::exists(QStringLiteral("logotipo.jpg")))
        logo = QStringLiteral("logotipo.jpg");
    else if (QFile::exists(QStringLiteral("logotipo.bmp")))
        logo = QStringLiteral("logotipo.bmp");
    double top = 0;
    // A missing file or a failed load disables the image, and the header text starts at the top.
    if (!logo.isEmpty() && image->load(logo)) {
        // At most 315 x 210 screen pixels: a larger picture is clipped.
        const QSizeF natural = ReportImage::naturalSizeMm(image->image());
        // The caps are 315 × 25.4 / 96 ≈ 83.3 mm wide and 210 × 25.4 / 96 ≈ 55.6 mm high. A
        // picture of 100 × 40 mm becomes an 83.3 × 40 box, and the header text then starts at 41
        // mm.
        const QSizeF box(qMin(natural.width(), 315 * 25.4 / 96), qMin(natural.height(), 210 * 25.4 / 96));
        image->setGeometry(QRectF(QPointF(0, 0), box));
        image->setEnabled(true);
        top = box.height() + 1;
    } else {
        image->setEnabled(false);
    }
    const QString text = settings().DocHeader;
    // The header fills down to 74 mm, just above the caption row at 76, but is never shorter than
    // 10 mm. With no logo it is 74 mm tall.
    header.setGeometry(QRectF(0, top, 95, qMax(10.0, 74 - top)));
    header.setText(text);
    // An empty DocHeader hides the label instead of printing a blank box.
    header.setEnabled(!text.isEmpty());
}

// Indices past the table, or negative ones, fall through to a number: i = -1 gives "Cópia 0", and
// an index equal to the table's size n gives "Cópia n+1".
QString CopyName(int i)
{
    if (i >= 0 && i < int(Constants::CopyNames.size()))
        return Constants::CopyNames[size_t(i)];
    return QStringLiteral("Cópia %1").arg(i + 1);
}

// ---------------------------------------------------------------- TrptDOC

TrptDOC::TrptDOC() : R(QStringLiteral("Doc"))
{
    // "valor" is the alias setRecordedLines gives vendas.total. The Valor column and the page
    // footer's running sum both read it.
    build(QStringLiteral("valor"));
}

TrptDOC::TrptDOC(const QString& valueField) : R(QStringLiteral("Doc"))
{
    // TrptDOC2 passes "total", the column name its cctemp query returns.
    build(valueField);
}

void TrptDOC::build(const QString& valueField)
{
    R.setMargins(10, 15, 10, 10);
    // Printing with no rows still gives the title and summary. The page header is left off the
    // first page and the page footer off the last, so "Continuação" and "Continua..." appear only
    // where a page breaks.
    R.setPrintIfEmpty(true);
    R.setPageHeaderOnFirstPage(false);
    R.setPageFooterOnLastPage(false);
    ReportFont f;
    f.size = 9;
    R.setFont(f);
    // PriceDecimals is clamped to 0..4. A setting of 3 gives ",#0.000 €", and 9 would give four
    // zeros.
    const QString money =
        QStringLiteral(",#0.") + QString(qBound(0, settings().PriceDecimals, 4), u'0') + QStringLiteral(" €");

    // The title band is 88 mm high so that it holds the header text (to 74 mm) and the caption row
    // (76 to 87 mm).
    ReportBand& t = R.title().setName(QStringLiteral("titulo")).setHeight(88);
    addLogoAndHeader(t);
    t.addText(150, 0, 20, 5, QStringLiteral("Página")).setAlignment(Qt::AlignRight);
    t.addText(171, 0, 19, 5).setSystem(ReportSystem::PageNumber);
    addAddressBox(t, 100, 10);
    t.addText(100, 48, 60, 7, QString(), QStringLiteral("lbtipodoc")).setBold().setFontSize(12);
    t.addText(160, 48, 30, 7, QString(), QStringLiteral("numero"))
        .setBold()
        .setFontSize(12)
        .setAlignment(Qt::AlignRight);
    addCaptionRow(t, 76,
                  {{QStringLiteral("DATA"), QStringLiteral("data")},
                   {QStringLiteral("CLIENTE"), QStringLiteral("cliente")},
                   {QStringLiteral("CONTRIBUINTE"), QStringLiteral("contribuinte")},
                   {QStringLiteral("DOCUMENTO"), QStringLiteral("documento")}});
    // This is the caption when no copy callback runs. setCopies replaces it for each copy.
    label(QStringLiteral("documento")).setText(QStringLiteral("Original"));

    ReportBand& obs = t.addChild(QStringLiteral("obsb")).setHeight(12);
    obs.addText(0, 1, Width, 5, QStringLiteral("OBSERVAÇÔES")).setBold();
    obs.addText(0, 6, Width, 5, QString(), QStringLiteral("obsf")).setStretch();
    // The observations band is kept only when obsf holds non-blank text. obsf stretches with its
    // content.
    obs.setBeforePrint([this] { return !label(QStringLiteral("obsf")).text().trimmed().isEmpty(); });

    R.pageHeader()
        .setHeight(9)
        .addText(0, 0, Width, 7, QStringLiteral("Continuação do documento"))
        .setBold()
        .setFrame()
        .setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);

    // A detail column, with its header caption, the row field it shows, its x position and width,
    // and its alignment. An empty field means the valueField passed to build.
    struct Column
    {
        const char* caption;
        const char* field;
        double x, w;
        Qt::Alignment align;
    };
    // The columns leave gaps of about 1 mm. Valor, at x 170 and 20 wide, ends exactly at Width.
    const Column columns[] = {
        {"Código", "codigo", 0, 16, Qt::AlignLeft},
        {"Referência", "referencia", 17, 24, Qt::AlignLeft},
        {"Designação", "descricao", 42, 62, Qt::AlignLeft},
        {"QTD", "qtd", 105, 14, Qt::AlignRight},
        {"Un", "unidade", 120, 10, Qt::AlignLeft},
        {"Preço Un.", "preco", 130, 22, Qt::AlignRight},
        {"D%", "desconto", 153, 9, Qt::AlignRight},
        {"Iva", "iva", 163, 7, Qt::AlignRight},
        {"Valor", "", 170, 20, Qt::AlignRight},
    };
    ReportBand& ch = R.columnHeader().setHeight(7);
    ReportBand& d = R.detail().setHeight(5);
    for (const Column& c : columns) {
        ch.addText(c.x, 1, c.w, 5, QString::fromUtf8(c.caption)).setBold().setAlignment(c.align);
        // Only Valor has an empty field name, so its data column follows valueField.
        const QString field = *c.field ? QString::fromLatin1(c.field) : valueField;
        ReportText& cell = d.addField(c.x, 0, c.w, 5, field).setAlignment(c.align);
        if (field == QLatin1String("descricao"))
            cell.setStretch();
        // Price and value follow the PriceDecimals mask. Quantity and discount show at most two
        // decimals and drop trailing zeros.
        if (field == QLatin1String("preco") || field == valueField)
            cell.setMask(money);
        if (field == QLatin1String("qtd") || field == QLatin1String("desconto"))
            cell.setMask(QStringLiteral("#0.##"));
    }
    ch.addHLine(0, 6.5, Width);
    // A child band prints under each detail line, only when that row's comentario is non-blank.
    ReportBand& comment = d.addChild(QStringLiteral("obsband")).setHeight(4.5);
    comment.addField(42, 0, 148, 4.5, QStringLiteral("comentario")).setStretch().setItalic().setFontSize(8);
    comment.setBeforePrint([this] { return !R.field(QStringLiteral("comentario")).toString().trimmed().isEmpty(); });

    // The page footer carries the running sum of the value column as "Transporte", always with two
    // decimals.
    ReportBand& pf = R.pageFooter().setHeight(9);
    pf.addText(0, 2, 60, 6, QStringLiteral("Continua..."));
    boxed(pf, 110, 2, 40, 6, QStringLiteral("Transporte")).setBold();
    boxed(pf, 150, 2, 40, 6, QString(), QStringLiteral("f1"))
        .setSum(valueField)
        .setMask(QStringLiteral(",#0.00 €"))
        .setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    // Named "sb" so that setSummary can find the band again and grow it.
    ReportBand& sb = R.summary().setName(QStringLiteral("sb")).setHeight(56);
    sb.addText(0, 2, Width, 8,
               QStringLiteral("Os Serviços e/ou bens foram realizados e/ou colocados a disposição do adquirente nesta "
                              "data (Art. 35 do CIVA, Nº5 alínea F)"))
        .setWordWrap()
        .setFontSize(7);
    const char* vatCaptions[] = {"Incidências", "%", "Valor do IVA", "Total"};
    const double vatX[] = {0, 30, 45, 80};
    const double vatW[] = {30, 15, 35, 35};
    // The VAT table has four headed columns at x 0, 30, 45 and 80. The cells sit 1 mm narrower
    // than their headers.
    for (int i = 0; i < 4; ++i)
        boxed(sb, vatX[i], 12, vatW[i], 5, QString::fromUtf8(vatCaptions[i])).setBold().setFontSize(8);
    // Pre-builds four rows at y 17, 22, 27 and 32, with labels incid0..tot3. The loop leaves
    // m_vatRows at 4, and setSummary continues numbering from there.
    for (m_vatRows = 0; m_vatRows < 4; ++m_vatRows) {
        const QString n = QString::number(m_vatRows);
        const char* names[] = {"incid", "iva", "valiva", "tot"};
        for (int i = 0; i < 4; ++i)
            sb.addText(vatX[i], 17 + 5 * m_vatRows, vatW[i] - 1, 5, QString(), QString::fromLatin1(names[i]) + n)
                .setAlignment(Qt::AlignRight);
    }
    sb.addText(125, 12, 65, 5, QStringLiteral("TOTAIS")).setBold().setAlignment(Qt::AlignHCenter);
    // Seven totals rows at y 17 to 47, each preset to "0,00 €". The last one, TOTAL, is set bold
    // at size 10.
    const char* totals[][2] = {{"VALOR ILIQUIDO", "iliquido"},
                               {"DESCONTOS INDIVIDUAIS", "descontos"},
                               {"DESC. COMERCIAL", "desccomercial"},
                               {"TOTAL DE DESCONTOS", "totdescontos"},
                               {"VALOR LIQUIDO", "liquido"},
                               {"TOTAL DE IVA", "iva"},
                               {"TOTAL", "totaldoc"}};
    for (int i = 0; i < 7; ++i) {
        ReportText& caption = sb.addText(125, 17 + 5 * i, 40, 5, QString::fromUtf8(totals[i][0])).setFontSize(8);
        ReportText& value =
            sb.addText(165, 17 + 5 * i, 25, 5, QStringLiteral("0,00 €"), QString::fromLatin1(totals[i][1]))
                .setAlignment(Qt::AlignRight);
        if (i == 6) {
            caption.setBold().setFontSize(10);
            value.setBold().setFontSize(10);
        }
    }
    // y 27 is row index 2 (17 + 5 × 2), so the percentage sits just left of the DESC. COMERCIAL
    // value.
    sb.addText(155, 27, 10, 5, QStringLiteral("0%"), QStringLiteral("percentdcomercial")).setAlignment(Qt::AlignRight);
    sb.addHLine(125, 51.5, 65);

    // The footer band is switched on or off at print time, depending on whether DocFooter is
    // empty.
    ReportBand& footer = sb.addChild(QStringLiteral("rodape")).setHeight(6);
    footer.addText(0, 0, Width, 5, QString(), QStringLiteral("textorodape")).setStretch();

    // The transport box is switched on by setTransport. It shows two side-by-side frames of three
    // rows each.
    ReportBand& tr = sb.addChild(QStringLiteral("transporte")).setHeight(33);
    tr.addRect(0, 1, 95, 22, QStringLiteral("qgt1"));
    tr.addRect(95, 1, 95, 22, QStringLiteral("qgt2"));
    // Each row gives the caption's label name, the caption, the value's label name and an optional
    // time label name. Only the first four entries are read.
    const char* transport[][6] = {
        {"lcarga", "Local de Carga:", "carga", "", "", ""},
        {"ldatacarga", "Data e Hora:", "datacarga", "horacarga", "", ""},
        {"lviatura", "Matricula da Viatura:", "viatura", "", "", ""},
        {"ldescarga", "Local de Descarga:", "descarga", "", "", ""},
        {"ldatadescarga", "Data e Hora:", "datadescarga", "horadescarga", "", ""},
        {"lpeso", "Peso (Kg)", "peso", "", "", ""},
    };
    for (int i = 0; i < 6; ++i) {
        // The first three rows go in the left frame (x 2) and the rest in the right (x 97), at y
        // 3, 9.5 and 16.
        const double x = i < 3 ? 2 : 97;
        const double y = 3 + (i % 3) * 6.5;
        tr.addText(x, y, 33, 5, QString::fromUtf8(transport[i][1]), QString::fromLatin1(transport[i][0]))
            .setFontSize(8);
        // The value is 58 mm wide, or 30 mm when a time label follows at x + 64.
        tr.addText(x + 33, y, *transport[i][3] ? 30 : 58, 5, QString(), QString::fromLatin1(transport[i][2]));
        if (*transport[i][3])
            tr.addText(x + 64, y, 26, 5, QString(), QString::fromLatin1(transport[i][3]));
    }
    tr.addText(0, 26, Width, 5, QStringLiteral("Recebi: _________________________________________________"),
               QStringLiteral("lrecebi"));

    ReportBand& company = sb.addChild(QStringLiteral("empresab")).setHeight(12);
    company.addText(0, 1, 100, 5, QString(), QStringLiteral("empresa")).setBold();
    company.addText(100, 1, 35, 5, QStringLiteral("Contribuinte Nº :")).setAlignment(Qt::AlignRight);
    company.addText(136, 1, 54, 5, QString(), QStringLiteral("contrib"));
    company.addText(0, 6, Width, 5, QStringLiteral("Processado por computador"))
        .setFontSize(8)
        .setAlignment(Qt::AlignHCenter);

    // The logo and the footer text are read from the settings each time the report prints, not
    // when it is built.
    R.setBeforePrint([this] {
        PlaceDocumentLogo(R);
        const QString footerText = settings().DocFooter;
        label(QStringLiteral("textorodape")).setText(footerText);
        R.band(QStringLiteral("rodape"))->setEnabled(!footerText.isEmpty());
    });
}

// The quantity and total columns are multiplied by the sign in SQL. Columns are aliased to the
// field names of the detail band. The LEFT JOINs keep lines whose product or unit is gone, and
// ordering by id keeps the order in which lines were keyed.
void TrptDOC::setRecordedLines(const Db& db, DocKind doc, int numero)
{
    // A credit note keeps its quantities and totals negative; its document shows them as keyed.
    const int sign = doc == DocKind::CreditNote ? -1 : 1;
    R.setRows(ReportRows::fromQuery(
        db,
        QStringLiteral(
            "SELECT v.id, v.codigo, v.descricao, v.qtd * ? AS qtd, v.total * ? AS valor, v.iva, v.punit AS preco, "
            "v.dpercent AS desconto, v.comentario, p.referencia, u.descricao AS unidade FROM vendas v "
            "LEFT JOIN produtos p ON p.codigo = v.codigo LEFT JOIN unidades u ON u.codigo = p.unidade "
            "WHERE v.doc = ? AND v.numero = ? ORDER BY v.id"),
        {sign, sign, doc.code(), numero}));
}

// Adds table rows only past those already built, because m_vatRows survives between calls. The
// four pre-built rows are never rebuilt.
void TrptDOC::setSummary(const QList<DocumentWorkTables::VatRow>& rows, const Totals& t)
{
    ReportBand& sb = *R.band(QStringLiteral("sb"));
    // More rates than the four rows of the table: the table grows, the band with it.
    for (; m_vatRows < rows.size(); ++m_vatRows) {
        const QString n = QString::number(m_vatRows);
        // A fifth rate (index 4) lands at y 37 and leaves the band at 56 mm. A ninth (index 8)
        // lands at y 57 and grows the band to 64 mm.
        const double y = 17 + 5 * m_vatRows;
        sb.addText(0, y, 29, 5, QString(), QStringLiteral("incid") + n).setAlignment(Qt::AlignRight);
        sb.addText(30, y, 14, 5, QString(), QStringLiteral("iva") + n).setAlignment(Qt::AlignRight);
        sb.addText(45, y, 34, 5, QString(), QStringLiteral("valiva") + n).setAlignment(Qt::AlignRight);
        sb.addText(80, y, 34, 5, QString(), QStringLiteral("tot") + n).setAlignment(Qt::AlignRight);
        sb.setHeight(qMax(sb.height(), y + 7));
    }
    // Printed in cents that add up, row by row and in the totals, to the document's printed total.
    QList<Money> bases, vats;
    for (const auto& r : rows) {
        bases << r.incidencia;
        vats << r.ivaval;
    }
    SummaryCents(bases, vats);
    // base and vat are summed from the same values the table prints, so VALOR LIQUIDO and TOTAL DE
    // IVA match the table's columns.
    Money base, vat;
    for (int i = 0; i < rows.size(); ++i) {
        const QString n = QString::number(i);
        label(QStringLiteral("incid") + n).setText(euro(bases[i]));
        label(QStringLiteral("iva") + n).setText(QString::number(rows[i].ivacod));
        label(QStringLiteral("valiva") + n).setText(euro(vats[i]));
        label(QStringLiteral("tot") + n).setText(euro(bases[i] + vats[i]));
        base += bases[i];
        vat += vats[i];
    }
    // The gross value is the net plus every discount. For example, a base of 90.00 with discounts
    // of 10.00 shows 100.00.
    label(QStringLiteral("iliquido")).setText(euro(base + t.discountTotal));
    label(QStringLiteral("descontos")).setText(euro(t.individualTotal));
    label(QStringLiteral("percentdcomercial")).setText(GeneralNumber(t.commercialPercent) + u'%');
    // The commercial part is whatever is not individual. Of 10.00 in discounts, 4.00 individual
    // leaves 6.00 commercial.
    label(QStringLiteral("desccomercial")).setText(euro(t.discountTotal - t.individualTotal));
    label(QStringLiteral("totdescontos")).setText(euro(t.discountTotal));
    label(QStringLiteral("liquido")).setText(euro(base));
    label(QStringLiteral("iva")).setText(euro(vat));
    // TOTAL comes from t.total, not from base plus vat.
    label(QStringLiteral("totaldoc")).setText(euro(t.total));
}

// When on is false, only the band is hidden and the labels keep whatever text they had.
void TrptDOC::setTransport(bool on)
{
    R.band(QStringLiteral("transporte"))->setEnabled(on);
    if (!on)
        return;
    label(QStringLiteral("carga")).setText(settings().LoadingPlace);
    // The times are left as blanks to be written by hand, and unloading defaults to the customer's
    // address.
    label(QStringLiteral("horacarga")).setText(QStringLiteral("___:___"));
    label(QStringLiteral("descarga")).setText(QStringLiteral("MORADA DO CLIENTE"));
    label(QStringLiteral("horadescarga")).setText(QStringLiteral("___:___"));
}

// A code of 1 or less uses the given name, address and tax number, leaves the postal code and
// locality empty, and leaves the CLIENTE box blank. A higher code ignores them; if no clientes row
// matches, every field prints blank.
void TrptDOC::setCustomer(const Db& db, int code, const QString& nome, const QString& morada,
                          const QString& contribuinte)
{
    Customer c;
    if (code > 1) {
        c = readCustomer(db, code);
    } else {
        c.nome = nome;
        c.morada = morada;
        c.contribuinte = contribuinte;
    }
    label(QStringLiteral("nome")).setText(c.nome);
    label(QStringLiteral("morada")).setText(c.morada);
    label(QStringLiteral("codpostal")).setText(c.codpostal);
    label(QStringLiteral("localidade")).setText(c.localidade);
    label(QStringLiteral("contribuinte")).setText(c.contribuinte);
    label(QStringLiteral("cliente")).setText(code > 1 ? QString::number(code) : QString());
}

void TrptDOC::setCopies(int n)
{
    // A negative n is treated as 0. The callback relabels the DOCUMENTO box for each copy index.
    R.setCopies(qMax(0, n), [this](int i) { label(QStringLiteral("documento")).setText(CopyName(i)); });
}

std::unique_ptr<TrptDOC> TrptDOC::ForTillSale(const SaleInput& in, const RecordedSale& r, const Db& db)
{
    const Settings& s = settings();
    auto d = std::make_unique<TrptDOC>();
    const bool nc = in.isCreditNote();
    const bool fa = in.CurrentDocType == DocKind::Invoice;
    const bool vd = in.CurrentDocType == DocKind::CashSale;
    // A cash sale is tested first, then a credit note, then an invoice. Anything else prints as a
    // sale ticket.
    d->label(QStringLiteral("lbtipodoc"))
        .setText(vd   ? QStringLiteral("VENDA A DINHEIRO Nº")
                 : nc ? QStringLiteral("NOTA DE CRÉDITO Nº")
                 : fa ? QStringLiteral("FACTURA Nº")
                      : QStringLiteral("TALÃO DE VENDA Nº"));
    d->label(QStringLiteral("numero")).setText(QString::number(r.number));
    d->label(QStringLiteral("data")).setText(in.WorkDate.toString(QStringLiteral("dd/MM/yyyy")));
    // A sale ticket gets no customer, so its box keeps the "nome:" and "morada:" captions.
    if (fa || vd || nc)
        d->setCustomer(db, in.DocCustomerCode, in.DocCustomerName, in.DocCustomerAddress, in.DocCustomerTaxNo);
    d->setTransport((fa || vd) && s.TransportGuides);
    if ((fa || vd) && s.TransportGuides)
        d->label(QStringLiteral("viatura")).setText(in.SaleVehicle);

    // With no recorded lines, the summary keeps its preset zeros and an empty VAT table.
    if (!r.lines.isEmpty()) {
        Totals t;
        for (const SaleLine& l : r.lines) {
            // Zero-quantity lines add no discount.
            if (l.qtd.isZero())
                continue;
            // Any line with a discount adds its whole discount() to the total.
            if (l.desconto + l.dcomercial > Money())
                t.discountTotal += l.discount();
            if (l.desconto > Money())
                t.individualTotal += Money::fromRatio(__int128(Money::mul(l.preco, l.qtd).raw()) * l.desconto.raw(),
                                                      __int128(Money::Scale) * Money::Scale * 100);
        }
        t.commercialPercent = in.CommercialDiscount;
        // Negated for a credit note, to match the negated lines from setRecordedLines.
        t.total = nc ? -r.gross : r.gross;
        QList<DocumentWorkTables::VatRow> rows;
        for (const Incidence& i : r.incidences)
            rows << DocumentWorkTables::VatRow{i.ivacod, i.descricao, i.incidencia, i.ivaval, i.total};
        d->setSummary(rows, t);
    }

    QStringList notes;
    // A credit note names who issued it, and other documents name who sold it.
    if (s.PrintSeller >= 1)
        notes << (nc ? QStringLiteral("Emitido por: ") : QStringLiteral("Vendido por: ")) + op().CurrentOperatorName;
    // Computed once here, but read only by the credit-notes and split branches.
    ReceiptContent paid = ReceiptOfPaidPart(in, r);
    const QString how = PaymentText(in.PaymentCode);
    if (!how.isEmpty())
        notes << how;
    // Cash shows the tendered amount and the change only when CheckChange is above zero.
    if (in.PaymentCode == PaymentKind::Cash) {
        if (s.CheckChange > 0)
            notes << QStringLiteral("Valor entregue: ") + euroPadded(in.AmountTendered)
                  << QStringLiteral("Troco: ") + euroPadded(in.ChangeDue);
    } else if (in.PaymentCode == PaymentKind::CreditNotes) {
        // Zeroes these five amounts before paymentLines builds the note lines.
        paid.cash = paid.cheque = paid.debitCard = paid.creditCard = paid.creditNotes = Money();
        notes << paid.paymentLines(euro);
    } else if (in.PaymentCode == PaymentKind::Split && !fa) {
        notes << QStringLiteral("Pago por:") << paid.paymentLines(euro);
    }
    // Trimmed, so a document with no notes leaves obsf blank and the observations band is skipped.
    d->label(QStringLiteral("obsf")).setText(notes.join(CRLF).trimmed());
    d->label(QStringLiteral("empresa")).setText(s.CompanyName);
    d->label(QStringLiteral("contrib")).setText(s.CompanyTaxNo);
    d->setRecordedLines(db, in.CurrentDocType, r.number);
    // The copy count comes from the document type. With zero copies, PrintTillDocumentA4 prints
    // nothing.
    d->setCopies(CopiesOf(in.CurrentDocType));
    return d;
}

// ---------------------------------------------------------------- TrptDOC2

TrptDOC2::TrptDOC2() : TrptDOC(QStringLiteral("total")) {}

// Columns are aliased to the detail band's field names. cctemp.total keeps its name, which is the
// value field of this subclass, and lines are ordered by idx.
void TrptDOC2::setLines(const Db& db, int session)
{
    R.setRows(ReportRows::fromQuery(
        db,
        QStringLiteral("SELECT c.idx AS id, c.codigo, c.descricao, c.dpercent AS desconto, p.referencia, "
                       "u.descricao AS unidade, c.iva, c.qtd, c.punit AS preco, c.total, c.comentario FROM cctemp c "
                       "LEFT JOIN produtos p ON p.codigo = c.codigo LEFT JOIN unidades u ON u.codigo = p.unidade "
                       "WHERE c.sessao = ? ORDER BY c.idx"),
        {session}));
}

// An empty session returns at once, and the summary keeps its preset zeros.
void TrptDOC2::setSummaryFromWorkTables(const Db& db, int session, Money commercialPercent)
{
    const QList<QSqlRecord> lines = db.rows(
        QStringLiteral("SELECT qtd, punit, total, dpercent FROM cctemp WHERE sessao = ? ORDER BY idx"), {session});
    if (lines.isEmpty())
        return;
    Totals t;
    for (const QSqlRecord& line : lines) {
        const DbRow row(line);
        const Money qtd = row.toMoney(QStringLiteral("qtd"));
        const Money punit = row.toMoney(QStringLiteral("punit"));
        const Money total = row.toMoney(QStringLiteral("total"));
        const Money dpercent = row.toMoney(QStringLiteral("dpercent"));
        if (qtd.isZero())
            continue;
        const Money gross = Money::mul(qtd, punit);
        // A discount counts only when the computed gross exceeds the stored total. For example, 3
        // × 10.00 stored as 27.00 adds 3.00.
        if (dpercent + commercialPercent > Money() && gross > total)
            t.discountTotal += gross - total;
        // This uses the same 128-bit percentage formula as ForTillSale, applied to the computed
        // gross.
        if (dpercent > Money())
            t.individualTotal +=
                Money::fromRatio(__int128(gross.raw()) * dpercent.raw(), __int128(Money::Scale) * Money::Scale * 100);
    }
    t.commercialPercent = commercialPercent;
    // The total is the sum of the VAT rows' totals, not of the line totals.
    const QList<DocumentWorkTables::VatRow> rows = DocumentWorkTables::VatSummary(db, session);
    for (const auto& r : rows)
        t.total += r.total;
    setSummary(rows, t);
}

// ---------------------------------------------------------------- TrptRC

TrptRC::TrptRC() : R(QStringLiteral("Recibo"))
{
    // Everything except the description and the company line sits in the 122 mm title band.
    // Printing with no rows is what lets it appear at all.
    R.setMargins(10, 15, 10, 10);
    R.setPrintIfEmpty(true);
    ReportFont f;
    f.size = 9;
    R.setFont(f);
    ReportBand& t = R.title().setName(QStringLiteral("titulo")).setHeight(122);
    addLogoAndHeader(t);
    addAddressBox(t, 100, 10);
    t.addText(100, 48, 50, 7, QStringLiteral("RECIBO Nº")).setBold().setFontSize(12);
    t.addText(150, 48, 40, 7, QString(), QStringLiteral("numero"))
        .setBold()
        .setFontSize(12)
        .setAlignment(Qt::AlignRight);
    addCaptionRow(t, 76,
                  {{QStringLiteral("CLIENTE"), QStringLiteral("cliente")},
                   {QStringLiteral("CONTRIBUINTE"), QStringLiteral("contribuinte")},
                   {QStringLiteral("DOCUMENTO"), QStringLiteral("documento")},
                   {QStringLiteral("DATA"), QStringLiteral("data")}});
    t.addText(0, 93, 120, 5, QStringLiteral("Recebemos de V/Exas a quantia de:")).setBold();
    // Filled by fill with the amount in words, and wrapped within 135 mm.
    t.addText(0, 99, 135, 12, QString(), QStringLiteral("extenso")).setWordWrap();
    boxed(t, 140, 93, 50, 5, QStringLiteral("TOTAL")).setBold();
    boxed(t, 140, 98, 50, 8, QString(), QStringLiteral("total")).setBold().setFontSize(12);
    t.addText(0, 114, Width, 5, QStringLiteral("Processado por computador")).setFontSize(8);

    ReportBand& desc = t.addChild(QStringLiteral("descritivo")).setHeight(14);
    desc.addText(0, 1, Width, 6, QStringLiteral("Descritivo do Recibo")).setBold().setFrame();
    // Courier New is fixed-width, so the columns of the invoice and payment lines joined into this
    // label stay aligned.
    desc.addText(2, 8, Width - 4, 5, QString(), QStringLiteral("descricao"))
        .setStretch()
        .setFontFamily(QStringLiteral("Courier New"));

    ReportBand& sb = R.summary().setHeight(10);
    sb.addText(0, 3, 100, 5, QString(), QStringLiteral("empresa")).setBold();
    sb.addText(100, 3, 35, 5, QStringLiteral("Contribuinte Nº :")).setAlignment(Qt::AlignRight);
    sb.addText(136, 3, 54, 5, QString(), QStringLiteral("contrib"));

    // The logo and header are placed again at each print, as in TrptDOC.
    R.setBeforePrint([this] { PlaceDocumentLogo(R); });
    // There are always two copies, captioned CopyName(0) and CopyName(1).
    R.setCopies(2, [this](int i) { label(QStringLiteral("documento")).setText(CopyName(i)); });
}

void TrptRC::fill(const ReceiptContent& c, const Db& db, bool payments)
{
    // The customer comes only from clientes. If no row matches the code, the name, address and tax
    // number print blank, while CLIENTE still shows the number.
    const Customer cust = readCustomer(db, c.customer);
    label(QStringLiteral("data")).setText(c.day.toString(QStringLiteral("dd/MM/yyyy")));
    label(QStringLiteral("numero")).setText(QString::number(c.number));
    label(QStringLiteral("cliente")).setText(QString::number(c.customer));
    label(QStringLiteral("nome")).setText(cust.nome);
    label(QStringLiteral("morada")).setText(cust.morada);
    label(QStringLiteral("codpostal")).setText(cust.codpostal);
    label(QStringLiteral("localidade")).setText(cust.localidade);
    label(QStringLiteral("contribuinte")).setText(cust.contribuinte);
    label(QStringLiteral("total")).setText(euro(c.total));
    label(QStringLiteral("extenso")).setText(AmountInWords(c.total.toPlain(2)));
    QStringList lines = c.invoiceLines(euro);
    // payments defaults to true. Passing false leaves only the invoice lines.
    if (payments)
        lines << QStringLiteral("Valores entregues:") << c.paymentLines(euro);
    label(QStringLiteral("descricao")).setText(lines.join(CRLF));
    label(QStringLiteral("empresa")).setText(settings().CompanyName);
    label(QStringLiteral("contrib")).setText(settings().CompanyTaxNo);
}

// ---------------------------------------------------------------- printing

void PrintReceiptA4(const ReceiptContent& c, const Db& db)
{
    TrptRC rc;
    rc.fill(c, db);
    printReport(rc.R);
}

void PrintTillDocumentA4(const SaleInput& in, const RecordedSale& r, const Db& db)
{
    // The drawer opens before anything prints, and only when the current operator has the right.
    if (op().RightOpenDrawer)
        OpenCashDrawer();
    // The receipt of the paid part prints before the document.
    if (in.hasReceipt())
        PrintReceiptA4(ReceiptOfPaidPart(in, r), db);
    std::unique_ptr<TrptDOC> d = TrptDOC::ForTillSale(in, r, db);
    if (d->R.copies() > 0)
        printReport(d->R);
}
