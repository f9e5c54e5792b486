/*
 * Lays out the standard listing on a Report. setListingFrame sets margins and printing flags, then
 * fills the page header, the title band and an optional company footer. The column helpers place
 * captions, detail fields and sums side by side by adding up column widths from a left offset.
 * Because each of them walks the same list in the same order, a caption, its field and a sum under
 * it line up when given the same list and left offset.
 */
#include "app/report/listingframe.h"

#include "app/settings.h"

namespace {
// Vertical step in millimetres between the date and filter lines of the title band.
constexpr double LineHeight = 5.5;

// Between the margins: 190 mm on A4 portrait, wider on a landscape page.
double printableWidth(const Report& r)
{
    // With the 10 mm margins set below, A4 portrait gives 210 - 10 - 10 = 190 mm; in landscape
    // pageSizeMm swaps the sides and this gives 277 mm.
    return r.pageSizeMm().width() - r.margins().left() - r.margins().right();
}
} // namespace

ReportBand& setListingFrame(Report& r, const QString& title, const ListingLines& lines, const ListingFrameOptions& o)
{
    r.setTitle(title);
    r.setMargins(10, 10, 10, 10);
    r.setPrintIfEmpty(true);
    r.setPageHeaderOnFirstPage(true);
    r.setPageFooterOnLastPage(true);
    // Taken after setMargins, on which it depends. Every position below is fixed from it, so
    // changing orientation or margins afterwards would leave rules and right-hand texts at the old
    // width.
    const double width = printableWidth(r);

    ReportBand& head = r.pageHeader().setHeight(8);
    head.addText(0, 0, 80, 5, QStringLiteral("Orvane Tavix")).setBold().setItalic();
    // The caption's box ends 15 mm before the right edge, and the page number fills the last 14
    // mm.
    head.addText(width - 50, 0, 35, 5, o.pageCaption).setAlignment(Qt::AlignRight);
    head.addText(width - 14, 0, 14, 5, {}, QStringLiteral("pagina")).setSystem(ReportSystem::PageNumber);
    head.addHLine(0, 6.5, width);

    ReportBand& t = r.title();
    double y = 0;
    if (o.captions) {
        t.addText(0, y, 45, 6, QStringLiteral("Título da Listagem:")).setBold();
        // Named texts such as titulo, datalistagem, empresa and contrib can be found later through
        // Report::text and changed.
        t.addText(45, y, 145, 6, title, QStringLiteral("titulo")).setBold().setFontSize(12);
    } else {
        t.addText(0, y, width, 7, title, QStringLiteral("titulo")).setBold().setFontSize(13);
    }
    // The title line takes 7 mm whatever its font size; the date and each filter line then take
    // 5.5 mm.
    y += 7;
    if (o.withDate) {
        if (o.captions)
            t.addText(0, y, 45, 5, QStringLiteral("Data da Listagem :"));
        t.addText(o.captions ? 45 : 0, y, 40, 5, {}, QStringLiteral("datalistagem")).setSystem(ReportSystem::Date);
        y += LineHeight;
    }
    // A line with an empty caption starts its value at the left edge across the full width;
    // otherwise the value starts at 45 mm, after its caption.
    for (const auto& [caption, value] : lines) {
        const double x = caption.isEmpty() ? 0 : 45;
        if (!caption.isEmpty())
            t.addText(0, y, 45, 5, caption);
        t.addText(x, y, width - x, 5, value);
        y += LineHeight;
    }
    // The height follows the contents plus 3 mm: with captions, a date and two filter lines it is
    // 7 + 3 × 5.5 + 3 = 26.5 mm.
    t.setHeight(y + 3);

    if (o.companyFooter) {
        ReportBand& foot = r.pageFooter().setHeight(12);
        foot.addHLine(0, 1, width);
        foot.addText(0, 2, 120, 5, settings().CompanyName, QStringLiteral("empresa"));
        foot.addText(0, 7, 35, 5, QStringLiteral("Contribuinte Nº :"));
        foot.addText(35, 7, 60, 5, settings().CompanyTaxNo, QStringLiteral("contrib"));
    }
    return t;
}

void addEndOfListing(Report& r)
{
    ReportBand& s = r.summary();
    // Never shrinks a summary the caller already made taller, and grows it to at least 14 mm so
    // the text at 8 mm fits.
    s.setHeight(std::max(s.height(), 14.0));
    s.addText(0, 8, printableWidth(r), 5, QStringLiteral("Fim da listagem")).setAlignment(Qt::AlignHCenter).setItalic();
}

std::pair<double, double> columnSpan(const QList<ListingColumn>& cols, const QString& field, double left)
{
    double x = left;
    for (const ListingColumn& c : cols) {
        if (c.field == field)
            return {x, c.width};
        x += c.width;
    }
    // A field not in the list gives the x just past the last column and a width of 0.
    return {x, 0};
}

void addCaptions(ReportBand& band, const QList<ListingColumn>& cols, double y, double left)
{
    double x = left;
    for (const ListingColumn& c : cols) {
        // Each text is 1 mm narrower than its column, which leaves a 1 mm gap before the next one.
        band.addText(x, y, c.width - 1, 5, c.caption).setBold().setAlignment(c.align);
        x += c.width;
    }
}

void addColumns(ReportBand* header, ReportBand& detail, const QList<ListingColumn>& cols, double left)
{
    if (header) {
        header->setHeight(7);
        addCaptions(*header, cols, 1, left);
        // The rule spans the whole printable width, not only the columns.
        header->addHLine(0, 6.5, printableWidth(header->report()));
    }
    detail.setHeight(5);
    double x = left;
    for (const ListingColumn& c : cols) {
        // A column with an empty field shows only its caption, yet still advances x so later
        // columns keep their place.
        if (!c.field.isEmpty()) {
            ReportText& f = detail.addField(x, 0, c.width - 1, 5, c.field, c.field).setAlignment(c.align);
            if (!c.mask.isEmpty())
                f.setMask(c.mask);
        }
        x += c.width;
    }
}

ReportText& addSumUnder(ReportBand& band, const QList<ListingColumn>& cols, const QString& field, const QString& mask,
                        double y, double left)
{
    const auto [x, w] = columnSpan(cols, field, left);
    // setSum replaces the empty caption as the text's source with a running sum of the field.
    ReportText& t = band.addText(x, y, w - 1, 5).setSum(field).setBold().setAlignment(Qt::AlignRight);
    if (!mask.isEmpty())
        t.setMask(mask);
    return t;
}
