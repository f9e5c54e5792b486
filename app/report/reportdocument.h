#pragma once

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

// A laid-out report: pages of positioned items, ready to paint on any paged device.
// Positions are in dots of 1/720 inch (a tenth of a point) from the page's top left corner.
struct ReportItem
{
    enum class Kind { Text, Box, Line, Image };
    Kind kind = Kind::Text;
    QRectF rect;
    // Text: one line, its font and where its baseline lies; clipLeft/clipRight keep it in its box.
    QString text;
    QString family;
    double pointSize = 10;
    bool bold = false, italic = false, underline = false;
    double baseline = 0;
    double clipLeft = 0, clipRight = 0;
    QColor color{0, 0, 0}; // black, made without a call: a listing makes hundreds of items a page
    // Box and Line: pen (width in dots, none when 0) and fill.
    double penWidth = 0;
    QColor fill;
    // Image: the picture (shared, so that the many other items carry only a null pointer) and the part
    // of it shown.
    std::shared_ptr<const QImage> image;
    QRectF source;
};

struct ReportPage
{
    std::vector<ReportItem> items;
};

// The detail rows as they printed, for spreadsheets: formatted text and, for numbers, the value.
struct ReportCell
{
    QString text;
    QVariant number; // double when the cell holds a number
    int decimals = -1;
};

struct ReportTable
{
    QStringList header;
    std::vector<std::vector<ReportCell>> rows;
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

    // Nothing is written for a document without pages.
    bool writePdf(const QString& path) const;
    // Semicolon-separated, UTF-8 with a byte-order mark, texts as printed.
    bool writeCsv(const QString& path) const;
    // One sheet; numbers stay numbers with their decimals.
    bool writeXlsx(const QString& path) const;
};

// A PDF file written a page at a time, so that a long report need not be kept whole.
class ReportPdfWriter
{
public:
    ReportPdfWriter(const QString& path, const QString& title, const QSizeF& pageSizeMm);
    ~ReportPdfWriter();
    bool write(const ReportPage& page);
    // Closes the file; false when a page or the file could not be written.
    bool finish();

private:
    QString m_path;
    std::unique_ptr<QPdfWriter> m_writer;
    std::unique_ptr<QPainter> m_painter;
    bool m_ok = true;
    int m_pages = 0;
};
