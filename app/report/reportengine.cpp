// The layout engine: runs the bands over the rows and places them on pages.
#include "app/report/report.h"
#include "app/report/reportcursor.h"
#include "app/report/reportfonts.h"
#include "app/report/reportformat.h"
#include "app/report/zintbarcode.h"

#include "app/clock.h"
#include "app/db.h"

#include <QDateTime>
#include <QTextLayout>

#include <unordered_map>

// One printed line of a text, with its width. Outside the file's own namespace, as the engine keeps them.
struct ReportTextLine
{
    QString text;
    double width;
};

namespace {

constexpr double D = ReportDocument::DotsPerMm;
constexpr double Eps = 0.01;

QRectF toDots(const QRectF& mm)
{
    return {mm.x() * D, mm.y() * D, mm.width() * D, mm.height() * D};
}

bool isOneLine(const QString& text, bool wrap)
{
    return !wrap && !text.contains(u'\n') && !text.contains(u'\r');
}

// Splits a text into printed lines: at its line breaks always, at words when wrapping.
std::vector<ReportTextLine> breakLines(const QString& text, LayoutFont& fi, double width, bool wrap)
{
    std::vector<ReportTextLine> lines;
    QString normalised = text;
    normalised.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
    const QStringList paragraphs = normalised.split(u'\n');
    for (const QString& para : paragraphs) {
        if (!wrap || para.isEmpty()) {
            lines.push_back({para, fi.width(para)});
            continue;
        }
        QTextLayout layout(para, fi.font());
        QTextOption opt;
        opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(opt);
        layout.beginLayout();
        for (QTextLine tl = layout.createLine(); tl.isValid(); tl = layout.createLine()) {
            tl.setLineWidth(width);
            QString piece = para.mid(tl.textStart(), tl.textLength());
            while (piece.endsWith(u' '))
                piece.chop(1);
            lines.push_back({piece, fi.width(piece)});
        }
        layout.endLayout();
    }
    return lines;
}

// A band laid out at its own origin.
struct Laid
{
    double height = 0;
    std::vector<ReportItem> items;
    std::vector<bool> splittable; // lines of stretching texts may go on to the next page
    std::vector<std::pair<QRectF, ReportCell>> cells;

    void add(ReportItem item, bool split = false)
    {
        items.push_back(std::move(item));
        splittable.push_back(split);
    }
    // An item built in place: a listing makes hundreds a page.
    ReportItem& next(bool split = false)
    {
        splittable.push_back(split);
        return items.emplace_back();
    }
    bool canSplit() const
    {
        for (bool s : splittable)
            if (s)
                return true;
        return false;
    }
    void append(Laid&& other, double dy)
    {
        for (size_t i = 0; i < other.items.size(); ++i) {
            ReportItem it = std::move(other.items[i]);
            it.rect.translate(0, dy);
            it.baseline += dy;
            add(std::move(it), other.splittable[i]);
        }
        height += other.height;
    }
};

void translate(ReportItem& it, double dx, double dy)
{
    it.rect.translate(dx, dy);
    it.baseline += dy;
    it.clipLeft += dx;
    it.clipRight += dx;
}

} // namespace

class ReportEngine
{
public:
    // `tableOnly`: only the spreadsheet table is wanted, the pages are dropped.
    ReportEngine(Report& report, ReportDocument& doc, bool recordTable,
                 const std::function<void(ReportPage&&)>& pageDone, bool tableOnly = false)
        : m_r(report), m_doc(doc), m_recordTable(recordTable), m_pageDone(pageDone), m_tableOnly(tableOnly),
          m_now(Clock::now())
    {
        const QSizeF page = report.pageSizeMm();
        m_pageW = page.width() * D;
        m_pageH = page.height() * D;
        const QMarginsF m = report.margins();
        m_left = m.left() * D;
        m_top = m.top() * D;
        m_bodyW = m_pageW - (m.left() + m.right()) * D;
        m_bottomMargin = m.bottom() * D;
        m_colW = (m_bodyW - (report.columns() - 1) * report.columnGap() * D) / report.columns();
        report.forEachBand([this](ReportBand& b) {
            for (const auto& e : b.elements())
                if (e->kind() == ReportElement::Kind::Text &&
                    static_cast<ReportText&>(*e).aggregate() != ReportText::Aggregate::None)
                    m_aggregates.push_back(static_cast<ReportText*>(e.get()));
        });
    }

    void begin()
    {
        m_r.m_pageNumber = 0;
        m_r.m_activeRow = nullptr;
        m_open.assign(m_r.groups().size(), false);
    }

    // One more row (null for reports fed by a callback): group breaks, headers and its detail band.
    // `values` must stay valid until the next row is handed over, as group footers print on it.
    void row(const QVariantList* values)
    {
        m_r.m_activeRow = values;
        if (!m_started) {
            m_started = true;
            newPage();
        }
        const auto& groups = m_r.groups();
        const size_t n = groups.size();
        std::vector<QVariant> keys = groupKeys();
        size_t level = 0;
        if (m_hasPrev) {
            while (level < n && keys[level] == m_prevKeys[level])
                ++level;
            // Footers print while the group's last row is still the current one.
            m_r.m_activeRow = m_prevRow;
            for (size_t i = n; i-- > level;)
                printFooter(i);
            m_r.m_activeRow = values;
        }
        for (size_t i = level; i < n; ++i) {
            printBand(*groups[i], true);
            m_open[i] = true;
        }
        printDetail();
        m_prevKeys = std::move(keys);
        m_prevRow = values;
        m_hasPrev = true;
    }

    void finish()
    {
        if (!m_started) {
            if (!m_r.printIfEmpty())
                return;
            newPage();
        } else {
            m_r.m_activeRow = m_prevRow;
            for (size_t i = m_r.groups().size(); i-- > 0;)
                printFooter(i);
        }
        if (m_r.summaryBand())
            printBand(*m_r.summaryBand(), true);
        closePage(true);
        m_r.m_activeRow = nullptr;
    }

private:
    struct Acc
    {
        Money sum;
        qint64 count = 0;
    };

    // A text's font and lines as they last printed.
    struct TextState
    {
        QString family;
        double size = 0;
        bool bold = false, italic = false, underline = false;
        LayoutFont* info = nullptr;
        QString text;
        double width = -1;
        bool wrap = false;
        std::vector<ReportTextLine> lines;
        // The text's field's column, while the source's columns stay those of columnsVersion.
        int column = -1;
        quint64 columnsVersion = 0;
        // The value it last printed, through which mask, and the text that made: a column repeats its values
        // (a date, a customer, a unit) row after row.
        QVariant value;
        QString mask;
        QString shown;
        bool hasShown = false;
    };

    // Whether two values print alike through any mask: the same kind and the same content.
    static bool sameValue(const QVariant& a, const QVariant& b)
    {
        if (a.metaType() != b.metaType())
            return false;
        const bool null = a.isNull();
        if (null != b.isNull())
            return false;
        if (null)
            return true;
        const int type = a.userType();
        if (type == qMetaTypeId<Money>())
            return *static_cast<const Money*>(a.constData()) == *static_cast<const Money*>(b.constData());
        switch (type) {
        case QMetaType::QString:
            return *static_cast<const QString*>(a.constData()) == *static_cast<const QString*>(b.constData());
        case QMetaType::Int:
            return *static_cast<const int*>(a.constData()) == *static_cast<const int*>(b.constData());
        case QMetaType::LongLong:
            return *static_cast<const qlonglong*>(a.constData()) == *static_cast<const qlonglong*>(b.constData());
        case QMetaType::ULongLong:
            return *static_cast<const qulonglong*>(a.constData()) == *static_cast<const qulonglong*>(b.constData());
        case QMetaType::QDate:
            return *static_cast<const QDate*>(a.constData()) == *static_cast<const QDate*>(b.constData());
        case QMetaType::QDateTime: {
            // Printed as its own wall time: the date and time it shows, whatever its offset.
            const QDateTime& x = *static_cast<const QDateTime*>(a.constData());
            const QDateTime& y = *static_cast<const QDateTime*>(b.constData());
            return x.date() == y.date() && x.time() == y.time();
        }
        default:
            return false;
        }
    }

    // The text of a value through the text's mask, made again only when the value or the mask changed.
    static QString shownText(const ReportText& t, TextState& known, const QVariant& value)
    {
        if (known.hasShown && known.mask == t.mask() && sameValue(value, known.value))
            return known.shown;
        known.shown = ReportFormat::masked(value, t.mask());
        known.value = value;
        known.mask = t.mask();
        known.hasShown = true;
        return known.shown;
    }

    std::vector<QVariant> groupKeys() const
    {
        std::vector<QVariant> keys;
        for (const auto& g : m_r.groups())
            keys.push_back(g->groupKey() ? g->groupKey()() : m_r.field(g->groupField()));
        return keys;
    }

    void printFooter(size_t level)
    {
        ReportBand* header = m_r.groups()[level].get();
        if (header->footer())
            printBand(*header->footer(), true);
        m_open[level] = false;
    }

    // ---- values

    QVariant rawValue(const ReportText& t, TextState& known) const
    {
        switch (t.aggregate()) {
        case ReportText::Aggregate::Sum: {
            auto it = m_acc.find(&t);
            return QVariant::fromValue(it == m_acc.end() ? Money() : it->second.sum);
        }
        case ReportText::Aggregate::Count: {
            auto it = m_acc.find(&t);
            return QVariant(it == m_acc.end() ? qint64(0) : it->second.count);
        }
        case ReportText::Aggregate::None:
            break;
        }
        switch (t.system()) {
        case ReportSystem::PageNumber:
            return m_r.pageNumber();
        case ReportSystem::Date:
            return m_now.date().toString(QStringLiteral("dd/MM/yyyy"));
        case ReportSystem::Time:
            return m_now.time().toString(QStringLiteral("hh:mm:ss"));
        case ReportSystem::DateTime:
            return m_now.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
        case ReportSystem::None:
            break;
        }
        if (t.source().expression)
            return t.source().expression();
        if (!t.source().field.isEmpty()) {
            if (known.columnsVersion != m_r.m_columnsVersion) {
                known.column = m_r.columnOf(t.source().field);
                known.columnsVersion = m_r.m_columnsVersion;
            }
            return m_r.valueAt(known.column);
        }
        return t.source().caption;
    }

    bool isComputed(const ReportText& t) const
    {
        return t.aggregate() != ReportText::Aggregate::None || t.source().expression || !t.source().field.isEmpty();
    }

    QVariant barcodeValue(const ReportBarcode& b) const
    {
        if (b.source().expression)
            return b.source().expression();
        if (!b.source().field.isEmpty())
            return m_r.field(b.source().field);
        return b.source().caption;
    }

    void accumulate()
    {
        for (const ReportText* t : m_aggregates) {
            Acc& a = m_acc[t];
            ++a.count;
            if (t->aggregate() == ReportText::Aggregate::Sum)
                a.sum += t->sumValue() ? t->sumValue()()
                                       : ReportFormat::toMoney(m_r.field(t->source().field)).value_or(Money());
        }
    }

    void resetAfter(const ReportBand& band)
    {
        for (const auto& e : band.elements()) {
            if (!e->isEnabled() || e->kind() != ReportElement::Kind::Text)
                continue;
            const auto& t = static_cast<const ReportText&>(*e);
            if (t.aggregate() != ReportText::Aggregate::None &&
                t.resetAfterPrint().value_or(band.kind() == ReportBandKind::GroupFooter))
                m_acc.erase(&t);
        }
    }

    // ---- laying a band out

    void layoutText(const ReportText& t, TextState& known, Laid& out)
    {
        const QRectF r = toDots(t.geometry());
        // Fixed captions need no value.
        const bool computed = isComputed(t);
        QVariant value;
        QString text;
        if (computed || t.system() != ReportSystem::None) {
            value = rawValue(t, known);
            text = shownText(t, known, value);
        } else {
            text = t.source().caption;
        }
        if (m_noItems) {
            if (m_recordCells)
                recordCell(t, r, std::move(text), value, computed, out);
            return;
        }
        const ReportFont& rf = m_r.font();
        const QString& family = t.fontFamily() ? *t.fontFamily() : rf.family;
        const double size = t.fontSize().value_or(rf.size);
        const bool bold = t.bold().value_or(rf.bold), italic = t.italic().value_or(rf.italic),
                   underline = t.underline().value_or(rf.underline);
        // A text's font is looked up again only when code changed it since its last row, and its lines
        // are broken again only when its text, font or width changed.
        if (!known.info || known.family != family || known.size != size || known.bold != bold ||
            known.italic != italic || known.underline != underline) {
            known.family = family;
            known.size = size;
            known.bold = bold;
            known.italic = italic;
            known.underline = underline;
            known.info = &LayoutFont::get(family, size, bold, italic, underline);
            known.width = -1;
        }
        LayoutFont& fi = *known.info;
        if (known.width != r.width() || known.wrap != t.wordWrap() || known.text != text) {
            if (isOneLine(text, t.wordWrap())) {
                // Most texts are one short line: measured as they stand, kept in place.
                known.lines.resize(1);
                known.lines[0].text = text;
                known.lines[0].width = fi.width(text);
            } else {
                known.lines = breakLines(text, fi, r.width(), t.wordWrap());
            }
            known.text = text;
            known.width = r.width();
            known.wrap = t.wordWrap();
        }
        const std::vector<ReportTextLine>& lines = known.lines;
        const double lineH = fi.height();
        const double textH = lineH * double(lines.size());
        const double h = t.stretch() ? std::max(r.height(), textH) : r.height();

        if (t.background().isValid()) {
            ReportItem& bg = out.next();
            bg.kind = ReportItem::Kind::Box;
            bg.rect = QRectF(r.left(), r.top(), r.width(), h);
            bg.fill = t.background();
        }
        double y = r.top();
        if (textH < h) {
            if (t.alignment() & Qt::AlignVCenter)
                y += (h - textH) / 2;
            else if (t.alignment() & Qt::AlignBottom)
                y += h - textH;
        }
        for (size_t i = 0; i < lines.size(); ++i, y += lineH) {
            // A box too small for its font still shows its first line; further lines must fit.
            if (!t.stretch() && i > 0 && y + lineH > r.top() + h + 0.5)
                break;
            if (lines[i].text.isEmpty())
                continue;
            ReportItem& it = out.next(t.stretch());
            it.kind = ReportItem::Kind::Text;
            double x = r.left();
            if (t.alignment() & Qt::AlignRight)
                x = r.right() - lines[i].width;
            else if (t.alignment() & Qt::AlignHCenter)
                x = r.left() + (r.width() - lines[i].width) / 2;
            it.rect = QRectF(x, y, lines[i].width, lineH);
            it.baseline = y + fi.ascent();
            it.clipLeft = r.left();
            it.clipRight = r.right();
            it.text = lines[i].text;
            it.family = family;
            it.pointSize = size;
            it.bold = bold;
            it.italic = italic;
            it.underline = underline;
            it.color = t.color().value_or(rf.color);
        }
        if (t.frame()) {
            ReportItem& f = out.next();
            f.kind = ReportItem::Kind::Box;
            f.rect = QRectF(r.left(), r.top(), r.width(), h);
            f.penWidth = t.frameWidth() * D;
        }
        out.height = std::max(out.height, t.stretch() ? r.top() + h : 0.0);

        if (m_recordCells)
            recordCell(t, r, std::move(text), value, computed, out);
    }

    void recordCell(const ReportText& t, const QRectF& r, QString text, const QVariant& value, bool computed, Laid& out)
    {
        ReportCell cell;
        cell.text = std::move(text);
        if (computed) {
            // Numeric text stays text in a spreadsheet.
            if (std::optional<Money> m =
                    value.metaType().id() == QMetaType::QString ? std::nullopt : ReportFormat::toMoney(value)) {
                cell.number = m->toDouble();
                const int point = int(t.mask().indexOf(u'.'));
                int decimals = 0;
                for (int i = point + 1;
                     point >= 0 && i < t.mask().size() && (t.mask()[i] == u'0' || t.mask()[i] == u'#'); ++i)
                    ++decimals;
                cell.decimals = t.mask().isEmpty() ? -1 : decimals;
            }
        }
        out.cells.emplace_back(r, std::move(cell));
    }

    void layoutImage(const ReportImage& img, Laid& out)
    {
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
            const double s = std::min(r.width() / pic.width(), r.height() / pic.height());
            const QSizeF size(pic.width() * s, pic.height() * s);
            it.rect = QRectF(r.left() + (r.width() - size.width()) / 2, r.top() + (r.height() - size.height()) / 2,
                             size.width(), size.height());
            break;
        }
        case ReportImage::Mode::Clip: {
            const QSizeF natural = ReportImage::naturalSizeMm(pic) * D;
            const double w = std::min(natural.width(), r.width()), h = std::min(natural.height(), r.height());
            it.rect = QRectF(r.left(), r.top(), w, h);
            it.source = QRectF(0, 0, pic.width() * w / natural.width(), pic.height() * h / natural.height());
            break;
        }
        }
        out.add(std::move(it));
    }

    void layoutBarcode(const ReportBarcode& b, Laid& out)
    {
        const BarcodeShape shape = encodeBarcode(b.symbology(), ReportFormat::plain(barcodeValue(b)), b.checkDigit());
        if (!shape.error.isEmpty() || shape.size.isEmpty())
            return;
        const QRectF r = toDots(b.geometry());
        LayoutFont& fi = LayoutFont::get(m_r.font().family, b.fontSize(), false, false, false);
        const double textH = b.textPosition() == ReportBarcode::TextPosition::None ? 0 : fi.height();
        const QRectF bars = b.textPosition() == ReportBarcode::TextPosition::Above ? r.adjusted(0, textH, 0, 0)
                                                                                   : r.adjusted(0, 0, 0, -textH);
        const double sx = bars.width() / shape.size.width(), sy = bars.height() / shape.size.height();
        for (const QRectF& bar : shape.bars) {
            ReportItem it;
            it.kind = ReportItem::Kind::Box;
            it.rect =
                QRectF(bars.left() + bar.x() * sx, bars.top() + bar.y() * sy, bar.width() * sx, bar.height() * sy);
            it.fill = Qt::black;
            out.add(std::move(it));
        }
        if (textH > 0) {
            ReportItem it;
            it.kind = ReportItem::Kind::Text;
            const double w = fi.width(shape.text);
            const double y = b.textPosition() == ReportBarcode::TextPosition::Above ? r.top() : bars.bottom();
            it.rect = QRectF(r.left() + (r.width() - w) / 2, y, w, textH);
            it.baseline = y + fi.ascent();
            it.clipLeft = r.left();
            it.clipRight = r.right();
            it.text = shape.text;
            it.family = m_r.font().family;
            it.pointSize = b.fontSize();
            out.add(std::move(it));
        }
    }

    void layoutShape(const ReportShape& s, Laid& out)
    {
        ReportItem it;
        it.rect = toDots(s.geometry());
        it.penWidth = s.penWidth() * D;
        it.color = s.penColor();
        if (s.shape() == ReportShape::Shape::Rectangle) {
            it.kind = ReportItem::Kind::Box;
            it.fill = s.fill();
        } else {
            it.kind = ReportItem::Kind::Line;
        }
        out.add(std::move(it));
    }

    Laid layoutBand(const ReportBand& band, bool recordCells = false)
    {
        Laid out;
        out.items.reserve(band.elements().size());
        out.splittable.reserve(band.elements().size());
        out.height = band.height() * D;
        if (recordCells)
            out.cells.reserve(band.elements().size());
        m_recordCells = recordCells;
        m_noItems = m_tableOnly && std::none_of(band.elements().begin(), band.elements().end(), [](const auto& e) {
                        return e->kind() == ReportElement::Kind::Text && static_cast<const ReportText&>(*e).stretch();
                    });
        // What each text kept from its last printing, by its place in the band: a stale entry only
        // means measuring again, as it is checked against the text and its font.
        std::vector<TextState>& states = m_texts[&band];
        states.resize(band.elements().size());
        for (size_t i = 0; i < band.elements().size(); ++i) {
            const ReportElement* e = band.elements()[i].get();
            if (!e->isEnabled())
                continue;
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
        m_recordCells = false;
        m_noItems = false;
        return out;
    }

    // ---- placing

    // Background and frame of a band (or of the piece of it on this page).
    void decorate(const ReportBand& band, const QColor& colour, double x, double width, double height)
    {
        if (colour.isValid()) {
            ReportItem& bg = m_doc.pages.back().items.emplace_back();
            bg.kind = ReportItem::Kind::Box;
            bg.rect = QRectF(x, m_y, width, height);
            bg.fill = colour;
        }
        if (band.frame()) {
            ReportItem& f = m_doc.pages.back().items.emplace_back();
            f.kind = ReportItem::Kind::Box;
            f.rect = QRectF(x, m_y, width, height);
            f.penWidth = band.frameWidth() * D;
        }
    }

    void put(Laid& laid, double x)
    {
        auto& items = m_doc.pages.back().items;
        for (ReportItem& it : laid.items) {
            translate(it, x, m_y);
            items.push_back(std::move(it));
        }
    }

    // Cuts a band at `cut`: what lies above stays on this page, the rest moves up for the next one.
    static bool split(Laid& laid, double cut, Laid& rest)
    {
        std::vector<size_t> moved;
        double offset = laid.height;
        for (size_t i = 0; i < laid.items.size(); ++i) {
            const QRectF& r = laid.items[i].rect;
            const bool moves = laid.splittable[i] ? r.bottom() > cut + Eps : r.top() >= cut;
            if (moves) {
                moved.push_back(i);
                offset = std::min(offset, r.top());
            }
        }
        if (moved.empty() || moved.size() == laid.items.size())
            return false;
        Laid first;
        rest = Laid();
        for (size_t i = 0, m = 0; i < laid.items.size(); ++i) {
            if (m < moved.size() && moved[m] == i) {
                ReportItem it = std::move(laid.items[i]);
                translate(it, 0, -offset);
                rest.add(std::move(it), laid.splittable[i]);
                ++m;
            } else {
                first.add(std::move(laid.items[i]), laid.splittable[i]);
            }
        }
        rest.height = laid.height - offset;
        first.height = cut;
        laid = std::move(first);
        return true;
    }

    QColor bandColour(const ReportBand& band)
    {
        if (band.alternateColors())
            return (m_detailCount % 2 == 0) ? band.alternateColors()->first : band.alternateColors()->second;
        return band.color();
    }

    bool printBand(ReportBand& band, bool mayBreak)
    {
        if (!band.isEnabled())
            return false;
        if (band.beforePrint() && !band.beforePrint()())
            return false;
        const bool isDetail = &band == m_r.detailBand();
        Laid laid = layoutBand(band, isDetail && m_recordTable);
        if (isDetail && m_recordTable)
            recordRow(laid);
        const QColor colour = bandColour(band);
        flushColumns();
        if (mayBreak && m_y + laid.height > m_bottom + Eps) {
            const bool fitsOnNewPage = laid.height <= m_bottom - m_bodyStart + Eps;
            if (fitsOnNewPage || !laid.canSplit()) {
                if (m_y > m_bodyStart + Eps)
                    newPage();
            } else {
                // Taller than a whole page: print what fits here and carry on over the next pages.
                while (m_y + laid.height > m_bottom + Eps) {
                    Laid rest;
                    if (!split(laid, m_bottom - m_y, rest)) {
                        if (m_y > m_bodyStart + Eps) {
                            newPage();
                            continue;
                        }
                        break;
                    }
                    decorate(band, colour, m_left, m_bodyW, laid.height);
                    put(laid, m_left);
                    newPage();
                    laid = std::move(rest);
                }
            }
        }
        decorate(band, colour, m_left, m_bodyW, laid.height);
        put(laid, m_left);
        m_y += laid.height;
        resetAfter(band);
        for (const auto& child : band.children())
            printBand(*child, mayBreak);
        return true;
    }

    void printDetail()
    {
        ReportBand* detail = m_r.detailBand();
        if (!detail) {
            accumulate();
            return;
        }
        if (m_r.columns() <= 1) {
            if (printBand(*detail, true)) {
                ++m_detailCount;
                accumulate();
            }
            return;
        }
        // Label sheets: the detail band and its children make one cell of the grid.
        if (!detail->isEnabled() || (detail->beforePrint() && !detail->beforePrint()()))
            return;
        Laid cell = layoutBand(*detail, m_recordTable);
        if (m_recordTable)
            recordRow(cell);
        const QColor colour = bandColour(*detail);
        for (const auto& child : detail->children()) {
            if (!child->isEnabled() || (child->beforePrint() && !child->beforePrint()()))
                continue;
            Laid c = layoutBand(*child);
            cell.append(std::move(c), cell.height);
        }
        if (m_col == 0 && m_y + cell.height > m_bottom + Eps && m_y > m_bodyStart + Eps)
            newPage();
        const double x = m_left + m_col * (m_colW + m_r.columnGap() * D);
        decorate(*detail, colour, x, m_colW, cell.height);
        put(cell, x);
        m_rowH = std::max(m_rowH, cell.height);
        if (++m_col == m_r.columns())
            flushColumns();
        ++m_detailCount;
        accumulate();
        resetAfter(*detail);
    }

    void flushColumns()
    {
        if (m_col > 0) {
            m_y += m_rowH;
            m_col = 0;
            m_rowH = 0;
        }
    }

    void recordRow(Laid& laid)
    {
        const auto leftOf = [](const auto& a, const auto& b) { return a.first.left() < b.first.left(); };
        // Cells mostly come left to right already.
        if (!std::is_sorted(laid.cells.begin(), laid.cells.end(), leftOf))
            std::sort(laid.cells.begin(), laid.cells.end(), leftOf);
        std::vector<ReportCell> row;
        row.reserve(laid.cells.size());
        for (auto& [rect, cell] : laid.cells)
            row.push_back(std::move(cell));
        if (m_doc.table.rows.empty() && m_r.columnHeaderBand()) {
            // Each column header caption names the column it overlaps most.
            QStringList header;
            for (size_t i = 0; i < laid.cells.size(); ++i)
                header << QString();
            for (const auto& e : m_r.columnHeaderBand()->elements()) {
                if (e->kind() != ReportElement::Kind::Text || !e->isEnabled())
                    continue;
                const QRectF h = toDots(e->geometry());
                double bestOverlap = 0;
                int best = -1;
                for (size_t i = 0; i < laid.cells.size(); ++i) {
                    const QRectF& c = laid.cells[i].first;
                    const double overlap = std::min(h.right(), c.right()) - std::max(h.left(), c.left());
                    if (overlap > bestOverlap) {
                        bestOverlap = overlap;
                        best = int(i);
                    }
                }
                if (best >= 0 && header[best].isEmpty())
                    header[best] = static_cast<const ReportText&>(*e).text().trimmed();
            }
            m_doc.table.header = header;
        }
        laid.cells.clear();
        m_doc.table.rows.push_back(std::move(row));
    }

    // ---- pages

    void newPage()
    {
        if (m_pageOpen)
            closePage(false);
        m_doc.pages.emplace_back();
        // Pages of a listing hold about as many items as the fullest before: no regrowing of large items.
        m_doc.pages.back().items.reserve(m_lastPageItems);
        m_pageOpen = true;
        ++m_r.m_pageNumber;
        m_y = m_top;
        m_col = 0;
        m_rowH = 0;
        ReportBand* footer = m_r.pageFooterBand();
        m_bottom = m_pageH - m_bottomMargin - (footer && footer->isEnabled() ? footer->height() * D : 0);
        const bool first = m_r.pageNumber() == 1;
        if (m_r.pageHeaderBand() && (!first || m_r.pageHeaderOnFirstPage()))
            printBand(*m_r.pageHeaderBand(), false);
        if (first && m_r.titleBand())
            printBand(*m_r.titleBand(), false);
        if (m_r.columnHeaderBand())
            printBand(*m_r.columnHeaderBand(), false);
        if (!first)
            for (size_t i = 0; i < m_open.size(); ++i)
                if (m_open[i] && m_r.groups()[i]->repeatOnNewPage())
                    printBand(*m_r.groups()[i], false);
        m_bodyStart = m_y;
    }

    void closePage(bool last)
    {
        flushColumns();
        m_pageOpen = false;
        ReportBand* footer = m_r.pageFooterBand();
        if (footer && footer->isEnabled() && (!last || m_r.pageFooterOnLastPage())) {
            m_y = m_pageH - m_bottomMargin - footer->height() * D;
            printBand(*footer, false);
        }
        m_lastPageItems = std::max(m_lastPageItems, m_doc.pages.back().items.size());
        if (m_pageDone) {
            m_pageDone(std::move(m_doc.pages.back()));
            m_doc.pages.pop_back();
        }
    }

    Report& m_r;
    ReportDocument& m_doc;
    bool m_recordTable;
    const std::function<void(ReportPage&&)>& m_pageDone;
    bool m_tableOnly;
    // Only the table is wanted and no text of this band stretches (so none can move a page break): no items.
    bool m_noItems = false;
    bool m_recordCells = false;
    QDateTime m_now;
    double m_pageW = 0, m_pageH = 0, m_left = 0, m_top = 0, m_bodyW = 0, m_bottomMargin = 0, m_colW = 0;
    double m_y = 0, m_bottom = 0, m_bodyStart = 0, m_rowH = 0;
    int m_col = 0;
    bool m_pageOpen = false;
    size_t m_lastPageItems = 0;
    bool m_started = false;
    bool m_hasPrev = false;
    std::vector<QVariant> m_prevKeys;
    const QVariantList* m_prevRow = nullptr;
    qint64 m_detailCount = 0;
    std::vector<bool> m_open;
    std::vector<const ReportText*> m_aggregates;
    std::unordered_map<const ReportText*, Acc> m_acc;
    std::unordered_map<const ReportBand*, std::vector<TextState>> m_texts;
};

ReportDocument Report::layOut(bool recordTable, const std::function<void(ReportPage&&)>& page, bool tableOnly)
{
    ReportDocument doc;
    doc.title = m_title;
    doc.pageSizeMm = pageSizeMm();
    doc.landscape = m_landscape;
    if (m_beforePrint)
        m_beforePrint();
    for (int copy = 0; copy < m_copies; ++copy) {
        if (m_beforeCopy)
            m_beforeCopy(copy);
        ReportEngine engine(*this, doc, recordTable && copy == 0, page, tableOnly);
        engine.begin();
        if (m_needData) {
            while (m_needData())
                engine.row(nullptr);
        } else if (m_query) {
            // Rows as the Db layer reads them: two buffers, as the previous row stays current for the
            // group footers that close on the next one.
            std::optional<ReportRecordReader> reader;
            QVariantList values[2];
            int k = 0;
            ReportCursor::readAll(*m_query, [&](const DbStreamRow& row) {
                if (!reader) {
                    reader.emplace(row);
                    setColumnNames(reader->columns());
                }
                reader->read(row, values[k]);
                engine.row(&values[k]);
                k ^= 1;
            });
            engine.finish();
            continue;
        } else {
            for (int i = 0; i < m_rows.rowCount(); ++i)
                engine.row(&m_rows.row(i));
        }
        engine.finish();
    }
    return doc;
}

ReportDocument Report::prepare()
{
    return layOut(true, {});
}

// The pages of a report laid out a step at a time: the engine is driven row by row from the report's source
// until the page asked for is done.
class ReportLazyPages final : public ReportPages
{
public:
    explicit ReportLazyPages(Report& report) : m_r(report)
    {
        m_doc.title = report.m_title;
        m_doc.pageSizeMm = report.pageSizeMm();
        m_doc.landscape = report.m_landscape;
        m_pageDone = [this](ReportPage&& page) { m_doc.pages.push_back(std::move(page)); };
        if (m_r.m_beforePrint)
            m_r.m_beforePrint();
    }

    ~ReportLazyPages() override { m_r.m_activeRow = nullptr; }

protected:
    bool next() override
    {
        const int before = m_doc.pageCount();
        while (!m_complete && m_doc.pageCount() == before)
            step();
        return !m_complete;
    }

private:
    // Rows read from the cursor at a time: a few pages' worth.
    static constexpr int Batch = 500;

    void step()
    {
        if (!m_engine) {
            if (m_copy + 1 >= m_r.m_copies) {
                m_complete = true;
                return;
            }
            startCopy();
            return;
        }
        if (m_r.m_needData) {
            if (m_r.m_needData())
                m_engine->row(nullptr);
            else
                endCopy();
        } else if (const QVariantList* values = nextRow()) {
            m_engine->row(values);
        } else {
            endCopy();
        }
    }

    void startCopy()
    {
        ++m_copy;
        if (m_r.m_beforeCopy)
            m_r.m_beforeCopy(m_copy);
        m_engine = std::make_unique<ReportEngine>(m_r, m_scratch, false, m_pageDone);
        m_engine->begin();
        m_next = 0;
        m_batches[0].clear();
        m_batches[1].clear();
        if (!m_r.m_query)
            return;
        // Each copy reads the query again, as the whole layout does.
        if (ReportCursor::isAvailable(*m_r.m_query)) {
            m_cursor.emplace(*m_r.m_query);
        } else {
            m_read = ReportRows::fromQuery(*m_r.m_query);
            m_r.setColumnNames(m_read.columns());
        }
    }

    void endCopy()
    {
        m_engine->finish();
        m_engine.reset();
        m_cursor.reset();
        m_read = ReportRows();
    }

    const QVariantList* nextRow()
    {
        if (!m_r.m_query)
            return m_next < m_r.m_rows.rowCount() ? &m_r.m_rows.row(m_next++) : nullptr;
        if (!m_cursor)
            return m_next < m_read.rowCount() ? &m_read.row(m_next++) : nullptr;
        std::vector<QVariantList>& batch = m_batches[m_batch];
        if (size_t(m_next) < batch.size())
            return &batch[size_t(m_next++)];
        // The other batch stays as it is: the engine's previous row, on which group footers print, lies there.
        m_batch ^= 1;
        m_next = 0;
        if (!m_cursor->fetch(Batch, m_batches[m_batch]))
            return nullptr;
        if (m_r.m_fieldNames.isEmpty())
            m_r.setColumnNames(m_cursor->columns());
        return &m_batches[m_batch][size_t(m_next++)];
    }

    Report& m_r;
    std::function<void(ReportPage&&)> m_pageDone;
    // The engine's own page in progress; finished pages move to m_doc.
    ReportDocument m_scratch;
    std::unique_ptr<ReportEngine> m_engine;
    int m_copy = -1;
    int m_next = 0;
    std::optional<ReportCursor> m_cursor;
    std::vector<QVariantList> m_batches[2];
    int m_batch = 0;
    ReportRows m_read;
};

std::unique_ptr<ReportPages> Report::pagesAsAsked()
{
    return std::make_unique<ReportLazyPages>(*this);
}
