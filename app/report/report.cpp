/*
 * The building side of a banded report. A Report owns its fixed bands, each made on first request,
 * and its group bands. Each band owns its elements, its child bands and its group footer through
 * unique_ptr, so references returned by the add and band methods stay valid for the report's life.
 * Every source setter of a text or barcode clears the others first, so each holds one source at a
 * time. The report also keeps where its rows come from (a query, rows already read, or a callback)
 * and maps field names to columns for the current row.
 */
#include "app/report/report.h"

#include "app/db.h"

#include <QImageReader>

#include <stdexcept>

// ---- texts

void ReportText::clearSource()
{
    // Resets every kind of source together, so a text never holds, say, a field and a sum function
    // at once; mask, font and other formatting are left as they were.
    m_source = {};
    m_system = ReportSystem::None;
    m_aggregate = Aggregate::None;
    m_sumValue = nullptr;
}

ReportText& ReportText::setText(const QString& caption)
{
    clearSource();
    m_source.caption = caption;
    return *this;
}

ReportText& ReportText::setField(const QString& field)
{
    clearSource();
    m_source.field = field;
    return *this;
}

ReportText& ReportText::setExpression(std::function<QVariant()> fn)
{
    clearSource();
    m_source.expression = std::move(fn);
    return *this;
}

ReportText& ReportText::setSystem(ReportSystem s)
{
    clearSource();
    m_system = s;
    return *this;
}

ReportText& ReportText::setSum(const QString& field)
{
    clearSource();
    m_aggregate = Aggregate::Sum;
    // A field sum reuses m_source.field to name the column it adds up.
    m_source.field = field;
    return *this;
}

ReportText& ReportText::setSum(std::function<Money()> value)
{
    clearSource();
    m_aggregate = Aggregate::Sum;
    // A function sum leaves m_source empty; its value comes from calling the function.
    m_sumValue = std::move(value);
    return *this;
}

ReportText& ReportText::setCount()
{
    clearSource();
    m_aggregate = Aggregate::Count;
    return *this;
}

ReportText& ReportText::setResetAfterPrint(bool on)
{
    m_resetAfterPrint = on;
    return *this;
}

ReportText& ReportText::setMask(const QString& mask)
{
    m_mask = mask;
    return *this;
}

ReportText& ReportText::setFontFamily(const QString& family)
{
    m_family = family;
    return *this;
}

ReportText& ReportText::setFontSize(double points)
{
    m_size = points;
    return *this;
}

ReportText& ReportText::setBold(bool on)
{
    m_bold = on;
    return *this;
}

ReportText& ReportText::setItalic(bool on)
{
    m_italic = on;
    return *this;
}

ReportText& ReportText::setUnderline(bool on)
{
    m_underline = on;
    return *this;
}

ReportText& ReportText::setColor(const QColor& c)
{
    m_color = c;
    return *this;
}

ReportText& ReportText::setBackground(const QColor& c)
{
    m_background = c;
    return *this;
}

ReportText& ReportText::setAlignment(Qt::Alignment a)
{
    m_alignment = a;
    return *this;
}

ReportText& ReportText::setWordWrap(bool on)
{
    m_wordWrap = on;
    return *this;
}

ReportText& ReportText::setStretch(bool on)
{
    m_stretch = on;
    return *this;
}

ReportText& ReportText::setFrame(bool on, double widthMm)
{
    m_frame = on;
    m_frameWidth = widthMm;
    return *this;
}

// ---- images

ReportImage& ReportImage::setImage(const QImage& image)
{
    m_image = image;
    return *this;
}

bool ReportImage::load(const QString& path)
{
    QImageReader reader(path);
    // QImageReader::read gives a null image on failure, so a failed load also clears any earlier
    // picture and returns false.
    m_image = reader.read();
    return !m_image.isNull();
}

ReportImage& ReportImage::setMode(Mode m)
{
    m_mode = m;
    return *this;
}

QSizeF ReportImage::naturalSizeMm(const QImage& image)
{
    // Pictures without a resolution are screen pictures: 96 dpi.
    const double dpmX = image.dotsPerMeterX() > 0 ? image.dotsPerMeterX() : 96 / 0.0254;
    const double dpmY = image.dotsPerMeterY() > 0 ? image.dotsPerMeterY() : 96 / 0.0254;
    // Dots per metre become millimetres: a 960-pixel-wide picture at 96 dpi, about 3779.5 dots per
    // metre, is 960 × 1000 / 3779.5 ≈ 254 mm.
    return {image.width() * 1000.0 / dpmX, image.height() * 1000.0 / dpmY};
}

// ---- barcodes

ReportBarcode& ReportBarcode::setSymbology(Symbology s)
{
    m_symbology = s;
    return *this;
}

ReportBarcode& ReportBarcode::setData(const QString& data)
{
    // As with texts, a barcode has one source, and each of these setters replaces the previous
    // one.
    m_source = {};
    m_source.caption = data;
    return *this;
}

ReportBarcode& ReportBarcode::setField(const QString& field)
{
    m_source = {};
    m_source.field = field;
    return *this;
}

ReportBarcode& ReportBarcode::setExpression(std::function<QVariant()> fn)
{
    m_source = {};
    m_source.expression = std::move(fn);
    return *this;
}

ReportBarcode& ReportBarcode::setCheckDigit(bool on)
{
    m_checkDigit = on;
    return *this;
}

ReportBarcode& ReportBarcode::setTextPosition(TextPosition p)
{
    m_textPosition = p;
    return *this;
}

ReportBarcode& ReportBarcode::setFontSize(double points)
{
    m_fontSize = points;
    return *this;
}

// ---- shapes

ReportShape& ReportShape::setPenWidth(double mm)
{
    m_penWidth = mm;
    return *this;
}

ReportShape& ReportShape::setPenColor(const QColor& c)
{
    m_penColor = c;
    return *this;
}

ReportShape& ReportShape::setFill(const QColor& c)
{
    m_fill = c;
    return *this;
}

// ---- bands

ReportBand::ReportBand(Report* report, ReportBandKind kind, ReportBand* parent)
    : m_report(report), m_kind(kind), m_parent(parent)
{
}

ReportBand::~ReportBand() = default;

ReportBand& ReportBand::setName(const QString& name)
{
    m_name = name;
    return *this;
}

ReportBand& ReportBand::setHeight(double mm)
{
    m_height = mm;
    return *this;
}

ReportBand& ReportBand::setEnabled(bool on)
{
    m_enabled = on;
    return *this;
}

ReportBand& ReportBand::setBeforePrint(std::function<bool()> fn)
{
    m_beforePrint = std::move(fn);
    return *this;
}

ReportBand& ReportBand::setColor(const QColor& c)
{
    m_color = c;
    return *this;
}

ReportBand& ReportBand::setAlternateColors(const QColor& first, const QColor& second)
{
    m_alternate = std::make_pair(first, second);
    return *this;
}

ReportBand& ReportBand::setFrame(bool on, double widthMm)
{
    m_frame = on;
    m_frameWidth = widthMm;
    return *this;
}

template <typename T, typename... A> T& ReportBand::add(A&&... args)
{
    // Every element is built with its band as first argument and owned by it. The reference
    // returned stays valid because growing m_elements moves the unique_ptrs, not the elements they
    // point to.
    auto e = std::make_unique<T>(this, std::forward<A>(args)...);
    T& ref = *e;
    m_elements.push_back(std::move(e));
    return ref;
}

ReportText& ReportBand::addText(double x, double y, double w, double h, const QString& caption, const QString& name)
{
    return add<ReportText>(name, QRectF(x, y, w, h)).setText(caption);
}

ReportText& ReportBand::addField(double x, double y, double w, double h, const QString& field, const QString& name)
{
    return add<ReportText>(name, QRectF(x, y, w, h)).setField(field);
}

ReportImage& ReportBand::addImage(double x, double y, double w, double h, const QString& name)
{
    return add<ReportImage>(name, QRectF(x, y, w, h));
}

ReportBarcode& ReportBand::addBarcode(double x, double y, double w, double h, const QString& name)
{
    return add<ReportBarcode>(name, QRectF(x, y, w, h));
}

ReportShape& ReportBand::addRect(double x, double y, double w, double h, const QString& name)
{
    return add<ReportShape>(name, QRectF(x, y, w, h), ReportShape::Shape::Rectangle);
}

ReportShape& ReportBand::addHLine(double x, double y, double length, const QString& name)
{
    // Lines are boxes of zero height or width, with the length in the other dimension.
    return add<ReportShape>(name, QRectF(x, y, length, 0), ReportShape::Shape::HorizontalLine);
}

ReportShape& ReportBand::addVLine(double x, double y, double length, const QString& name)
{
    return add<ReportShape>(name, QRectF(x, y, 0, length), ReportShape::Shape::VerticalLine);
}

ReportBand& ReportBand::addChild(const QString& name)
{
    // A child shares the report and names this band as its parent.
    m_children.push_back(std::make_unique<ReportBand>(m_report, ReportBandKind::Child, this));
    return m_children.back()->setName(name);
}

ReportBand& ReportBand::setGroupOn(const QString& field)
{
    m_groupField = field;
    // A group is keyed by a field or by a function, never both; each setter clears the other.
    m_groupKey = nullptr;
    return *this;
}

ReportBand& ReportBand::setGroupOn(std::function<QVariant()> key)
{
    m_groupField.clear();
    m_groupKey = std::move(key);
    return *this;
}

ReportBand& ReportBand::setRepeatOnNewPage(bool on)
{
    m_repeat = on;
    return *this;
}

ReportBand& ReportBand::groupFooter()
{
    // Made on first call and owned by this header band, which it names as its parent.
    if (!m_footer)
        m_footer = std::make_unique<ReportBand>(m_report, ReportBandKind::GroupFooter, this);
    return *m_footer;
}

// ---- report

Report::Report(const QString& title) : m_title(title) {}

Report::~Report() = default;

void Report::setPageSize(QPageSize::PageSizeId id)
{
    m_pageSize = QPageSize(id);
}

void Report::setPageSizeMm(double width, double height)
{
    // ExactMatch keeps the size as given, instead of letting QPageSize round it to a nearby
    // standard size.
    m_pageSize = QPageSize(QSizeF(width, height), QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
}

void Report::setLandscape(bool on)
{
    m_landscape = on;
}

void Report::setMargins(double top, double bottom, double left, double right)
{
    // The arguments come top, bottom, left, right, while QMarginsF takes left, top, right, bottom,
    // so they are reordered here.
    m_margins = QMarginsF(left, top, right, bottom);
}

void Report::setColumns(int count, double gapMm)
{
    // A count below 1 becomes 1.
    m_columns = std::max(1, count);
    m_columnGap = gapMm;
}

QSizeF Report::pageSizeMm() const
{
    const QSizeF s = m_pageSize.size(QPageSize::Millimeter);
    // Landscape swaps the width and height of the stored size.
    return m_landscape ? s.transposed() : s;
}

namespace {
ReportBand& make(std::unique_ptr<ReportBand>& slot, Report* r, ReportBandKind kind)
{
    // Asking for a fixed band is enough to add it to the report; later calls return the same band.
    if (!slot)
        slot = std::make_unique<ReportBand>(r, kind);
    return *slot;
}
} // namespace

ReportBand& Report::title()
{
    return make(m_title_, this, ReportBandKind::Title);
}
ReportBand& Report::pageHeader()
{
    return make(m_pageHeader, this, ReportBandKind::PageHeader);
}
ReportBand& Report::columnHeader()
{
    return make(m_columnHeader, this, ReportBandKind::ColumnHeader);
}
ReportBand& Report::detail()
{
    return make(m_detail, this, ReportBandKind::Detail);
}
ReportBand& Report::summary()
{
    return make(m_summary, this, ReportBandKind::Summary);
}
ReportBand& Report::pageFooter()
{
    return make(m_pageFooter, this, ReportBandKind::PageFooter);
}

ReportBand& Report::addGroup(const QString& field)
{
    // Groups are kept, and later walked, in the order they were added.
    m_groups.push_back(std::make_unique<ReportBand>(this, ReportBandKind::GroupHeader));
    return m_groups.back()->setGroupOn(field);
}

ReportBand& Report::addGroup(std::function<QVariant()> key)
{
    m_groups.push_back(std::make_unique<ReportBand>(this, ReportBandKind::GroupHeader));
    return m_groups.back()->setGroupOn(std::move(key));
}

void Report::setQuery(const Db& db, const QString& sql, const QVariantList& params)
{
    // The query keeps only the connection's name, not the Db object.
    setQuery(ReportQuery{db.connectionName(), sql, params});
}

void Report::setQuery(ReportQuery query)
{
    m_query = std::move(query);
    // Each source setter drops the other two kinds of source and resets the known column names;
    // only setRows takes names at once, from the rows themselves.
    m_rows = ReportRows();
    m_needData = nullptr;
    setColumnNames({});
}

void Report::setRows(ReportRows rows)
{
    m_rows = std::move(rows);
    m_query.reset();
    m_needData = nullptr;
    setColumnNames(m_rows.columns());
}

void Report::setSource(ReportSource source)
{
    // A source that carries a query uses it and ignores its rows.
    if (source.query)
        setQuery(std::move(*source.query));
    else
        setRows(std::move(source.rows));
}

void Report::setNeedData(std::function<bool()> more)
{
    m_needData = std::move(more);
    m_rows = ReportRows();
    m_query.reset();
    setColumnNames({});
}

void Report::setColumnNames(const QStringList& columns)
{
    m_fieldNames = columns;
    // The cache holds positions in the old list of names and must be emptied whenever the list
    // changes.
    m_fieldIndex.clear();
    ++m_columnsVersion;
}

int Report::columnOf(const QString& name) const
{
    // Every text asks for its field on every row: find each name once.
    for (const auto& [known, column] : m_fieldIndex)
        if (known.constData() == name.constData() && known.size() == name.size())
            return column;
    // The loop above matched by shared data pointer and size, which finds the same QString passed
    // again without comparing characters; this one finds an equal name held in another string.
    for (const auto& [known, column] : m_fieldIndex)
        if (known == name)
            return column;
    // Columns match without regard to case and the first match wins. A name with no column is
    // cached as -1 as well, so it is not searched again.
    int found = -1;
    for (int i = 0; i < m_fieldNames.size() && found < 0; ++i)
        if (m_fieldNames[i].compare(name, Qt::CaseInsensitive) == 0)
            found = i;
    // Written from a const method, so m_fieldIndex grows by one entry for each distinct name
    // asked.
    m_fieldIndex.emplace_back(name, found);
    return found;
}

const QVariant& Report::noValue()
{
    static const QVariant none;
    return none;
}

QVariant Report::field(const QString& name) const
{
    // With no active row every field reads as a null QVariant.
    return m_activeRow ? valueAt(columnOf(name)) : QVariant();
}

void Report::setCopies(int count, std::function<void(int)> beforeCopy)
{
    m_copies = count;
    m_beforeCopy = std::move(beforeCopy);
}

void Report::forEachBand(const std::function<void(ReportBand&)>& fn) const
{
    // walk is a std::function so the lambda can call itself. It visits a band, then its children
    // depth-first, then its group footer.
    std::function<void(ReportBand&)> walk = [&](ReportBand& b) {
        fn(b);
        for (const auto& c : b.children())
            walk(*c);
        if (b.footer())
            walk(*b.footer());
    };
    // Fixed bands are visited in this order, then the groups; bands never requested are skipped.
    for (const auto* slot : {&m_pageHeader, &m_title_, &m_columnHeader, &m_detail, &m_summary, &m_pageFooter})
        if (*slot)
            walk(**slot);
    for (const auto& g : m_groups)
        walk(*g);
}

ReportElement* Report::element(const QString& name) const
{
    ReportElement* found = nullptr;
    forEachBand([&](ReportBand& b) {
        // found is set only once. The walk goes on through later bands without replacing it, so a
        // name used twice resolves to the first in walk order.
        for (const auto& e : b.elements())
            if (!found && e->name() == name)
                found = e.get();
    });
    return found;
}

ReportBand* Report::band(const QString& name) const
{
    ReportBand* found = nullptr;
    forEachBand([&](ReportBand& b) {
        if (!found && b.name() == name)
            found = &b;
    });
    return found;
}

ReportText& Report::text(const QString& name) const
{
    ReportElement* e = element(name);
    // Throws std::out_of_range both for an unknown name and for a name that belongs to an element
    // other than a text.
    if (!e || e->kind() != ReportElement::Kind::Text)
        throw std::out_of_range("report text not found: " + name.toStdString());
    return static_cast<ReportText&>(*e);
}
