/*
 * Builds shelf-label reports, either one label printed as the title band or sheets on which each
 * detail row is one label. LabelLayout holds the geometry of each format, and `addLabel` creates
 * the named elements, whose texts are then set by name: once for the single label, and for sheets
 * in the detail band's before-print hook on each row. Sheet rows are staged per session in the
 * etiquetas table through LabelRows and read back, ordered, into the ReportRows that
 * `LabelSheetReport` takes. Settings come from the application settings, the INI section below and
 * the configuracao table.
 */
#include "masterdata/shelflabels.h"

#include "app/inifile.h"
#include "app/report/reportformat.h"
#include "app/report/zintbarcode.h"
#include "app/settings.h"

#include <QSqlRecord>

namespace {

const QString Section = QStringLiteral("Etiquetas");

// Where a text of a label goes, in millimetres inside the label, and how it looks.
struct Box
{
    // Position and size are in millimetres inside the label, and `points` is the font size.
    double x = 0, y = 0, w = 0, h = 0;
    double points = 6;
    bool bold = false;
    Qt::Alignment align = Qt::AlignLeft;
};

// One label format: the page and grid, and the label's texts. Captions left empty are not printed.
struct LabelLayout
{
    QString title = QStringLiteral("Etiqueta");
    // With a zero width `makeReport` leaves the report's page size as it is.
    double pageW = 0, pageH = 0; // 0: A4 portrait
    double top = 0, bottom = 0, left = 0, right = 0;
    // With more than one column, labels run across the page `gap` mm apart.
    int columns = 1;
    double gap = 0;
    // The detail band's height, unless the Height setting overrides it on sheets.
    double labelH = 0;
    bool frame = false;
    Box titulo, codigoCaption, codigo, descricao, precoCaption, preco, barcode, rodape;
    QString codigoText, precoText, rodapeText;
    ReportBarcode::TextPosition barcodeText = ReportBarcode::TextPosition::Above;
};

ReportText& place(ReportBand& band, const Box& b, const QString& name, const QString& caption = {})
{
    ReportText& t = band.addText(b.x, b.y, b.w, b.h, caption, name);
    // Vertical centring is always added to the box's own horizontal alignment.
    t.setFontSize(b.points).setBold(b.bold).setAlignment(b.align | Qt::AlignVCenter);
    return t;
}

// The label's elements: texts by name (titulo, codigo, descricao, euro), the bars `image1` and, in their
// place, `barcodetexto` for a code no symbology holds.
void addLabel(ReportBand& band, const LabelLayout& l)
{
    // The title, code, description and price boxes are always created. The three captions exist
    // only when their texts are set, so Small and Roll have no "precocaption" or "rodape".
    place(band, l.titulo, QStringLiteral("titulo"));
    if (!l.codigoText.isEmpty())
        place(band, l.codigoCaption, QStringLiteral("codigocaption"), l.codigoText);
    place(band, l.codigo, QStringLiteral("codigo"));
    place(band, l.descricao, QStringLiteral("descricao")).setWordWrap();
    if (!l.precoText.isEmpty())
        place(band, l.precoCaption, QStringLiteral("precocaption"), l.precoText);
    place(band, l.preco, QStringLiteral("euro"));
    // The barcode box's point size is used for the bars' human-readable text.
    band.addBarcode(l.barcode.x, l.barcode.y, l.barcode.w, l.barcode.h, QStringLiteral("image1"))
        .setTextPosition(l.barcodeText)
        .setFontSize(l.barcode.points);
    place(band, {l.barcode.x, l.barcode.y, l.barcode.w, l.barcode.h, 8, true, Qt::AlignHCenter},
          QStringLiteral("barcodetexto"))
        .setEnabled(false);
    if (!l.rodapeText.isEmpty())
        place(band, l.rodape, QStringLiteral("rodape"), l.rodapeText);
}

std::unique_ptr<Report> makeReport(const LabelLayout& l)
{
    auto r = std::make_unique<Report>(l.title);
    // Only the single and roll formats set a page size; the sheets keep the report's default.
    if (l.pageW > 0)
        r->setPageSizeMm(l.pageW, l.pageH);
    r->setMargins(l.top, l.bottom, l.left, l.right);
    // Columns are set only for multi-column formats.
    if (l.columns > 1)
        r->setColumns(l.columns, l.gap);
    return r;
}

// Points the bars at `code` in the symbology that holds it, or shows the code as text in their place.
void setBarcode(Report& r, ReportBarcode::Symbology wanted, bool checkDigit, const QString& code)
{
    // This relies on "image1" being the barcode that `addLabel` created.
    auto* bars = static_cast<ReportBarcode*>(r.element(QStringLiteral("image1")));
    ReportText& text = r.text(QStringLiteral("barcodetexto"));
    // The result names the symbology that will draw `code`, or nothing when none holds it.
    const std::optional<ReportBarcode::Symbology> s = BarcodeSymbologyFor(wanted, code);
    bars->setEnabled(s.has_value());
    // With a blank code both the bars and the text stay off. When no symbology holds a non-blank
    // code, the code prints as text.
    text.setEnabled(!s && !code.trimmed().isEmpty());
    text.setText(code);
    if (s)
        bars->setSymbology(*s).setCheckDigit(checkDigit).setData(code.trimmed());
}

LabelLayout singleLayout()
{
    LabelLayout l;
    // A 35 × 26 page less 1 mm on each side leaves 33 × 24, which is the boxes' full width and the
    // label height.
    l.pageW = 35;
    l.pageH = 26;
    l.top = l.bottom = l.left = l.right = 1;
    l.labelH = 24.0;
    l.titulo = {0, 0, 33, 3, 6, true, Qt::AlignHCenter};
    l.codigoCaption = {0, 3, 13, 2.5, 5};
    l.codigo = {13, 3, 20, 2.5, 5, true};
    l.descricao = {0, 5.5, 33, 3, 6};
    l.precoCaption = {0, 8.5, 8, 4, 6};
    l.preco = {8, 8.5, 25, 4, 10, true, Qt::AlignRight};
    l.barcode = {2, 13, 29, 8, 6};
    l.rodape = {0, 21.3, 33, 2.5, 5, false, Qt::AlignHCenter};
    l.codigoText = QStringLiteral("Cod. Artigo");
    l.precoText = QStringLiteral("Euro");
    l.rodapeText = QStringLiteral("Iva Incluído à taxa normal");
    // The single label prints no human-readable line under its bars.
    l.barcodeText = ReportBarcode::TextPosition::None;
    return l;
}

LabelLayout sheetLayout(LabelFormat f)
{
    LabelLayout l;
    // Each sheet case starts from a default LabelLayout; Individual returns the single label's
    // layout.
    switch (f) {
    case LabelFormat::Individual:
        return singleLayout();
    case LabelFormat::Large:
        l.top = l.bottom = 10;
        l.left = l.right = 8;
        // Four framed-less columns, with labels 25.5 mm high on A4.
        l.columns = 4;
        l.labelH = 25.5;
        l.titulo = {1, 0.5, 46.5, 3.5, 7, true, Qt::AlignHCenter};
        l.codigoCaption = {1, 4, 19, 3, 6};
        l.codigo = {20, 4, 27.5, 3, 6, true};
        l.descricao = {1, 7, 46.5, 3.5, 7};
        l.precoCaption = {1, 10.5, 14, 4, 7};
        l.preco = {15, 10.5, 32.5, 4, 10, true, Qt::AlignRight};
        l.barcode = {6, 14.5, 36.5, 8.2, 6};
        l.rodape = {1, 22.7, 46.5, 2.5, 5, false, Qt::AlignHCenter};
        l.codigoText = QStringLiteral("Código Artigo");
        l.precoText = QStringLiteral("Preço €");
        l.rodapeText = QStringLiteral("Os preços indicados incluem IVA");
        break;
    // Small has no price caption and no footer: the price shares the code's row, and
    // `LabelSheetReport` moves it when there are no bars.
    case LabelFormat::Small:
        l.top = 14;
        l.bottom = 10;
        l.left = 12.02;
        l.right = 11.02;
        l.columns = 5;
        l.gap = 2.54;
        l.labelH = 16.9;
        l.titulo = {0.5, 0, 34.3, 2.8, 6, true};
        l.codigoCaption = {0.5, 2.8, 6, 2.8, 6};
        l.codigo = {6.5, 2.8, 13, 2.8, 6, true};
        l.preco = {19.5, 2.8, 15.3, 2.8, 7, true, Qt::AlignRight};
        l.descricao = {0.5, 5.6, 34.3, 2.8, 6};
        l.barcode = {3, 8.6, 29.3, 8, 5};
        l.codigoText = QStringLiteral("Cód:");
        break;
    // On the roll, the price sits under the description and the bars fill the right half.
    case LabelFormat::Roll:
        l.pageW = 63.67;
        l.pageH = 22.32;
        l.top = l.bottom = l.left = l.right = 1;
        l.gap = 2.54;
        l.labelH = 20.3;
        l.titulo = {0.5, 0, 60.7, 3.5, 7, true};
        l.codigoCaption = {0.5, 3.5, 7, 3, 6};
        l.codigo = {7.5, 3.5, 22, 3, 6, true};
        l.descricao = {0.5, 6.5, 29.5, 7, 7};
        l.preco = {0.5, 14, 29.5, 5.5, 11, true};
        l.barcode = {31.5, 3.5, 29.5, 15.5, 6};
        l.codigoText = QStringLiteral("Cód:");
        break;
    case LabelFormat::Perforated:
        l.top = 10;
        l.bottom = 17;
        l.left = l.right = 15;
        l.columns = 3;
        l.labelH = 30;
        // Only the perforated sheet frames each label.
        l.frame = true;
        l.titulo = {1, 0.5, 58, 4, 8, true, Qt::AlignHCenter};
        l.codigoCaption = {1, 4.5, 14, 3.5, 7};
        l.codigo = {15, 4.5, 44, 3.5, 7, true};
        l.descricao = {1, 8, 58, 4, 8};
        l.precoCaption = {1, 12.5, 16, 5, 8};
        l.preco = {17, 12, 42, 5.5, 12, true, Qt::AlignRight};
        l.barcode = {10, 17.8, 40, 9.5, 6};
        l.rodape = {1, 27.4, 58, 2.5, 5, false, Qt::AlignHCenter};
        l.codigoText = QStringLiteral("Código:");
        l.precoText = QStringLiteral("Preço €");
        l.rodapeText = QStringLiteral("Os preços indicados incluem IVA");
        break;
    }
    return l;
}

} // namespace

QString ShelfLabelTitle(const IniFile& ini, const Db& db)
{
    // A non-blank title stored in configuracao wins, returned untrimmed; otherwise the title comes
    // from the INI "Titulo".
    const QString stored = db.scalar(QStringLiteral("SELECT texto FROM configuracao LIMIT 1")).toString();
    if (!stored.trimmed().isEmpty())
        return stored;
    return ini.readString(Section, QStringLiteral("Titulo"));
}

LabelSettings ReadLabelSettings(const IniFile& ini, const Db& db)
{
    LabelSettings s;
    const Settings& o = settings();
    s.LabelType = o.LabelType;
    // A margin or height that does not convert becomes 0, which `LabelSheetReport` treats as "keep
    // the layout's own".
    s.TopMargin = o.LabelTopMargin.toDouble();
    s.LeftMargin = o.LabelLeftMargin.toDouble();
    s.Height = o.LabelHeight.toDouble();
    s.Titulo = ShelfLabelTitle(ini, db);
    // An unparseable Margem gives 0.
    s.Margem = Money::parse(ini.readString(Section, QStringLiteral("Margem"), QStringLiteral("0")).trimmed())
                   .value_or(Money())
                   .toDouble();
    s.Codigo = ini.readString(Section, QStringLiteral("Codigo"), QStringLiteral("EAN13"));
    // Only the exact text "1" turns the check digit on.
    s.Validacao = ini.readString(Section, QStringLiteral("Validacao"), QStringLiteral("0")) == u"1";
    // A non-zero textoeti in configuracao sets ByReference.
    s.ByReference = db.scalar(QStringLiteral("SELECT textoeti FROM configuracao LIMIT 1")).toInt() != 0;
    return s;
}

ReportBarcode::Symbology SymbologyFromName(const QString& name)
{
    using S = ReportBarcode::Symbology;
    // Case and surrounding spaces are ignored. Unknown names, and the default "EAN13", fall
    // through to EAN-13.
    const QString n = name.trimmed().toLower();
    if (n == u"ean8")
        return S::Ean8;
    if (n == u"code39")
        return S::Code39;
    if (n == u"codabar")
        return S::Codabar;
    // The product codes are plain data, not GS1 element strings: code sets A and C are what Code 128 picks
    // by itself, B forces B.
    if (n == u"ean128a" || n == u"ean128c")
        return S::Code128;
    if (n == u"ean128b")
        return S::Code128B;
    return S::Ean13;
}

namespace LabelRows {

void clear(const Db& db, int sessao)
{
    // Removes only this session's rows.
    db.exec(QStringLiteral("DELETE FROM etiquetas WHERE sessao = ?"), {sessao});
}

void add(const Db& db, int sessao, const ShelfLabel& label, int count)
{
    // `count` copies are written with idx 1..count; a count of 0 or less writes nothing.
    for (int i = 1; i <= count; ++i)
        db.exec(QStringLiteral("INSERT INTO etiquetas (titulo, codigo, descricao, preco, barcode, idx, sessao) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                {label.titulo, label.codigo, label.descricao, label.preco.toVariant(), label.barcode, i, sessao});
}

void addBlanks(const Db& db, int sessao, int count)
{
    // An empty code, not NULL: blanks sort before every code.
    for (int i = 0; i < count; ++i)
        db.exec(QStringLiteral("INSERT INTO etiquetas (titulo, codigo, descricao, preco, barcode, idx, sessao) "
                               "VALUES ('', '', '', NULL, '', 0, ?)"),
                {sessao});
}

bool any(const Db& db, int sessao)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM etiquetas WHERE sessao = ?"), {sessao}).toInt() > 0;
}

ReportRows read(const Db& db, int sessao)
{
    // The "C" collation orders codes byte by byte, so the blank '' codes come first, and each
    // product's copies follow in idx order.
    return ReportRows::fromQuery(db,
                                 QStringLiteral("SELECT idx, titulo, codigo, descricao, preco, barcode FROM etiquetas "
                                                "WHERE sessao = ? ORDER BY COALESCE(codigo, '') COLLATE \"C\", idx"),
                                 {sessao});
}

} // namespace LabelRows

std::unique_ptr<Report> SingleLabelReport(const ShelfLabel& label, const LabelSettings& s)
{
    // Only the left margin comes from the settings, taken from Margem.
    LabelLayout l = singleLayout();
    l.left = s.Margem;
    auto r = makeReport(l);
    // Printed even without rows, because the label is in the title band.
    r->setPrintIfEmpty(true);
    // The one label is the report's title band: it prints once, with no rows behind it.
    ReportBand& band = r->title();
    band.setHeight(l.labelH);
    addLabel(band, l);
    r->text(QStringLiteral("titulo")).setText(label.titulo);
    r->text(QStringLiteral("codigo")).setText(label.codigo);
    r->text(QStringLiteral("descricao")).setText(label.descricao);
    // The price is plain text with two decimals and no currency mask.
    r->text(QStringLiteral("euro")).setText(label.preco.toPlain(2));
    // The single label always asks for EAN-13 without a check digit.
    setBarcode(*r, ReportBarcode::Symbology::Ean13, false, label.barcode);
    return r;
}

std::unique_ptr<Report> LabelSheetReport(LabelFormat format, ReportRows rows, const LabelSettings& s)
{
    const LabelLayout l = sheetLayout(format);
    auto r = makeReport(l);
    // The layout's height and frame are applied first, then the elements are added.
    addLabel(r->detail().setHeight(l.labelH).setFrame(l.frame), l);
    const QMarginsF m = r->margins();
    // The top and left margins from the settings replace the layout's only when they are positive.
    r->setMargins(s.TopMargin > 0 ? s.TopMargin : m.top(), m.bottom(), s.LeftMargin > 0 ? s.LeftMargin : m.left(),
                  m.right());
    ReportBand& band = r->detail();
    if (s.Height > 0)
        band.setHeight(s.Height);
    // Only the Small format honours the Codigo and Validacao settings; the others always ask for
    // EAN-13.
    const ReportBarcode::Symbology wanted =
        format == LabelFormat::Small ? SymbologyFromName(s.Codigo) : ReportBarcode::Symbology::Ean13;
    const bool checkDigit = format == LabelFormat::Small && s.Validacao;
    Report* rep = r.get();
    // The hook captures the report and its own detail band, so it is valid only while the returned
    // report lives. The layout is captured by copy.
    band.setBeforePrint([rep, &band, l, format, wanted, checkDigit] {
        // A row with idx 0 is blank: both return paths give true, and a blank row differs only in
        // having every element and the frame turned off.
        const bool blank = rep->field(QStringLiteral("idx")).toInt() == 0;
        for (const auto& e : band.elements())
            e->setEnabled(!blank);
        band.setFrame(l.frame && !blank);
        if (blank)
            return true;
        rep->text(QStringLiteral("titulo")).setText(rep->field(QStringLiteral("titulo")).toString());
        rep->text(QStringLiteral("codigo")).setText(rep->field(QStringLiteral("codigo")).toString());
        rep->text(QStringLiteral("descricao")).setText(rep->field(QStringLiteral("descricao")).toString());
        // The currency mask uses two decimals.
        rep->text(QStringLiteral("euro"))
            .setText(ReportFormat::masked(rep->field(QStringLiteral("preco")), ReportFormat::currencyMask(2)));
        const QString code = rep->field(QStringLiteral("barcode")).toString().trimmed();
        setBarcode(*rep, wanted, checkDigit, code);
        if (format == LabelFormat::Small) {
            // Without a barcode the price takes the lower half, where the bars would stand.
            ReportText& euro = rep->text(QStringLiteral("euro"));
            // The price box is set again on every row because all rows share one element. Without
            // the reset, a label without a barcode would leave its enlarged, centred 11 pt price
            // on the labels after it.
            const Box& p = code.isEmpty() ? Box{0.5, 8.6, 34.3, 8, 11, true, Qt::AlignHCenter} : l.preco;
            euro.setGeometry(QRectF(p.x, p.y, p.w, p.h));
            euro.setFontSize(p.points).setAlignment(p.align | Qt::AlignVCenter);
        }
        return true;
    });
    // The rows must include an idx column along with the five text columns the hook reads, as
    // `LabelRows::read` provides.
    r->setRows(std::move(rows));
    return r;
}
