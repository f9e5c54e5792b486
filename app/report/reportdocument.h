#pragma once

#include "app/report/reporttable.h"

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

class QPainter;
class QPagedPaintDevice;
class QPdfWriter;

// What many laid-out items have in common: a text's font and colour, a line's or a box's pen colour. Each is made
// once and shared by every item that has it, for the program's life: a listing makes hundreds of items a page.
struct ReportStyle
{
    QString family;
    double pointSize = 10;
    bool bold = false, italic = false, underline = false;
    QColor color{0, 0, 0};

    static const ReportStyle* get(const QString& family, double pointSize, bool bold, bool italic, bool underline,
                                  const QColor& color);
    // Black, the default font: what an item made without a style shows.
    static const ReportStyle& plain();
};

// A laid-out report: pages of positioned items, ready to paint on any paged device.
// Positions are in dots of 1/720 inch (a tenth of a point) from the page's top left corner.
struct ReportItem
{
    // Each member from its own initialiser: a listing makes thousands, and zeroing the whole first costs more.
    ReportItem() noexcept {}

    enum class Kind { Text, Box, Line, Image };
    Kind kind = Kind::Text;
    QRectF rect;
    // Text: one line, where its baseline lies; clipLeft/clipRight keep it in its box.
    QString text;
    double baseline = 0;
    double clipLeft = 0, clipRight = 0;
    // Text: its font and colour; Box and Line: the pen's colour. Null: plain().
    const ReportStyle* style = nullptr;
    // Box and Line: pen (width in dots, none when 0) and fill.
    double penWidth = 0;
    QColor fill;
    // Image: the picture (shared, so that the many other items carry only a null pointer) and the part
    // of it shown.
    std::shared_ptr<const QImage> image;
    QRectF source;

    const ReportStyle& look() const { return style ? *style : ReportStyle::plain(); }
};

struct ReportPage
{
    std::vector<ReportItem> items;
};

class ReportDocument
{
public:
    static constexpr double DotsPerInch = 720;
    static constexpr double DotsPerMm = DotsPerInch / 25.4;

    QString title;
    QSizeF pageSizeMm{210, 297};
    bool landscape = false;
    std::vector<ReportPage> pages;
    ReportTable table;

    int pageCount() const { return int(pages.size()); }
    bool isEmpty() const { return pages.empty(); }

    // The text lines of a page in reading order (top to bottom, left to right).
    QStringList pageTexts(int page) const;
    static QStringList pageTexts(const ReportPage& page);
    // Every page's lines joined with '\n'.
    QString allText() const;

    // Paints one page; `scale` converts dots into the painter's units
    // (device resolution / DotsPerInch on a printer).
    void paintPage(QPainter& painter, int page, double scale) const;
    static void paintPage(QPainter& painter, const ReportPage& page, double scale);
    // Paints every page on a paged device (printer, PDF writer) whose page the caller has set up
    // without margins; the device's resolution gives the scale.
    bool render(QPagedPaintDevice& device) const;
    // An image of one page at the given resolution (preview, tests).
    QImage pageImage(int page, double dotsPerInch) const;
    static QImage pageImage(const ReportPage& page, const QSizeF& pageSizeMm, double dotsPerInch);

    // Nothing is written for a document without pages.
    ReportExport writePdf(const QString& path) const;
    // Semicolon-separated, UTF-8 with a byte-order mark, texts as printed.
    ReportExport writeCsv(const QString& path) const;
    // One sheet; numbers stay numbers with their decimals.
    ReportExport writeXlsx(const QString& path) const;
};

// A PDF file written a page at a time, so that a long report need not be kept whole; written beside its name, which
// it takes only when finished. A writer let go unfinished leaves the name as it was.
class ReportPdfWriter
{
public:
    ReportPdfWriter(const QString& path, const QString& title, const QSizeF& pageSizeMm);
    ~ReportPdfWriter();
    bool write(const ReportPage& page);
    // Closes the file and gives it its name; not written when a page or the file could not be.
    ReportExport finish();

private:
    WholeFile m_file;
    std::unique_ptr<QPdfWriter> m_writer;
    std::unique_ptr<QPainter> m_painter;
    bool m_ok = true;
    int m_pages = 0;
};
