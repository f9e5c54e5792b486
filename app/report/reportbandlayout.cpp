/*
 * Lays out one report band into positioned items (boxes, text lines, images, lines) measured in
 * dots from the band's own origin, and optionally records spreadsheet cells beside them. layOut
 * clears the output, picks the band's vector of TextState, and hands each enabled element to a
 * per-kind method. A text's string comes from one of two paths: shownStraight formats the server's
 * unread text of a plain field, and otherwise rawValue produces a value that shownText formats
 * through the mask. TextState keeps the value, mask, shown text, font, style and broken lines from
 * the text's last printing. Each cached piece is checked against the current inputs, so a stale
 * entry only costs recomputing, while a repeated row skips formatting and measuring.
 */
#include "app/report/reportbandlayout.h"

#include "app/report/report.h"
#include "app/report/reportfonts.h"
#include "app/report/reportformat.h"
#include "app/report/reporttotals.h"
#include "app/report/zintbarcode.h"

#include "app/clock.h"

#include <QTextLayout>

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

// Scales millimetre sizes, such as pen widths and an image's natural size, into layout dots.
constexpr double D = ReportDocument::DotsPerMm;

// Any wrapping text returns false, however short, so every wrapped text goes through breakLines.
bool isOneLine(const QString& text, bool wrap)
{
    if (wrap)
        return false;
    // Checked for both only below both.
    for (QChar c : text)
        if (c.unicode() <= u'\r' && (c == u'\n' || c == u'\r'))
            return false;
    return true;
}

// Texts kept from the last row are most often the very same string.
bool sameText(const QString& a, const QString& b)
{
    // Two views of the same shared data with equal size are equal without comparing characters;
    // otherwise the contents decide.
    return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
}

// Equal bytes are the same colour; other bytes are asked of QColor, as one colour can be written two ways. Its colour
// model and five components only: a copy need not copy the padding after them.
bool sameColour(const QColor& a, const QColor& b)
{
    constexpr size_t Used = sizeof(QColor::Spec) + 5 * sizeof(ushort);
    // Ensures the compared span lies inside the object.
    static_assert(sizeof(QColor) >= Used);
    return std::memcmp(static_cast<const void*>(&a), static_cast<const void*>(&b), Used) == 0 || a == b;
}

// Splits a text into printed lines: at its line breaks always, at words when wrapping.
std::vector<ReportTextLine> breakLines(const QString& text, LayoutFont& fi, double width, bool wrap)
{
    std::vector<ReportTextLine> lines;
    QString normalised = text;
    // Pairs are replaced first so that CR LF gives one break, not two: "a\r\nb\rc" becomes
    // "a\nb\nc", three paragraphs.
    normalised.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
    const QStringList paragraphs = normalised.split(u'\n');
    for (const QString& para : paragraphs) {
        // An empty paragraph still yields a line of its own, so a blank line keeps its height; an
        // unwrapped paragraph is one line at any width.
        if (!wrap || para.isEmpty()) {
            lines.push_back({para, fi.width(para)});
            continue;
        }
        QTextLayout layout(para, fi.font());
        QTextOption opt;
        // A word longer than the width is broken inside the word rather than overflowing.
        opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(opt);
        layout.beginLayout();
        for (QTextLine tl = layout.createLine(); tl.isValid(); tl = layout.createLine()) {
            tl.setLineWidth(width);
            QString piece = para.mid(tl.textStart(), tl.textLength());
            // Trailing spaces are dropped so the measured width, used for right and centre
            // alignment, excludes them.
            while (piece.endsWith(u' '))
                piece.chop(1);
            lines.push_back({piece, fi.width(piece)});
        }
        layout.endLayout();
    }
    return lines;
}

} // namespace

bool ReportLaid::canSplit() const
{
    // True if any item may continue on the next page.
    return std::find(splittable.begin(), splittable.end(), true) != splittable.end();
}

void ReportLaid::append(ReportLaid&& other, double dy)
{
    // Items are moved and shifted down by dy; going through add keeps splittable parallel to
    // items, each flag staying with its item.
    for (size_t i = 0; i < other.items.size(); ++i) {
        ReportItem it = std::move(other.items[i]);
        it.rect.translate(0, dy);
        it.baseline += dy;
        add(std::move(it), other.splittable[i]);
    }
    // The heights add, so the other band is taken to sit directly below this one.
    height += other.height;
}

void translate(ReportItem& it, double dx, double dy)
{
    // The clip bounds move only sideways with the rect; the baseline only vertically.
    it.rect.translate(dx, dy);
    it.baseline += dy;
    it.clipLeft += dx;
    it.clipRight += dx;
}

// The moment is taken once, so every date and time text shows it until setNow replaces it.
ReportBandLayout::ReportBandLayout(Report& report, const ReportTotals& totals, bool tableOnly)
    : m_r(report), m_totals(totals), m_now(Clock::now()), m_tableOnly(tableOnly)
{
}

// Whether a value is the very one kept, so that it prints alike through any mask: a copy of it (the rows' reader
// hands a column's unchanged value on as such), or a text of the same characters. Any other value is formatted
// again, which is never wrong.
bool ReportBandLayout::sameValue(const QVariant& a, const QVariant& b)
{
    // A shared copy is equal at once. Beyond that, only two non-null values of the same type, both
    // QString or both QByteArray, are compared by content; every other case returns false.
    if (VariantPeek::sameCopy(a, b))
        return true;
    const QMetaType type = VariantPeek::type(a);
    const int id = type.id();
    if ((id != QMetaType::QString && id != QMetaType::QByteArray) || type != VariantPeek::type(b) ||
        VariantPeek::isNull(a) || VariantPeek::isNull(b))
        return false;
    if (id == QMetaType::QString)
        return sameText(*static_cast<const QString*>(a.constData()), *static_cast<const QString*>(b.constData()));
    return *static_cast<const QByteArray*>(a.constData()) == *static_cast<const QByteArray*>(b.constData());
}

// The text of a value through the text's mask, made again only when the value or the mask changed.
const QString& ReportBandLayout::shownText(const ReportText& t, ReportBandLayout::TextState& known,
                                           const QVariant& value)
{
    // A hit needs a shown text, the same mask and the same value; the mask test is cheap when the
    // mask is the very same string.
    if (known.hasShown && sameText(known.mask, t.mask()) && sameValue(value, known.value))
        return known.shown;
    known.shown = ReportFormat::masked(value, t.mask());
    // The version bump tells layoutText that lines made from the previous shown text are stale.
    ++known.shownVersion;
    known.value = value;
    known.mask = t.mask();
    known.hasShown = true;
    // The shown text no longer comes from server bytes, so shownStraight must not reuse it.
    known.hasRaw = false;
    return known.shown;
}

int ReportBandLayout::columnOf(const ReportText& t, ReportBandLayout::TextState& known) const
{
    // The column is looked up again only when the report's columns change; the raw cache is
    // dropped then, as the same field may now be another column.
    if (known.columnsVersion != m_r.m_columnsVersion) {
        known.column = m_r.columnOf(t.source().field);
        known.columnsVersion = m_r.m_columnsVersion;
        known.hasRaw = false;
    }
    return known.column;
}

// Returns null, sending the caller to rawValue, without lazy rows, while recording cells, or for
// an aggregate, system value, expression or caption; only plain fields are shown straight.
const QString* ReportBandLayout::shownStraight(const ReportText& t, ReportBandLayout::TextState& known) const
{
    // A spreadsheet's cell wants the value itself.
    if (!m_r.m_lazyRows || m_recordCells || t.aggregate() != ReportText::Aggregate::None ||
        t.system() != ReportSystem::None || t.source().expression || t.source().field.isEmpty())
        return nullptr;
    const int column = columnOf(t, known);
    const std::string_view text = m_r.m_lazyRows->unreadText(m_r.m_activeRow, column);
    // A null view means there is no unread server text for this cell, so the value path is used.
    if (!text.data())
        return nullptr;
    // The same bytes through the same mask as last time give the kept shown text without
    // formatting again.
    if (known.hasRaw && sameBytes(known.raw, text) && sameText(known.mask, t.mask()))
        return &known.shown;
    if (!m_r.m_lazyRows->shown(m_r.m_activeRow, column, text, t.mask(), known.shown))
        return nullptr;
    // Invalidates lines laid from the previous shown text.
    ++known.shownVersion;
    // Into the storage it has: a listing's texts are short and alike in length.
    known.raw.resize(text.size());
    std::memcpy(known.raw.data(), text.data(), text.size());
    // The mask is assigned only when it differs, avoiding a copy on each row.
    if (!sameText(known.mask, t.mask()))
        known.mask = t.mask();
    known.hasRaw = true;
    // The shown text no longer matches known.value, so shownText must not take it as formatted
    // from it.
    known.hasShown = false;
    return &known.shown;
}

const QVariant& ReportBandLayout::rawValue(const ReportText& t, ReportBandLayout::TextState& known,
                                           QVariant& made) const
{
    // Precedence is aggregate, then system value, then expression, field and caption. Everything
    // but a field is built into `made`; a field returns what valueAt gives.
    switch (t.aggregate()) {
    case ReportText::Aggregate::Sum:
        return made = QVariant::fromValue(m_totals.sum(t));
    case ReportText::Aggregate::Count:
        return made = QVariant(m_totals.count(t));
    case ReportText::Aggregate::None:
        break;
    }
    switch (t.system()) {
    case ReportSystem::PageNumber:
        return made = m_r.pageNumber();
    case ReportSystem::Date:
        // The date and time come from m_now, so all texts in one layout agree.
        return made = m_now.date().toString(QStringLiteral("dd/MM/yyyy"));
    case ReportSystem::Time:
        return made = m_now.time().toString(QStringLiteral("hh:mm:ss"));
    case ReportSystem::DateTime:
        return made = m_now.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    case ReportSystem::None:
        break;
    }
    if (t.source().expression)
        return made = t.source().expression();
    if (!t.source().field.isEmpty())
        return m_r.valueAt(columnOf(t, known));
    return made = t.source().caption;
}

bool ReportBandLayout::isComputed(const ReportText& t) const
{
    // System values are not counted here; layoutText checks them separately. Only computed texts
    // may get a number in their cell.
    return t.aggregate() != ReportText::Aggregate::None || t.source().expression || !t.source().field.isEmpty();
}

QVariant ReportBandLayout::barcodeValue(const ReportBarcode& b) const
{
    // Same precedence as rawValue, without aggregates or system values.
    if (b.source().expression)
        return b.source().expression();
    if (!b.source().field.isEmpty())
        return m_r.field(b.source().field);
    return b.source().caption;
}

void ReportBandLayout::layoutText(const ReportText& t, ReportBandLayout::TextState& known, ReportLaid& out)
{
    const QRectF r = toDots(t.geometry());
    // Fixed captions need no value.
    const bool computed = isComputed(t);
    // Made only for a text that needs its value: most are shown straight from the server's text.
    std::optional<QVariant> made;
    const QVariant* valueOf = nullptr;
    // Referred to, not copied: each copy of a QString is an atomic count of its references.
    const QString* textOf = &t.source().caption;
    // A fixed caption keeps pointing at the caption itself and is never formatted.
    if (computed || t.system() != ReportSystem::None) {
        textOf = shownStraight(t, known);
        if (!textOf) {
            valueOf = &rawValue(t, known, made.emplace());
            textOf = &shownText(t, known, *valueOf);
        }
    }
    const QString& text = *textOf;
    // With m_noItems only the cell is wanted: the text is resolved but no item is made.
    if (m_noItems) {
        if (m_recordCells)
            recordCell(t, r, text, valueOf ? *valueOf : Report::noValue(), computed, out);
        return;
    }
    const ReportFont& rf = m_r.font();
    const QString& family = t.fontFamily() ? *t.fontFamily() : rf.family;
    const double size = t.fontSize().value_or(rf.size);
    const bool bold = t.bold().value_or(rf.bold), italic = t.italic().value_or(rf.italic),
               underline = t.underline().value_or(rf.underline);
    // A text's font is looked up again only when code changed it since its last row, and its lines
    // are broken again only when its text, font or width changed.
    if (!known.info || !sameText(known.family, family) || known.size != size || known.bold != bold ||
        known.italic != italic || known.underline != underline) {
        known.family = family;
        known.size = size;
        known.bold = bold;
        known.italic = italic;
        known.underline = underline;
        known.info = &LayoutFont::get(family, size, bold, italic, underline);
        known.style = nullptr;
        known.width = -1;
    }
    const QColor& colour = t.color() ? *t.color() : rf.color;
    if (!known.style || !sameColour(known.style->color, colour))
        known.style = ReportStyle::get(family, size, bold, italic, underline, colour);
    LayoutFont& fi = *known.info;
    // When the text is the kept shown text, staleness is judged by its version, not by comparing
    // contents.
    const bool fromShown = textOf == &known.shown;
    // Lines are rebuilt when the width, wrapping or text changed: for a shown text its version
    // must match laidFrom; for any other, laidFrom must be 0 and the kept text equal.
    if (known.width != r.width() || known.wrap != t.wordWrap() ||
        (fromShown ? known.laidFrom != known.shownVersion : known.laidFrom != 0 || !sameText(known.text, text))) {
        // A number's characters hold no line break: measured, it is known to be one line.
        const bool number = !t.wordWrap() && fi.numberWidth(text, known.lineWidth);
        known.oneLine = number || isOneLine(text, t.wordWrap());
        if (known.oneLine) {
            if (!number)
                known.lineWidth = fi.width(text);
            known.lines.clear();
        } else {
            known.lines = breakLines(text, fi, r.width(), t.wordWrap());
        }
        if (fromShown) {
            known.laidFrom = known.shownVersion;
            // Dropping the kept text means no second copy of the shown text is held.
            if (!known.text.isNull())
                known.text = QString();
        } else {
            known.laidFrom = 0;
            known.text = text;
        }
        known.width = r.width();
        known.wrap = t.wordWrap();
    }
    const size_t lineCount = known.oneLine ? 1 : known.lines.size();
    const double lineH = fi.height();
    const double textH = lineH * double(lineCount);
    // Lines of 40 dots, three of them, give textH 120; a stretching box 100 high grows to 120,
    // while a fixed one stays 100.
    const double h = t.stretch() ? std::max(r.height(), textH) : r.height();

    if (t.background().isValid()) {
        ReportItem& bg = out.next();
        bg.kind = ReportItem::Kind::Box;
        bg.rect = QRectF(r.left(), r.top(), r.width(), h);
        bg.fill = t.background();
    }
    double y = r.top();
    // Vertical alignment applies only when the text is shorter than the box; overflowing text
    // starts at the top.
    if (textH < h) {
        if (t.alignment() & Qt::AlignVCenter)
            y += (h - textH) / 2;
        else if (t.alignment() & Qt::AlignBottom)
            y += h - textH;
    }
    for (size_t i = 0; i < lineCount; ++i, y += lineH) {
        // A box too small for its font still shows its first line; further lines must fit.
        if (!t.stretch() && i > 0 && y + lineH > r.top() + h + 0.5)
            break;
        const QString& line = known.oneLine ? text : known.lines[i].text;
        const double lineW = known.oneLine ? known.lineWidth : known.lines[i].width;
        // An empty line still takes its height, but no item is made for it.
        if (line.isEmpty())
            continue;
        // Lines of stretching texts are marked splittable.
        ReportItem& it = out.next(t.stretch());
        it.kind = ReportItem::Kind::Text;
        double x = r.left();
        // A line wider than the box gets x left of it; clipLeft and clipRight keep drawing within
        // the box.
        if (t.alignment() & Qt::AlignRight)
            x = r.right() - lineW;
        else if (t.alignment() & Qt::AlignHCenter)
            x = r.left() + (r.width() - lineW) / 2;
        it.rect = QRectF(x, y, lineW, lineH);
        it.baseline = y + fi.ascent();
        it.clipLeft = r.left();
        it.clipRight = r.right();
        it.text = line;
        it.style = known.style;
    }
    if (t.frame()) {
        ReportItem& f = out.next();
        f.kind = ReportItem::Kind::Box;
        f.rect = QRectF(r.left(), r.top(), r.width(), h);
        // The frame spans h, so it follows a stretched text's height.
        f.penWidth = t.frameWidth() * D;
    }
    // Only stretching texts can raise the band; others contribute 0 and leave the designed height.
    out.height = std::max(out.height, t.stretch() ? r.top() + h : 0.0);

    if (m_recordCells)
        recordCell(t, r, text, valueOf ? *valueOf : Report::noValue(), computed, out);
}

void ReportBandLayout::recordCell(const ReportText& t, const QRectF& r, QString text, const QVariant& value,
                                  bool computed, ReportLaid& out)
{
    ReportCell cell;
    cell.text = std::move(text);
    // Only computed texts may be numeric, and a string value never is. Decimals count the 0 or #
    // after the first point: "#,##0.00" has its point at index 5 and gives 2. A mask without a
    // point gives 0, and an empty mask gives -1.
    if (computed) {
        // Numeric text stays text in a spreadsheet.
        if (std::optional<Money> m =
                VariantPeek::type(value).id() == QMetaType::QString ? std::nullopt : ReportFormat::toMoney(value)) {
            cell.number = m->toDouble();
            const int point = int(t.mask().indexOf(u'.'));
            int decimals = 0;
            for (int i = point + 1; point >= 0 && i < t.mask().size() && (t.mask()[i] == u'0' || t.mask()[i] == u'#');
                 ++i)
                ++decimals;
            cell.decimals = t.mask().isEmpty() ? -1 : decimals;
        }
    }
    out.cells.emplace_back(r, std::move(cell));
}

void ReportBandLayout::layoutImage(const ReportImage& img, ReportLaid& out)
{
    // A null image produces no item.
    if (img.image().isNull())
        return;
    const QRectF r = toDots(img.geometry());
    const QImage& pic = img.image();
    ReportItem it;
    it.kind = ReportItem::Kind::Image;
    it.image = std::make_shared<const QImage>(pic);
    it.source = QRectF(0, 0, pic.width(), pic.height());
    switch (img.mode()) {
    case ReportImage::Mode::Stretch:
        it.rect = r;
        break;
    case ReportImage::Mode::Fit: {
        // Fit scales by the smaller ratio and centres the result: a 200×100 image in a 400×400 box
        // scales by 2 to 400×200, placed 100 down.
        const double s = std::min(r.width() / pic.width(), r.height() / pic.height());
        const QSizeF size(pic.width() * s, pic.height() * s);
        it.rect = QRectF(r.left() + (r.width() - size.width()) / 2, r.top() + (r.height() - size.height()) / 2,
                         size.width(), size.height());
        break;
    }
    case ReportImage::Mode::Clip: {
        // Clip draws at natural size and crops: with a natural width of 300 and a box of 200, w is
        // 200 and the source takes two thirds of the pixel width.
        const QSizeF natural = ReportImage::naturalSizeMm(pic) * D;
        const double w = std::min(natural.width(), r.width()), h = std::min(natural.height(), r.height());
        it.rect = QRectF(r.left(), r.top(), w, h);
        it.source = QRectF(0, 0, pic.width() * w / natural.width(), pic.height() * h / natural.height());
        break;
    }
    }
    out.add(std::move(it));
}

void ReportBandLayout::layoutBarcode(const ReportBarcode& b, ReportLaid& out)
{
    const BarcodeShape shape = encodeBarcode(b.symbology(), ReportFormat::plain(barcodeValue(b)), b.checkDigit());
    // An encoding error or an empty symbol size leaves the barcode out entirely.
    if (!shape.error.isEmpty() || shape.size.isEmpty())
        return;
    const QRectF r = toDots(b.geometry());
    LayoutFont& fi = LayoutFont::get(m_r.font().family, b.fontSize(), false, false, false);
    const double textH = b.textPosition() == ReportBarcode::TextPosition::None ? 0 : fi.height();
    // The caption's height is taken from the top or the bottom; the bars fill the rest.
    const QRectF bars = b.textPosition() == ReportBarcode::TextPosition::Above ? r.adjusted(0, textH, 0, 0)
                                                                               : r.adjusted(0, 0, 0, -textH);
    // The symbol's modules are scaled separately in x and y to fill the bars' rectangle.
    const double sx = bars.width() / shape.size.width(), sy = bars.height() / shape.size.height();
    for (const QRectF& bar : shape.bars) {
        ReportItem it;
        it.kind = ReportItem::Kind::Box;
        it.rect = QRectF(bars.left() + bar.x() * sx, bars.top() + bar.y() * sy, bar.width() * sx, bar.height() * sy);
        it.fill = Qt::black;
        out.add(std::move(it));
    }
    if (textH > 0) {
        ReportItem it;
        it.kind = ReportItem::Kind::Text;
        const double w = fi.width(shape.text);
        // The caption is centred horizontally, above the bars or under them.
        const double y = b.textPosition() == ReportBarcode::TextPosition::Above ? r.top() : bars.bottom();
        it.rect = QRectF(r.left() + (r.width() - w) / 2, y, w, textH);
        it.baseline = y + fi.ascent();
        it.clipLeft = r.left();
        it.clipRight = r.right();
        it.text = shape.text;
        it.style = ReportStyle::get(m_r.font().family, b.fontSize(), false, false, false, Qt::black);
        out.add(std::move(it));
    }
}

void ReportBandLayout::layoutShape(const ReportShape& s, ReportLaid& out)
{
    ReportItem it;
    it.rect = toDots(s.geometry());
    it.penWidth = s.penWidth() * D;
    // Only a pen colour other than black gets a style; black leaves the item's style null.
    if (s.penColor() != Qt::black)
        it.style = ReportStyle::get({}, 10, false, false, false, s.penColor());
    // A rectangle becomes a filled box; any other shape becomes a line across the rect.
    if (s.shape() == ReportShape::Shape::Rectangle) {
        it.kind = ReportItem::Kind::Box;
        it.fill = s.fill();
    } else {
        it.kind = ReportItem::Kind::Line;
    }
    out.add(std::move(it));
}

ReportLaid ReportBandLayout::layOut(const ReportBand& band, bool recordCells)
{
    ReportLaid out;
    layOut(band, recordCells, out);
    return out;
}

void ReportBandLayout::layOut(const ReportBand& band, bool recordCells, ReportLaid& out)
{
    // Clearing keeps each vector's capacity when `out` is reused row after row.
    out.items.clear();
    out.splittable.clear();
    out.cells.clear();
    out.items.reserve(band.elements().size());
    out.splittable.reserve(band.elements().size());
    // Starts at the band's designed height; stretching texts may raise it.
    out.height = band.height() * D;
    if (recordCells)
        out.cells.reserve(band.elements().size());
    m_recordCells = recordCells;
    // In table-only mode, a band without a stretching text makes no items.
    m_noItems = m_tableOnly && std::none_of(band.elements().begin(), band.elements().end(), [](const auto& e) {
                    return e->kind() == ReportElement::Kind::Text && static_cast<const ReportText&>(*e).stretch();
                });
    // What each text kept from its last printing, by its place in the band: a stale entry only
    // means measuring again, as it is checked against the text and its font.
    if (&band != m_lastBand) {
        m_lastTexts = &m_texts[&band];
        m_lastBand = &band;
    }
    std::vector<TextState>& states = *m_lastTexts;
    // States are indexed by element position, so the vector is sized to the elements.
    states.resize(band.elements().size());
    for (size_t i = 0; i < band.elements().size(); ++i) {
        const ReportElement* e = band.elements()[i].get();
        if (!e->isEnabled())
            continue;
        // Under m_noItems only texts are visited, for their cells.
        if (m_noItems && e->kind() != ReportElement::Kind::Text)
            continue;
        switch (e->kind()) {
        case ReportElement::Kind::Text:
            layoutText(static_cast<const ReportText&>(*e), states[i], out);
            break;
        case ReportElement::Kind::Image:
            layoutImage(static_cast<const ReportImage&>(*e), out);
            break;
        case ReportElement::Kind::Barcode:
            layoutBarcode(static_cast<const ReportBarcode&>(*e), out);
            break;
        case ReportElement::Kind::Shape:
            layoutShape(static_cast<const ReportShape&>(*e), out);
            break;
        }
    }
    // Both flags hold only for the duration of this call.
    m_recordCells = false;
    m_noItems = false;
}
