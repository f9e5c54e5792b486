#include "app/report/reportdocument.h"

#include <QFile>
#include <QFont>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include <xlsxwriter.h>

#include <clocale>
#include <locale.h>

#include <algorithm>
#include <map>

namespace {

QFont itemFont(const ReportItem& it)
{
    QFont f(it.family);
    f.setPixelSize(std::max(1, qRound(it.pointSize * 10)));
    f.setBold(it.bold);
    f.setItalic(it.italic);
    f.setUnderline(it.underline);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QString csvField(const QString& s)
{
    if (!s.contains(u';') && !s.contains(u'"') && !s.contains(u'\n') && !s.contains(u'\r'))
        return s;
    QString q = s;
    q.replace(u'"', QLatin1String("\"\""));
    return u'"' + q + u'"';
}

} // namespace

QStringList ReportDocument::pageTexts(int page) const
{
    std::vector<const ReportItem*> texts;
    for (const ReportItem& it : pages.at(size_t(page)).items)
        if (it.kind == ReportItem::Kind::Text)
            texts.push_back(&it);
    std::stable_sort(texts.begin(), texts.end(),
                     [](const ReportItem* a, const ReportItem* b) { return a->rect.top() < b->rect.top(); });
    // Texts whose tops lie within half a line of a line's first text read as one line, left to right.
    QStringList out;
    for (size_t i = 0; i < texts.size();) {
        size_t j = i + 1;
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
    return all.join(u'\n');
}

void ReportDocument::paintPage(QPainter& p, int page, double scale) const
{
    paintPage(p, pages.at(size_t(page)), scale);
}

void ReportDocument::paintPage(QPainter& p, const ReportPage& page, double scale)
{
    p.save();
    p.scale(scale, scale);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // Consecutive texts mostly share their font and colour: set them only when they change.
    const ReportItem* fontOf = nullptr;
    QColor pen;
    for (const ReportItem& it : page.items) {
        switch (it.kind) {
        case ReportItem::Kind::Text: {
            if (!fontOf || it.pointSize != fontOf->pointSize || it.bold != fontOf->bold ||
                it.italic != fontOf->italic || it.underline != fontOf->underline || it.family != fontOf->family) {
                p.setFont(itemFont(it));
                fontOf = &it;
            }
            if (it.color != pen) {
                p.setPen(it.color);
                pen = it.color;
            }
            const bool clip = it.rect.left() < it.clipLeft - 0.5 || it.rect.right() > it.clipRight + 0.5;
            if (clip)
                p.setClipRect(QRectF(it.clipLeft, it.rect.top() - it.rect.height(), it.clipRight - it.clipLeft,
                                     it.rect.height() * 3));
            p.drawText(QPointF(it.rect.left(), it.baseline), it.text);
            if (clip)
                p.setClipping(false);
            break;
        }
        case ReportItem::Kind::Box:
            if (it.fill.isValid())
                p.fillRect(it.rect, it.fill);
            if (it.penWidth > 0) {
                p.setPen(QPen(it.color, it.penWidth));
                pen = QColor();
                p.setBrush(Qt::NoBrush);
                p.drawRect(it.rect);
            }
            break;
        case ReportItem::Kind::Line:
            p.setPen(QPen(it.color, std::max(it.penWidth, 1.0)));
            pen = QColor();
            p.drawLine(it.rect.topLeft(), it.rect.bottomRight());
            break;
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
    const QSize size(qRound(pageSizeMm.width() / 25.4 * dotsPerInch), qRound(pageSizeMm.height() / 25.4 * dotsPerInch));
    QImage img(size, QImage::Format_RGB32);
    img.setDotsPerMeterX(qRound(dotsPerInch / 0.0254));
    img.setDotsPerMeterY(qRound(dotsPerInch / 0.0254));
    img.fill(Qt::white);
    QPainter p(&img);
    paintPage(p, page, dotsPerInch / DotsPerInch);
    return img;
}

bool ReportDocument::writePdf(const QString& path) const
{
    if (pages.empty())
        return true;
    ReportPdfWriter pdf(path, title, pageSizeMm);
    for (const ReportPage& page : pages)
        if (!pdf.write(page))
            break;
    return pdf.finish();
}

ReportPdfWriter::ReportPdfWriter(const QString& path, const QString& title, const QSizeF& pageSizeMm)
    : m_path(path), m_writer(std::make_unique<QPdfWriter>(path)), m_painter(std::make_unique<QPainter>())
{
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
    if (m_painter->isActive())
        m_painter->end();
}

bool ReportPdfWriter::write(const ReportPage& page)
{
    if (!m_ok)
        return false;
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

bool ReportPdfWriter::finish()
{
    if (m_painter->isActive() && !m_painter->end())
        m_ok = false;
    return m_ok && m_pages > 0 && QFile::exists(m_path);
}

bool ReportDocument::writeCsv(const QString& path) const
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QByteArray out("\xEF\xBB\xBF");
    auto line = [&out](const QStringList& fields) {
        QStringList quoted;
        for (const QString& s : fields)
            quoted << csvField(s);
        out += quoted.join(u';').toUtf8() + "\r\n";
    };
    if (!table.header.isEmpty())
        line(table.header);
    for (const auto& row : table.rows) {
        QStringList fields;
        for (const ReportCell& c : row)
            fields << c.text;
        line(fields);
    }
    return f.write(out) == out.size() && f.commit();
}

namespace {
// The spreadsheet's XML wants numbers with a decimal point whatever the program's locale: the library
// prints them with the C library, which follows the locale the application set (a comma in Portugal).
class CNumericLocale
{
public:
    CNumericLocale() : m_c(newlocale(LC_NUMERIC_MASK, "C", locale_t(0))), m_old(m_c ? uselocale(m_c) : locale_t(0)) {}
    ~CNumericLocale()
    {
        if (m_c) {
            uselocale(m_old);
            freelocale(m_c);
        }
    }

private:
    locale_t m_c;
    locale_t m_old;
};
} // namespace

bool ReportDocument::writeXlsx(const QString& path) const
{
    const CNumericLocale cLocale;
    lxw_workbook* wb = workbook_new(QFile::encodeName(path).constData());
    if (!wb)
        return false;
    QString sheetName = title.left(31);
    for (QChar bad : QStringLiteral("[]:*?/\\"))
        sheetName.replace(bad, u' ');
    lxw_worksheet* ws =
        workbook_add_worksheet(wb, sheetName.trimmed().isEmpty() ? nullptr : sheetName.toUtf8().constData());
    lxw_format* bold = workbook_add_format(wb);
    format_set_bold(bold);
    std::map<int, lxw_format*> numberFormats;
    auto numberFormat = [&](int decimals) -> lxw_format* {
        if (decimals < 0)
            return nullptr;
        auto it = numberFormats.find(decimals);
        if (it == numberFormats.end()) {
            lxw_format* f = workbook_add_format(wb);
            const QByteArray code = decimals > 0 ? "#,##0." + QByteArray(decimals, '0') : QByteArray("#,##0");
            format_set_num_format(f, code.constData());
            it = numberFormats.emplace(decimals, f).first;
        }
        return it->second;
    };
    lxw_row_t r = 0;
    if (!table.header.isEmpty()) {
        for (int c = 0; c < table.header.size(); ++c)
            worksheet_write_string(ws, r, lxw_col_t(c), table.header[c].toUtf8().constData(), bold);
        ++r;
    }
    for (const auto& row : table.rows) {
        for (size_t c = 0; c < row.size(); ++c) {
            const ReportCell& cell = row[c];
            if (cell.number.isValid())
                worksheet_write_number(ws, r, lxw_col_t(c), cell.number.toDouble(), numberFormat(cell.decimals));
            else if (!cell.text.isEmpty())
                worksheet_write_string(ws, r, lxw_col_t(c), cell.text.toUtf8().constData(), nullptr);
        }
        ++r;
    }
    return workbook_close(wb) == LXW_NO_ERROR;
}
