#pragma once

#include "app/report/reportdocument.h"

#include <QDateTime>
#include <QRectF>
#include <QString>
#include <QVariant>

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class LayoutFont;
class Report;
class ReportBand;
class ReportBarcode;
class ReportImage;
class ReportShape;
class ReportText;
class ReportTotals;

// One printed line of a text, with its width.
struct ReportTextLine
{
    QString text;
    double width;
};

// A band laid out at its own origin.
struct ReportLaid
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
    bool canSplit() const;
    // Another band's items below these, `dy` further down.
    void append(ReportLaid&& other, double dy);
};

// Millimetres in the layout's dots.
inline QRectF toDots(const QRectF& mm)
{
    constexpr double d = ReportDocument::DotsPerMm;
    return {mm.x() * d, mm.y() * d, mm.width() * d, mm.height() * d};
}

// Moves an item on its page.
void translate(ReportItem& it, double dx, double dy);

// Lays a band out at its own origin: its texts with their values (fields of the report's current row, expressions,
// totals, the page number), pictures, barcodes and shapes. What a text printed last is kept, so that a column that
// repeats its values is formatted and measured once.
class ReportBandLayout
{
public:
    // With `tableOnly`, only the spreadsheet's cells are wanted: no item is made in a band where no text stretches
    // (none can move a page break).
    ReportBandLayout(Report& report, const ReportTotals& totals, bool tableOnly);

    void setNow(const QDateTime& now) { m_now = now; }
    // With `recordCells`, each text's cell for a spreadsheet is kept beside.
    ReportLaid layOut(const ReportBand& band, bool recordCells = false);
    // The same into `out`, whose storage is used again.
    void layOut(const ReportBand& band, bool recordCells, ReportLaid& out);

private:
    // A text's font and lines as they last printed.
    struct TextState
    {
        QString family;
        double size = 0;
        bool bold = false, italic = false, underline = false;
        LayoutFont* info = nullptr;
        // Its style, looked up again when its font or colour changed.
        const ReportStyle* style = nullptr;
        // What its lines were made from: `shown` as it stood at that version, or with 0, `text`. Shown texts are
        // known by their version, so that no further copy of each is kept.
        QString text;
        quint64 laidFrom = 0;
        double width = -1;
        bool wrap = false;
        // Most texts are one line, the text itself: measured, kept in place. Else its lines.
        bool oneLine = false;
        double lineWidth = 0;
        std::vector<ReportTextLine> lines;
        // The text's field's column, while the source's columns stay those of columnsVersion.
        int column = -1;
        quint64 columnsVersion = 0;
        // The value it last printed, through which mask, and the text that made: a column repeats its values
        // (a date, a customer, a unit) row after row.
        QVariant value;
        QString mask;
        QString shown;
        quint64 shownVersion = 0;
        bool hasShown = false;
        // Or the server's text it was shown from, when the row's value was not read.
        std::string raw;
        bool hasRaw = false;
    };

    // Whether `a` is the very value `b` kept, so that it prints alike through any mask.
    static bool sameValue(const QVariant& a, const QVariant& b);
    // The text of a value through the text's mask, made again only when the value or the mask changed.
    static const QString& shownText(const ReportText& t, TextState& known, const QVariant& value);
    // The text's value: the current row's own for a field, else made into `made`.
    const QVariant& rawValue(const ReportText& t, TextState& known, QVariant& made) const;
    // A field's column in the current source.
    int columnOf(const ReportText& t, TextState& known) const;
    // What a field shows, made from the server's text of a column whose value was not read (most of a listing's
    // columns are only printed); null when the value is to be read.
    const QString* shownStraight(const ReportText& t, TextState& known) const;
    bool isComputed(const ReportText& t) const;
    QVariant barcodeValue(const ReportBarcode& b) const;
    void layoutText(const ReportText& t, TextState& known, ReportLaid& out);
    void recordCell(const ReportText& t, const QRectF& r, QString text, const QVariant& value, bool computed,
                    ReportLaid& out);
    void layoutImage(const ReportImage& img, ReportLaid& out);
    void layoutBarcode(const ReportBarcode& b, ReportLaid& out);
    void layoutShape(const ReportShape& s, ReportLaid& out);

    Report& m_r;
    const ReportTotals& m_totals;
    QDateTime m_now;
    bool m_tableOnly;
    bool m_noItems = false;
    bool m_recordCells = false;
    std::unordered_map<const ReportBand*, std::vector<TextState>> m_texts;
    // The band laid out last and its texts' states: most often the detail band again, row after row. The map's
    // entries stay where they are as others are added.
    const ReportBand* m_lastBand = nullptr;
    std::vector<TextState>* m_lastTexts = nullptr;
};
