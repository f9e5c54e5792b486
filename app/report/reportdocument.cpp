/*
 * Turns a laid-out report into output: it paints its pages, reads their text back, and writes them
 * as PDF, CSV or XLSX. Styles are interned in one process-wide map, so items share a style pointer
 * and paintPage can compare styles by address before comparing their fields. A page is painted in
 * dots scaled by the caller's factor, so one routine serves printers, images and the PDF writer.
 * ReportPdfWriter is written a page at a time and then finished: the painter begins on the first
 * write, newPage runs on each later one, and finish checks the painter, the page count and the
 * file before the file takes its name.
 */
#include "app/report/reportdocument.h"

#include <QFile>
#include <QFont>
#include <QMutex>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <map>
#include <tuple>

namespace {

// Pixel size is set in dots, tenths of a point, so the painter's scale alone sizes the text: 10 pt
// gives 100, which at scale 0.1 (a 72 dpi device over 720) is 10 device pixels. It is rounded and
// kept at least 1, so a tiny size still gives a usable font. Hinting is off, so text keeps its
// proportions at whatever scale it is painted.
QFont itemFont(const ReportStyle& st)
{
    QFont f(st.family);
    f.setPixelSize(std::max(1, qRound(st.pointSize * 10)));
    f.setBold(st.bold);
    f.setItalic(st.italic);
    f.setUnderline(st.underline);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

} // namespace

// Equal arguments return the same pointer for the program's life, which paintPage relies on to
// skip setting the font. The three flags are packed into one int (bold 1, italic 2, underline 4).
// Validity sits in the key beside rgba, so colours with equal rgba but different validity get
// separate styles. Point sizes compare exactly, so 10 and 10.0001 are two styles. The mutex guards
// the shared map; operator[] makes an empty slot that is filled on first use.
const ReportStyle* ReportStyle::get(const QString& family, double pointSize, bool bold, bool italic, bool underline,
                                    const QColor& color)
{
    struct Key
    {
        QString family;
        double pointSize;
        int flags;
        QRgb rgba;
        bool valid;
        bool operator<(const Key& o) const
        {
            return std::tie(family, pointSize, flags, rgba, valid) <
                   std::tie(o.family, o.pointSize, o.flags, o.rgba, o.valid);
        }
    };
    static QMutex guard;
    static std::map<Key, std::unique_ptr<ReportStyle>> styles;
    const Key key{family, pointSize, int(bold) | int(italic) << 1 | int(underline) << 2, color.rgba(), color.isValid()};
    const QMutexLocker lock(&guard);
    std::unique_ptr<ReportStyle>& st = styles[key];
    if (!st)
        st.reset(new ReportStyle{family, pointSize, bold, italic, underline, color});
    return st.get();
}

// Built once with the struct's defaults (10 pt, black) and returned by reference, so every item
// without a style shares this one address.
const ReportStyle& ReportStyle::plain()
{
    static const ReportStyle black;
    return black;
}

QStringList ReportDocument::pageTexts(int page) const
{
    return pageTexts(pages.at(size_t(page)));
}

// Text items are collected by pointer and sorted by top; stable_sort keeps page order among equal
// tops, and again among equal lefts within a line.
QStringList ReportDocument::pageTexts(const ReportPage& page)
{
    std::vector<const ReportItem*> texts;
    for (const ReportItem& it : page.items)
        if (it.kind == ReportItem::Kind::Text)
            texts.push_back(&it);
    std::stable_sort(texts.begin(), texts.end(),
                     [](const ReportItem* a, const ReportItem* b) { return a->rect.top() < b->rect.top(); });
    // Texts whose tops lie within half a line of a line's first text read as one line, left to right.
    QStringList out;
    for (size_t i = 0; i < texts.size();) {
        size_t j = i + 1;
        // A line runs while a text's top lies above the first one's top plus half that first
        // text's height. With tops 100 and 140 and a height of 100, both are one line (140 < 150),
        // and a top of 160 starts the next line.
        while (j < texts.size() && texts[j]->rect.top() < texts[i]->rect.top() + texts[i]->rect.height() / 2)
            ++j;
        std::stable_sort(texts.begin() + long(i), texts.begin() + long(j),
                         [](const ReportItem* a, const ReportItem* b) { return a->rect.left() < b->rect.left(); });
        for (size_t k = i; k < j; ++k)
            out << texts[k]->text;
        i = j;
    }
    return out;
}

QString ReportDocument::allText() const
{
    QStringList all;
    for (int i = 0; i < pageCount(); ++i)
        all << pageTexts(i);
    // All pages' lines are joined with newlines, with no extra separator between pages.
    return all.join(u'\n');
}

void ReportDocument::paintPage(QPainter& p, int page, double scale) const
{
    paintPage(p, pages.at(size_t(page)), scale);
}

void ReportDocument::paintPage(QPainter& p, const ReportPage& page, double scale)
{
    // save and restore bracket the scale, the hints, the font and the pen, so the caller's painter
    // is left as it was.
    p.save();
    p.scale(scale, scale);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // Consecutive texts mostly share their style: the font and the pen are set only when it changes.
    const ReportStyle* fontOf = nullptr;
    QColor pen;
    for (const ReportItem& it : page.items) {
        const ReportStyle& st = it.look();
        switch (it.kind) {
        case ReportItem::Kind::Text: {
            // An equal pointer means an equal font. A different pointer may still hold the same
            // font and differ only in colour, and the field comparison catches that before a QFont
            // is built.
            if (fontOf != &st) {
                if (!fontOf || st.pointSize != fontOf->pointSize || st.bold != fontOf->bold ||
                    st.italic != fontOf->italic || st.underline != fontOf->underline || st.family != fontOf->family)
                    p.setFont(itemFont(st));
                fontOf = &st;
            }
            // pen starts invalid, so the first text always sets its colour. Box and Line set a pen
            // of their own width and mark pen invalid, which makes the next text set its pen
            // again.
            if (st.color != pen) {
                p.setPen(st.color);
                pen = st.color;
            }
            // The clip is used only when the text spills more than half a dot past its column. The
            // clip spans from one height above the item's top to two heights below it, so glyphs
            // around the baseline are not cut vertically.
            const bool clip = it.rect.left() < it.clipLeft - 0.5 || it.rect.right() > it.clipRight + 0.5;
            if (clip)
                p.setClipRect(QRectF(it.clipLeft, it.rect.top() - it.rect.height(), it.clipRight - it.clipLeft,
                                     it.rect.height() * 3));
            p.drawText(QPointF(it.rect.left(), it.baseline), it.text);
            if (clip)
                p.setClipping(false);
            break;
        }
        // The box is filled first and outlined after, so the frame lies on top. NoBrush keeps
        // drawRect from filling again with a brush the painter already held.
        case ReportItem::Kind::Box:
            if (it.fill.isValid())
                p.fillRect(it.rect, it.fill);
            if (it.penWidth > 0) {
                p.setPen(QPen(st.color, it.penWidth));
                pen = QColor();
                p.setBrush(Qt::NoBrush);
                p.drawRect(it.rect);
            }
            break;
        case ReportItem::Kind::Line:
            // Lines are at least 1 dot wide. A line runs from the rect's top-left to its
            // bottom-right corner, so a horizontal rule has a rect of zero height.
            p.setPen(QPen(st.color, std::max(it.penWidth, 1.0)));
            pen = QColor();
            p.drawLine(it.rect.topLeft(), it.rect.bottomRight());
            break;
        // Only the source part of the picture is drawn, scaled into rect; an item without an image
        // draws nothing.
        case ReportItem::Kind::Image:
            if (it.image)
                p.drawImage(it.rect, *it.image, it.source);
            break;
        }
    }
    p.restore();
}

bool ReportDocument::render(QPagedPaintDevice& device) const
{
    QPainter p;
    if (!p.begin(&device))
        return false;
    // Scale is the device's dpi over 720: a 1200 dpi printer gives about 1.67. A paged device
    // starts with one page open, so newPage runs before every page but the first.
    const double scale = device.logicalDpiX() / DotsPerInch;
    for (int i = 0; i < pageCount(); ++i) {
        if (i > 0 && !device.newPage())
            return false;
        paintPage(p, i, scale);
    }
    return p.end();
}

QImage ReportDocument::pageImage(int page, double dotsPerInch) const
{
    return pageImage(pages.at(size_t(page)), pageSizeMm, dotsPerInch);
}

QImage ReportDocument::pageImage(const ReportPage& page, const QSizeF& pageSizeMm, double dotsPerInch)
{
    // Millimetres become pixels through inches: A4's 210 mm at 150 dpi gives 210 / 25.4 × 150 ≈
    // 1240. The resolution is also stored as dots per metre, so the image carries it.
    const QSize size(qRound(pageSizeMm.width() / 25.4 * dotsPerInch), qRound(pageSizeMm.height() / 25.4 * dotsPerInch));
    QImage img(size, QImage::Format_RGB32);
    img.setDotsPerMeterX(qRound(dotsPerInch / 0.0254));
    img.setDotsPerMeterY(qRound(dotsPerInch / 0.0254));
    // Format_RGB32 leaves the pixels uninitialised; white is the paper.
    img.fill(Qt::white);
    QPainter p(&img);
    paintPage(p, page, dotsPerInch / DotsPerInch);
    return img;
}

ReportExport ReportDocument::writePdf(const QString& path) const
{
    // An empty document reports success with 0 pages, and no file is written.
    if (pages.empty())
        return {true, QString(), 0};
    ReportPdfWriter pdf(path, title, pageSizeMm);
    // A failed page stops the loop, and finish then reports the failure.
    for (const ReportPage& page : pages)
        if (!pdf.write(page))
            break;
    return pdf.finish();
}

ReportPdfWriter::ReportPdfWriter(const QString& path, const QString& title, const QSizeF& pageSizeMm)
    : m_file(path, WholeFile::Access::AsBefore, WholeFile::Content::Pdf),
      m_writer(std::make_unique<QPdfWriter>(&m_file.file())), m_painter(std::make_unique<QPainter>())
{
    // At 720 dpi one dot is one device unit, so the scale that write passes to paintPage comes to
    // 1.
    m_writer->setResolution(int(ReportDocument::DotsPerInch));
    m_writer->setCreator(QStringLiteral("Tavix"));
    m_writer->setTitle(title);
    // A landscape page is its portrait size turned, as printers expect it.
    const bool turned = pageSizeMm.width() > pageSizeMm.height();
    const QSizeF portrait = turned ? pageSizeMm.transposed() : pageSizeMm;
    m_writer->setPageLayout(QPageLayout(QPageSize(portrait, QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                                        turned ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF()));
}

ReportPdfWriter::~ReportPdfWriter()
{
    // Unfinished: what was drawn goes with the partial file.
    if (m_painter->isActive())
        m_painter->end();
}

bool ReportPdfWriter::write(const ReportPage& page)
{
    if (!m_ok || !m_file.isOpen())
        return false;
    // QPdfWriter opens its first page when the painter begins, so only the pages after it call
    // newPage. Once a step fails, m_ok stays false and every later write returns false at once.
    if (m_pages == 0)
        m_ok = m_painter->begin(m_writer.get());
    else
        m_ok = m_writer->newPage();
    if (m_ok) {
        ReportDocument::paintPage(*m_painter, page, m_writer->logicalDpiX() / ReportDocument::DotsPerInch);
        ++m_pages;
    }
    return m_ok;
}

ReportExport ReportPdfWriter::finish()
{
    // A file that never opened is handed to putInPlace as it is, without the PDF checks below.
    if (!m_file.isOpen())
        return putInPlace(m_file);
    if (m_painter->isActive() && !m_painter->end())
        m_ok = false;
    // The PDF writer tells of no failed write: the file keeps it, and the PDF is read back whole as a printer's is.
    if (!m_ok || m_pages == 0 || m_file.file().error() != QFileDevice::NoError)
        return {false, QStringLiteral("Não foi possível escrever o PDF: %1").arg(m_file.writeError()), 0};
    return putInPlace(m_file);
}

ReportExport ReportDocument::writeCsv(const QString& path) const
{
    ReportCsvWriter csv(path);
    // CSV and XLSX are built from table, not from the painted pages, so they carry cell values
    // rather than positions.
    csv.header(table.header);
    for (const auto& row : table.rows)
        csv.row(row);
    return csv.finish();
}

ReportExport ReportDocument::writeXlsx(const QString& path) const
{
    ReportXlsxWriter xlsx(path, title);
    xlsx.header(table.header);
    for (const auto& row : table.rows)
        xlsx.row(row);
    return xlsx.finish();
}
