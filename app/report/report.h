#pragma once

// Banded reports: every A4 document, listing, label sheet and receipt page of the program.
//
// How to describe a report
// ------------------------
// A report is plain C++: make a `Report`, set its page, fill its bands with elements placed in
// millimetres (relative to the band's top left corner), hand it data and ask for an output.
//
//     Report r(QStringLiteral("Listagem de Documentos"));
//     r.setMargins(10, 10, 10, 10);                       // A4 portrait is the default page
//     r.pageHeader().setHeight(8).addText(0, 0, 60, 5, QStringLiteral("Orvane Tavix")).setBold();
//     r.pageHeader().addText(150, 0, 20, 5, QStringLiteral("Página"));
//     r.pageHeader().addText(170, 0, 20, 5).setSystem(ReportSystem::PageNumber);
//     ReportBand& day = r.addGroup(QStringLiteral("data"));        // group header, breaks on `data`
//     day.setHeight(6).addField(0, 0, 30, 5, QStringLiteral("data"));
//     day.groupFooter().setHeight(6).addText(100, 0, 40, 5).setSum(QStringLiteral("total")).setMask(
//         QStringLiteral(",#0.00 €"));                                // reset after each day
//     r.detail().setHeight(5).addField(0, 0, 30, 5, QStringLiteral("numero"));
//     r.pageFooter().setHeight(6).addText(100, 0, 40, 5).setSum(QStringLiteral("total"));  // "Transporte"
//     r.setRows(ReportRows::fromQuery(db, "SELECT data, numero, total FROM documentos ORDER BY data"));
//     r.preview();              // or r.print(printerName), r.exportPdf(path), r.exportXlsx(path)
//
// Bands print in this order: page header (each page; the first page only when
// `setPageHeaderOnFirstPage`), title (first page), column header (each page), group headers
// (outer first; again at the top of a page when `setRepeatOnNewPage`), detail with its child bands,
// group footers (inner first), summary (after the last row), page footer (bottom of each page; the
// last page only when `setPageFooterOnLastPage`). Every band may have child bands that print right
// after it. A band's `setBeforePrint` callback runs just before it prints: it may change captions,
// enable or disable elements, update the report's own accumulators, and returns false to skip the
// band this time. Elements and bands can be given names and found again with `text(name)`,
// `element(name)` and `band(name)`.
//
// A text shows a fixed caption, a data field of the current row, an expression computed by code,
// a system value (page number, date, time), or a SUM or COUNT over the detail rows printed so far:
// in a group footer it resets after the footer prints; elsewhere it runs over the whole report, so
// in a page footer it is the running total carried to the next page ("Transporte").
//
// Label sheets set `setColumns`: detail bands then fill the page across, then down. `setCopies`
// prints the report several times in one output, `setPrintIfEmpty` prints its frame without rows.
//
// Data comes from a query read as its rows come (`setQuery`; the copies of a report read the same rows, of one
// moment, through a cursor the server keeps for them), from
// `ReportRows` (rows added in code, or a query kept whole where a caller needs them twice), or from a
// `setNeedData` callback that the report calls before each detail band until it returns false.
// Every output lays the pages out a page at a time and lets each go once drawn: a PDF and a print are written as
// the pages are laid out, a spreadsheet as its rows are. The preview and the printer live in app/controls
// (installReportOutput). The preview takes the pages as it shows them (`pagesAsAsked()`): the first page of a
// long listing shows while the rest is laid out, and a page it no longer keeps is laid out again from where it
// began. State that a report's callbacks keep across rows must be kept with `keepAtPageStart` for that.

#include "app/report/reportdocument.h"
#include "app/report/reportpages.h"
#include "app/report/reportrows.h"

#include "app/money.h"

#include <QColor>
#include <QPageSize>
#include <QRectF>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class Db;
class Report;
class ReportBand;
class ReportTableSink;

enum class ReportBandKind {
    Title,
    PageHeader,
    ColumnHeader,
    GroupHeader,
    Detail,
    GroupFooter,
    Summary,
    PageFooter,
    Child
};

// Values that the report itself supplies.
enum class ReportSystem { None, PageNumber, Date, Time, DateTime };

class ReportElement
{
public:
    enum class Kind { Text, Image, Barcode, Shape };
    virtual ~ReportElement() = default;

    Kind kind() const { return m_kind; }
    const QString& name() const { return m_name; }
    // Millimetres, relative to the band.
    const QRectF& geometry() const { return m_rect; }
    void setGeometry(const QRectF& mm) { m_rect = mm; }
    bool isEnabled() const { return m_enabled; }
    // A disabled element neither prints nor takes space.
    void setEnabled(bool on) { m_enabled = on; }
    ReportBand* band() const { return m_band; }

protected:
    ReportElement(Kind kind, ReportBand* band, const QString& name, const QRectF& rect)
        : m_kind(kind), m_name(name), m_rect(rect), m_band(band)
    {
    }

private:
    Kind m_kind;
    QString m_name;
    QRectF m_rect;
    bool m_enabled = true;
    ReportBand* m_band;
};

// Where a text or a barcode takes its value from: a fixed caption, a field of the current row or
// an expression evaluated by code when the band prints.
struct ReportValueSource
{
    QString caption;
    QString field;
    std::function<QVariant()> expression;
};

class ReportText : public ReportElement
{
public:
    enum class Aggregate { None, Sum, Count };

    ReportText(ReportBand* band, const QString& name, const QRectF& rect) : ReportElement(Kind::Text, band, name, rect)
    {
    }

    // The caption; setting it makes the text a fixed caption again.
    QString text() const { return m_source.caption; }
    ReportText& setText(const QString& caption);
    ReportText& setField(const QString& field);
    ReportText& setExpression(std::function<QVariant()> fn);
    ReportText& setSystem(ReportSystem s);
    // SUM of a field (read as a money value) or of a value computed by code, over the detail rows
    // printed since the last reset.
    ReportText& setSum(const QString& field);
    ReportText& setSum(std::function<Money()> value);
    // COUNT of the detail rows printed since the last reset.
    ReportText& setCount();
    // Whether a SUM or COUNT starts again after this text printed (default: in group footers only).
    ReportText& setResetAfterPrint(bool on);

    // Number mask in the style ",#0.00 €", "#0.00 €", "#0 Produto(s)"; see reportformat.h.
    ReportText& setMask(const QString& mask);

    ReportText& setFontFamily(const QString& family);
    ReportText& setFontSize(double points);
    ReportText& setBold(bool on = true);
    ReportText& setItalic(bool on = true);
    ReportText& setUnderline(bool on = true);
    ReportText& setColor(const QColor& c);
    ReportText& setBackground(const QColor& c);
    // Qt::AlignLeft, AlignHCenter or AlignRight, optionally with AlignVCenter or AlignBottom.
    ReportText& setAlignment(Qt::Alignment a);
    // Breaks lines at words to fit the width; without it, only line breaks in the text start lines.
    ReportText& setWordWrap(bool on = true);
    // Grows downwards (and its band with it) to show every line; implies word wrap.
    ReportText& setStretch(bool on = true);
    // A box drawn round the text.
    ReportText& setFrame(bool on = true, double widthMm = 0.2);

    const ReportValueSource& source() const { return m_source; }
    ReportSystem system() const { return m_system; }
    Aggregate aggregate() const { return m_aggregate; }
    const std::function<Money()>& sumValue() const { return m_sumValue; }
    std::optional<bool> resetAfterPrint() const { return m_resetAfterPrint; }
    const QString& mask() const { return m_mask; }
    const std::optional<QString>& fontFamily() const { return m_family; }
    const std::optional<double>& fontSize() const { return m_size; }
    const std::optional<bool>& bold() const { return m_bold; }
    const std::optional<bool>& italic() const { return m_italic; }
    const std::optional<bool>& underline() const { return m_underline; }
    const std::optional<QColor>& color() const { return m_color; }
    const QColor& background() const { return m_background; }
    Qt::Alignment alignment() const { return m_alignment; }
    bool wordWrap() const { return m_wordWrap || m_stretch; }
    bool stretch() const { return m_stretch; }
    bool frame() const { return m_frame; }
    double frameWidth() const { return m_frameWidth; }

private:
    void clearSource();

    ReportValueSource m_source;
    ReportSystem m_system = ReportSystem::None;
    Aggregate m_aggregate = Aggregate::None;
    std::function<Money()> m_sumValue;
    std::optional<bool> m_resetAfterPrint;
    QString m_mask;
    std::optional<QString> m_family;
    std::optional<double> m_size;
    std::optional<bool> m_bold, m_italic, m_underline;
    std::optional<QColor> m_color;
    QColor m_background;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    bool m_wordWrap = false;
    bool m_stretch = false;
    bool m_frame = false;
    double m_frameWidth = 0.2;
};

class ReportImage : public ReportElement
{
public:
    // Stretch fills the box; Fit keeps the proportions inside the box; Clip prints the picture at
    // its own size (from its resolution, 96 dpi when it has none) from the box's corner, cut to the box.
    enum class Mode { Stretch, Fit, Clip };

    ReportImage(ReportBand* band, const QString& name, const QRectF& rect)
        : ReportElement(Kind::Image, band, name, rect)
    {
    }

    ReportImage& setImage(const QImage& image);
    // Loads a BMP or JPEG file; false (and no picture) when it cannot be read.
    bool load(const QString& path);
    ReportImage& setMode(Mode m);
    const QImage& image() const { return m_image; }
    Mode mode() const { return m_mode; }
    // The picture's own size in millimetres.
    static QSizeF naturalSizeMm(const QImage& image);

private:
    QImage m_image;
    Mode m_mode = Mode::Stretch;
};

class ReportBarcode : public ReportElement
{
public:
    enum class Symbology { Ean13, Ean8, Code39, Codabar, Code128, Code128B, Gs1_128 };
    // Where the human-readable text goes.
    enum class TextPosition { None, Below, Above };

    ReportBarcode(ReportBand* band, const QString& name, const QRectF& rect)
        : ReportElement(Kind::Barcode, band, name, rect)
    {
    }

    ReportBarcode& setSymbology(Symbology s);
    ReportBarcode& setData(const QString& data);
    ReportBarcode& setField(const QString& field);
    ReportBarcode& setExpression(std::function<QVariant()> fn);
    // Adds the optional check digit where the symbology has one (Code 39).
    ReportBarcode& setCheckDigit(bool on = true);
    ReportBarcode& setTextPosition(TextPosition p);
    ReportBarcode& setFontSize(double points);

    Symbology symbology() const { return m_symbology; }
    const ReportValueSource& source() const { return m_source; }
    bool checkDigit() const { return m_checkDigit; }
    TextPosition textPosition() const { return m_textPosition; }
    double fontSize() const { return m_fontSize; }

private:
    Symbology m_symbology = Symbology::Ean13;
    ReportValueSource m_source;
    bool m_checkDigit = false;
    TextPosition m_textPosition = TextPosition::Below;
    double m_fontSize = 8;
};

class ReportShape : public ReportElement
{
public:
    enum class Shape { Rectangle, HorizontalLine, VerticalLine };

    ReportShape(ReportBand* band, const QString& name, const QRectF& rect, Shape shape)
        : ReportElement(Kind::Shape, band, name, rect), m_shape(shape)
    {
    }

    ReportShape& setPenWidth(double mm);
    ReportShape& setPenColor(const QColor& c);
    ReportShape& setFill(const QColor& c);

    Shape shape() const { return m_shape; }
    double penWidth() const { return m_penWidth; }
    const QColor& penColor() const { return m_penColor; }
    const QColor& fill() const { return m_fill; }

private:
    Shape m_shape;
    double m_penWidth = 0.2;
    QColor m_penColor = Qt::black;
    QColor m_fill;
};

class ReportBand
{
public:
    ReportBand(Report* report, ReportBandKind kind, ReportBand* parent = nullptr);
    ~ReportBand();
    ReportBand(const ReportBand&) = delete;
    ReportBand& operator=(const ReportBand&) = delete;

    ReportBandKind kind() const { return m_kind; }
    Report& report() const { return *m_report; }
    ReportBand* parent() const { return m_parent; }
    const QString& name() const { return m_name; }
    ReportBand& setName(const QString& name);
    double height() const { return m_height; }
    ReportBand& setHeight(double mm);
    bool isEnabled() const { return m_enabled; }
    ReportBand& setEnabled(bool on);
    // Runs just before the band prints; false skips it (and its child bands) this time.
    ReportBand& setBeforePrint(std::function<bool()> fn);
    // Background of the whole band.
    ReportBand& setColor(const QColor& c);
    // Detail bands: consecutive rows take these two backgrounds in turn.
    ReportBand& setAlternateColors(const QColor& first, const QColor& second);
    // A box round the band.
    ReportBand& setFrame(bool on = true, double widthMm = 0.2);

    ReportText& addText(double x, double y, double w, double h, const QString& caption = {}, const QString& name = {});
    ReportText& addField(double x, double y, double w, double h, const QString& field, const QString& name = {});
    ReportImage& addImage(double x, double y, double w, double h, const QString& name = {});
    ReportBarcode& addBarcode(double x, double y, double w, double h, const QString& name = {});
    ReportShape& addRect(double x, double y, double w, double h, const QString& name = {});
    ReportShape& addHLine(double x, double y, double length, const QString& name = {});
    ReportShape& addVLine(double x, double y, double length, const QString& name = {});

    // A band printed right after this one (observations under a title, a comment under a line).
    ReportBand& addChild(const QString& name = {});

    // Group headers: what the group breaks on, its footer, and whether it prints again at the top
    // of each page that continues the group.
    ReportBand& setGroupOn(const QString& field);
    ReportBand& setGroupOn(std::function<QVariant()> key);
    ReportBand& setRepeatOnNewPage(bool on = true);
    ReportBand& groupFooter();

    const std::vector<std::unique_ptr<ReportElement>>& elements() const { return m_elements; }
    const std::vector<std::unique_ptr<ReportBand>>& children() const { return m_children; }
    const std::function<bool()>& beforePrint() const { return m_beforePrint; }
    const QColor& color() const { return m_color; }
    const std::optional<std::pair<QColor, QColor>>& alternateColors() const { return m_alternate; }
    bool frame() const { return m_frame; }
    double frameWidth() const { return m_frameWidth; }
    const QString& groupField() const { return m_groupField; }
    const std::function<QVariant()>& groupKey() const { return m_groupKey; }
    bool repeatOnNewPage() const { return m_repeat; }
    ReportBand* footer() const { return m_footer.get(); }

private:
    template <typename T, typename... A> T& add(A&&... args);

    Report* m_report;
    ReportBandKind m_kind;
    ReportBand* m_parent;
    QString m_name;
    double m_height = 5;
    bool m_enabled = true;
    std::function<bool()> m_beforePrint;
    QColor m_color;
    std::optional<std::pair<QColor, QColor>> m_alternate;
    bool m_frame = false;
    double m_frameWidth = 0.2;
    std::vector<std::unique_ptr<ReportElement>> m_elements;
    std::vector<std::unique_ptr<ReportBand>> m_children;
    QString m_groupField;
    std::function<QVariant()> m_groupKey;
    bool m_repeat = false;
    std::unique_ptr<ReportBand> m_footer;
};

// The report font; texts take each property from here unless they set their own.
struct ReportFont
{
    QString family = QStringLiteral("Arial");
    double size = 10;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    QColor color = Qt::black;
};

class Report
{
public:
    explicit Report(const QString& title = {});
    ~Report();
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    const QString& title() const { return m_title; }
    void setTitle(const QString& t) { m_title = t; }

    // Page: A4 portrait with 10 mm margins unless told otherwise.
    void setPageSize(QPageSize::PageSizeId id);
    void setPageSizeMm(double width, double height);
    void setLandscape(bool on);
    void setMargins(double top, double bottom, double left, double right);
    // Detail bands side by side (label sheets): rows fill across, then down.
    void setColumns(int count, double gapMm = 0);
    // The page as printed (landscape applied), in millimetres.
    QSizeF pageSizeMm() const;
    QMarginsF margins() const { return m_margins; }
    int columns() const { return m_columns; }
    double columnGap() const { return m_columnGap; }
    bool landscape() const { return m_landscape; }

    const ReportFont& font() const { return m_font; }
    void setFont(const ReportFont& f) { m_font = f; }

    // Print the title, headers and summary even when there are no rows (default off: nothing prints).
    void setPrintIfEmpty(bool on) { m_printIfEmpty = on; }
    bool printIfEmpty() const { return m_printIfEmpty; }
    void setPageHeaderOnFirstPage(bool on) { m_headerOnFirst = on; }
    bool pageHeaderOnFirstPage() const { return m_headerOnFirst; }
    void setPageFooterOnLastPage(bool on) { m_footerOnLast = on; }
    bool pageFooterOnLastPage() const { return m_footerOnLast; }

    // The bands, made on first use.
    ReportBand& title();
    ReportBand& pageHeader();
    ReportBand& columnHeader();
    ReportBand& detail();
    ReportBand& summary();
    ReportBand& pageFooter();
    // A group level inside the ones made before it; returns its header.
    ReportBand& addGroup(const QString& field);
    ReportBand& addGroup(std::function<QVariant()> key);

    ReportBand* titleBand() const { return m_title_.get(); }
    ReportBand* pageHeaderBand() const { return m_pageHeader.get(); }
    ReportBand* columnHeaderBand() const { return m_columnHeader.get(); }
    ReportBand* detailBand() const { return m_detail.get(); }
    ReportBand* summaryBand() const { return m_summary.get(); }
    ReportBand* pageFooterBand() const { return m_pageFooter.get(); }
    const std::vector<std::unique_ptr<ReportBand>>& groups() const { return m_groups; }

    // Data: a query read as it prints, rows, or a callback asked before each detail band (true: one
    // more row).
    void setQuery(const Db& db, const QString& sql, const QVariantList& params = {});
    void setQuery(ReportQuery query);
    void setRows(ReportRows rows);
    void setSource(ReportSource source);
    void setNeedData(std::function<bool()> more);
    const ReportRows& rows() const { return m_rows; }
    const std::optional<ReportQuery>& query() const { return m_query; }
    const std::function<bool()>& needData() const { return m_needData; }

    // While printing: a field of the current row (invalid when there is none), the page number.
    QVariant field(const QString& name) const;
    int pageNumber() const { return m_pageNumber; }

    // Several copies in one output; `beforeCopy` runs before each (copy index from 0), e.g. to
    // change the copy's caption.
    void setCopies(int count, std::function<void(int)> beforeCopy = {});
    int copies() const { return m_copies; }
    // Runs once before the pages of the report are laid out.
    void setBeforePrint(std::function<void()> fn) { m_beforePrint = std::move(fn); }

    // Elements and bands by name; nullptr when there is none.
    ReportElement* element(const QString& name) const;
    ReportBand* band(const QString& name) const;
    // A named text that must exist (throws std::out_of_range otherwise).
    ReportText& text(const QString& name) const;

    // Running figures of the report's own, kept by its callbacks (a total of the totals its footers printed): each
    // is saved where a page begins, so that a page laid out again starts from it as it first did.
    void keepAtPageStart(std::shared_ptr<Money> figure) { m_kept.push_back(std::move(figure)); }

    // Lays the pages out, every one kept: for a document of a few pages.
    ReportDocument prepare();
    // The pages, laid out as they are asked for: a query is then read in batches through a cursor. A bounded number
    // of them is kept; any other is laid out again when asked, from where it began. The report must outlive them.
    std::unique_ptr<ReportPages> pagesAsAsked();
    // Each page goes to the file as it is laid out, and is let go. Every file is written beside its name and takes it
    // only when whole: one that fails (its query included, which then throws) leaves the name as it was.
    ReportExport exportPdf(const QString& path);
    // The detail rows (with the column header's captions) as a spreadsheet, written as they are laid out.
    ReportExport exportCsv(const QString& path);
    ReportExport exportXlsx(const QString& path);
    // Modal preview; printing to a named printer (empty: the default one) without a dialog.
    void preview();
    bool print(const QString& printerName = {});

private:
    friend class ReportEngine;
    friend class ReportBandLayout;
    friend class ReportTotals;
    friend class ReportRowFeed;
    friend class ReportLazyPages;
    void forEachBand(const std::function<void(ReportBand&)>& fn) const;
    // The pages as a printer takes them, once and in order: a query of one copy is read forward in the link's
    // transaction meanwhile, and only the page asked last is kept (one asked again once passed is laid out again from
    // the first); the copies of one are read as the preview reads them.
    std::unique_ptr<ReportPages> pagesInOrder();
    // Lays the whole report out, every copy, reading a query in one pass (copies through one cursor): each finished
    // page goes to `page` (with its number) and is let go, the detail rows as printed go to `table` when there is one.
    // With `tableOnly`, only the first copy's table is wanted: texts are not placed where that cannot move a page
    // break.
    void layOut(const std::function<void(ReportPage&&, int)>& page, ReportTableSink* table = nullptr,
                bool tableOnly = false);
    void setColumnNames(const QStringList& columns);
    // Where a field lies in the current source's rows (-1: nowhere), and the current row's value there.
    int columnOf(const QString& name) const;
    // The columns of `count` names (`nameOf(i)`) into `columns`, found again only when the columns changed since
    // `version`: a row's values are then read by column, not looked for by name on every row.
    template <typename NameOf>
    void findColumns(size_t count, NameOf nameOf, std::vector<int>& columns, quint64& version) const
    {
        if (columns.size() == count && version == m_columnsVersion)
            return;
        columns.resize(count);
        for (size_t i = 0; i < count; ++i)
            columns[i] = columnOf(nameOf(i));
        version = m_columnsVersion;
    }
    // Asked for every field of every row: inline.
    const QVariant& valueAt(int column) const
    {
        if (!m_activeRow || column < 0 || column >= m_activeRow->size())
            return noValue();
        if (m_lazyRows)
            m_lazyRows->need(m_activeRow, column);
        return (*m_activeRow)[column];
    }
    static const QVariant& noValue();

    QString m_title;
    QPageSize m_pageSize{QPageSize::A4};
    bool m_landscape = false;
    QMarginsF m_margins{10, 10, 10, 10}; // left, top, right, bottom
    int m_columns = 1;
    double m_columnGap = 0;
    ReportFont m_font;
    bool m_printIfEmpty = false;
    bool m_headerOnFirst = true;
    bool m_footerOnLast = true;
    std::unique_ptr<ReportBand> m_title_, m_pageHeader, m_columnHeader, m_detail, m_summary, m_pageFooter;
    std::vector<std::unique_ptr<ReportBand>> m_groups;
    ReportRows m_rows;
    std::optional<ReportQuery> m_query;
    std::function<bool()> m_needData;
    // The current source's columns, and where each name asked for was found (-1: nowhere).
    QStringList m_fieldNames;
    // Names asked for and their columns (-1: none). Few, and mostly the same literals row after row: a short list
    // looked through by the name's storage first beats hashing the name on every row.
    mutable std::vector<std::pair<QString, int>> m_fieldIndex;
    // Changes with the columns, so that the engine knows when a column it remembers must be found again.
    quint64 m_columnsVersion = 0;
    int m_copies = 1;
    std::function<void(int)> m_beforeCopy;
    std::function<void()> m_beforePrint;
    std::vector<std::shared_ptr<Money>> m_kept;

    // Printing state read by field() and pageNumber().
    const QVariantList* m_activeRow = nullptr;
    // The rows the current row may be one of, whose values are read as asked for (null: every value is read).
    const ReportLazyRows* m_lazyRows = nullptr;
    int m_pageNumber = 0;
};
