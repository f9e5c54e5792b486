/*
 * Builds a fixed-width side bar of collapsible groups inside a scroll area, all painted into one
 * off-screen image held by TFlickerFreePaintBox. TExBar owns the groups and each group owns its
 * items. Arrange measures the groups top to bottom to size the paint box, and paintGroups paints
 * them in the same order, recording the header, body and item rectangles that hitTest reads for
 * hovering and clicks. Each group's ExSlide steps its body height on a 30 ms timer, while a
 * separate fade reveals the whole bar on its first showing. While Updating is set, measuring and
 * painting are skipped until EndUpdate clears it and arranges.
 */
#include "app/controls/exbar.h"

#include <QApplication>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QToolTip>

// ---- text and slide arithmetic ----

QString ExWrapLine(QString& remaining, int limit, const ExTextWidth& width)
{
    // Whole words, each with its trailing blank, are moved from the front of `remaining` while the
    // line stays strictly narrower than `limit`. `remaining` is consumed in place, and every call
    // removes at least one word.
    QString line;
    while (!remaining.isEmpty()) {
        const int blank = remaining.indexOf(QLatin1Char(' '));
        const QString word = blank < 0 ? remaining : remaining.left(blank + 1);
        if (width(line + word) < limit) {
            line += word;
            remaining.remove(0, word.size());
            continue;
        }
        // A single word wider than the limit is consumed and cut one character at a time until it
        // fits with "..." or is one character long. For example, "Contabilidade" may come back as
        // "Contabil...".
        if (line.isEmpty()) {
            remaining.remove(0, word.size());
            QString cut = word;
            while (cut.size() > 1 && width(cut + QStringLiteral("...")) >= limit)
                cut.chop(1);
            return cut + QStringLiteral("...");
        }
        // The word that did not fit stays in `remaining` and starts the next line.
        break;
    }
    return line;
}

QStringList ExWrap(const QString& text, int limit, const ExTextWidth& width)
{
    QStringList lines;
    QString remaining = text;
    // Ends because each ExWrapLine call removes at least one word from `remaining`.
    while (!remaining.isEmpty())
        lines << ExWrapLine(remaining, limit, width);
    return lines;
}

QString ExEllipsis(const QString& text, int limit, const ExTextWidth& width)
{
    // Unlike ExWrapLine, text exactly as wide as the limit fits here.
    if (width(text) <= limit)
        return text;
    QString cut = text;
    // Chops until the text plus "..." fits, keeping at least one character even if it never fits.
    while (cut.size() > 1 && width(cut + QStringLiteral("...")) > limit)
        cut.chop(1);
    return cut + QStringLiteral("...");
}

bool ExSlide::toggle(bool animate)
{
    // Without animation, the slide flips at once: Collapsed becomes Expanded, and any other state,
    // including one mid-slide, becomes Collapsed.
    if (!animate) {
        State = State == Collapsed ? Expanded : Collapsed;
        Height = State == Collapsed ? 0 : FullHeight;
        return false;
    }
    // From a resting state a new slide starts. Mid-slide, only the direction and target change,
    // keeping the current Height and Step, so the running timer carries on.
    bool start = false;
    switch (State) {
    case Expanded:
        TargetHeight = 0;
        Height = FullHeight;
        State = Collapsing;
        start = true;
        break;
    case Collapsed:
        TargetHeight = FullHeight;
        Height = 0;
        State = Expanding;
        start = true;
        break;
    case Expanding:
        TargetHeight = 0;
        State = Collapsing;
        break;
    default:
        TargetHeight = FullHeight;
        State = Expanding;
        break;
    }
    Height = std::min(Height, FullHeight);
    if (start) {
        // MaxStep is one past the first step count whose running sum reaches FullHeight. For
        // FullHeight 100, Increment is 1 and the steps 1 to 14 sum to 105, so MaxStep is 15.
        Increment = FullHeight / 150 + 1;
        int step = 1;
        for (int sum = 0; sum < FullHeight; step += Increment)
            sum += step;
        MaxStep = step;
        // Expanding starts with the largest step and slows down (14, 13, … 0), while collapsing
        // starts at 0 and speeds up, so each direction takes MaxStep ticks.
        Step = State == Expanding ? MaxStep - 1 : 0;
    }
    return start;
}

bool ExSlide::tick()
{
    if (State == Expanding) {
        // Heights are clamped to 0…FullHeight because the step sum overshoots; for example, 105 is
        // added against 100.
        Height = std::min(Height + Step, FullHeight);
        Step -= Increment;
    } else if (State == Collapsing) {
        Height = std::max(Height - Step, 0);
        Step += Increment;
    }
    // When Step runs out of range, the slide snaps to its target height and settles; true tells
    // the caller to stop the timer.
    if (Step >= MaxStep || Step < 0) {
        Height = TargetHeight;
        State = Height == 0 ? Collapsed : Expanded;
        return true;
    }
    return false;
}

// ---- items ----

namespace {
int textHeight(const QFontMetrics& fm)
{
    return fm.height();
}

ExTextWidth widthOf(const QFontMetrics& fm)
{
    // The metrics are captured by value, so the returned function stays usable after `fm` goes out
    // of scope.
    return [fm](const QString& s) { return fm.horizontalAdvance(s); };
}
} // namespace

void TExCustomItem::Paint(QPainter* p, int Left, int Width, int& Top)
{
    // With a null painter nothing is drawn and only Top advances, so the same code can measure an
    // item's height.
    if (p) {
        p->setPen(QPen(QApplication::palette().buttonText().color(), 1, Qt::DotLine));
        p->drawRect(QRect(QPoint(Left + 12, Top + 2), QPoint(Left + Width - 12, Top + 18)));
    }
    Top += 20;
}

TExMenuItem::TExMenuItem(TExGroup* group, const QString& caption, const QString& hint, int imageIndex, int tag)
    : TExCustomItem(group), Caption(caption), Hint(hint), ImageIndex(imageIndex), Tag(tag)
{
}

void TExMenuItem::Paint(QPainter* p, int x, int Width, int& Top)
{
    TExBar* bar = Group->Bar;
    // The hot item is drawn underlined and in the hot colour.
    const bool hot = bar->HotObject == this;
    QFont f = bar->font();
    if (!Group->FontName.isEmpty())
        f.setFamily(Group->FontName);
    f.setUnderline(hot);
    const QFontMetrics fm(f);
    const int th = textHeight(fm);
    const int start = Top;
    int offset = 12;
    int iconHeight = 0;
    // An out-of-range ImageIndex simply means no icon, with the text 12 px in from the left.
    const bool icon = ImageIndex >= 0 && ImageIndex < bar->ItemIcons.size();
    if (icon) {
        const QPixmap& pm = bar->ItemIcons.at(ImageIndex);
        if (p)
            p->drawPixmap(x + 12, Top, pm);
        // The text starts 6 px after the icon's right edge.
        offset = pm.width() + 18;
        iconHeight = pm.height();
    }
    // HitRect starts as a zero-height strip at the icon's left edge; its right and bottom are set
    // once the caption has been laid out.
    HitRect = QRect(QPoint(x + 12, Top), QPoint(x + offset, Top));
    // When the icon is taller than a text line, the text is moved down by half the difference so
    // that it sits beside the icon's middle.
    if (iconHeight > th)
        Top += (iconHeight - th) / 2;
    if (p) {
        p->setFont(f);
        p->setPen(hot ? bar->HeaderHotColor : bar->HeaderTextColor);
    }
    int right = x + offset;
    // For x = 12, Width = 194 and no icon (offset 12), the wrap limit is 170 px.
    for (const QString& line : ExWrap(Caption, Width + x - offset - 24, widthOf(fm))) {
        if (p)
            p->drawText(QRect(x + offset, Top, Width, th), Qt::AlignLeft | Qt::AlignTop, line);
        // The hit area reaches the widest caption line, not the full width.
        right = std::max(right, x + offset + fm.horizontalAdvance(line));
        Top += th + 1;
    }
    // An item is at least as tall as its icon, then gets a 4 px gap.
    if (Top < start + iconHeight)
        Top = start + iconHeight;
    HitRect.setRight(right);
    HitRect.setBottom(Top);
    Top += 4;
}

TExLine::TExLine(TExGroup* group, const QString& text, const QColor& color, bool wordWrap, QFont::Weight weight)
    : TExCustomItem(group), Text(text), Color(color), WordWrap(wordWrap), FontWeight(weight)
{
}

void TExLine::Paint(QPainter* p, int x, int Width, int& Top)
{
    TExBar* bar = Group->Bar;
    QFont f = bar->font();
    if (!Group->FontName.isEmpty())
        f.setFamily(Group->FontName);
    f.setWeight(FontWeight);
    const QFontMetrics fm(f);
    const int th = textHeight(fm);
    if (p) {
        p->setFont(f);
        p->setPen(Color);
    }
    // Wrapped text is followed by a 7 px gap.
    if (WordWrap) {
        const QStringList lines = ExWrap(Text, Width - 24, widthOf(fm));
        for (const QString& line : lines) {
            if (p)
                p->drawText(QRect(x + 12, Top, Width, th), Qt::AlignLeft | Qt::AlignTop, line);
            Top += th + 1;
        }
        Top += 7;
        return;
    }
    if (p)
        p->drawText(QRect(x + 12, Top, Width, th), Qt::AlignLeft | Qt::AlignTop,
                    ExEllipsis(Text, Width - 24, widthOf(fm)));
    Top += th + 1;
    const auto& items = Group->Items;
    // A 7 px gap follows only when the next item is not a line, so runs of lines stay packed. The
    // last item of the group gets no gap.
    for (size_t i = 0; i + 1 < items.size(); ++i)
        if (items[i].get() == this && !dynamic_cast<TExLine*>(items[i + 1].get()))
            Top += 7;
}

// ---- groups ----

TExGroup::TExGroup(TExBar* bar, const QString& caption, bool special)
    : Bar(bar), Caption(caption), Special(special), Width(bar->viewport()->width() - 24)
{
    // Each tick of this timer advances the group's slide by one step.
    Timer.setInterval(30);
    connect(&Timer, &QTimer::timeout, this, &TExGroup::slideTick);
}

TExGroup::~TExGroup()
{
    // The bar's hot pointer is cleared if it points at this group or one of its items, so a later
    // hover or click comparison never matches a freed object.
    if (Bar->HotObject == this)
        Bar->HotObject = nullptr;
    for (const auto& item : Items)
        if (Bar->HotObject == item.get())
            Bar->HotObject = nullptr;
}

void TExGroup::changed()
{
    // During an update batch nothing repaints; EndUpdate arranges afterwards.
    if (!Bar->Updating)
        Bar->RepaintBar();
}

void TExGroup::SetImageIndex(int index)
{
    ImageIndex = index;
    changed();
}

void TExGroup::SetSpecial(bool value)
{
    Special = value;
    changed();
}

void TExGroup::SetCaption(const QString& text)
{
    Caption = text;
    changed();
}

void TExGroup::SetFontName(const QString& name)
{
    FontName = name;
    changed();
}

TExMenuItem* TExGroup::AddItem(const QString& caption, const QString& hint, int imageIndex, int tag)
{
    // Nothing is added, and null is returned, while the bar has no item icons.
    if (Bar->ItemIcons.isEmpty())
        return nullptr;
    auto item = std::make_unique<TExMenuItem>(this, caption, hint, imageIndex, tag);
    TExMenuItem* raw = item.get();
    Items.push_back(std::move(item));
    changed();
    return raw;
}

TExLine* TExGroup::AddLine(const QString& text, const QColor& color, bool wordWrap, QFont::Weight weight)
{
    auto line = std::make_unique<TExLine>(this, text, color, wordWrap, weight);
    TExLine* raw = line.get();
    Items.push_back(std::move(line));
    return raw;
}

void TExGroup::Toggle()
{
    // The timer starts only when toggle begins a new slide. A reversal mid-slide keeps the timer
    // already running.
    if (Slide.toggle(Bar->Animate))
        Timer.start();
    Bar->Arrange();
    Bar->RepaintBar();
}

void TExGroup::slideTick()
{
    // Every tick, including the last, re-arranges and repaints, so the space below follows the
    // height as it changes.
    if (Slide.tick())
        Timer.stop();
    Bar->Arrange();
    Bar->RepaintBar();
}

int TExGroup::Measure(int x, int y)
{
    if (Bar->Updating)
        return y;
    // Items start 40 px down: the 32 px header plus the body's 8 px top padding.
    int top = y + 40;
    const int first = top;
    for (const auto& item : Items)
        item->Measure(x, Width, top);
    // For example, items spanning 60 px give a FullHeight of 76.
    Slide.FullHeight = 8 + (top - first) + 8;
    // Height is kept within a FullHeight that has shrunk, and is pinned to it when fully open.
    if (Slide.State == ExSlide::Expanded || Slide.Height > Slide.FullHeight)
        Slide.Height = Slide.FullHeight;
    if (Slide.State == ExSlide::Expanded && !Slide.sliding())
        Slide.TargetHeight = Slide.FullHeight;
    const bool open = Slide.State == ExSlide::Expanded || Slide.State == ExSlide::Expanding;
    // Collapsing counts as shut here, so groups below move up at once. For example, at y = 8 with
    // FullHeight 76, an open group returns 124 and a shut one 48.
    return open ? y + 32 + Slide.FullHeight + 8 : y + 32 + 8;
}

int TExGroup::Paint(QPainter& p, int x, int y)
{
    const bool open = Slide.State == ExSlide::Expanded || Slide.State == ExSlide::Expanding;
    const bool hot = Bar->HotObject == this;
    // Header band.
    p.save();
    p.setClipRect(QRect(x, y, Width, 32));
    const QImage& skin = Bar->SkinBitmap;
    if (!skin.isNull()) {
        // The skin holds two header bands: row 1 for normal groups and row 25 for special ones.
        const int t = Special ? 25 : 1;
        // The band is drawn from three slices: a 5 px left cap, a middle stretched to the width
        // less 30, and a 25 px arrow cell.
        p.drawImage(QPoint(x, y + 9), skin, QRect(7, t, 5, 23));
        p.drawImage(QRect(x + 5, y + 9, Width - 30, 23), skin, QRect(13, t, 150, 23));
        // These are the four 25 px arrow cells ExBarBlueSkin draws at 164 + 26k: up arrows (plain,
        // then hot) when open, down arrows when shut.
        const int sx = open ? (hot ? 190 : 164) : (hot ? 242 : 216);
        p.drawImage(QPoint(x + Width - 25, y + 9), skin, QRect(sx, t, 25, 23));
    } else {
        // Without a skin, the band is filled from the palette and a double chevron is drawn with
        // lines.
        const QPalette pal = QApplication::palette();
        p.fillRect(QRect(x, y + 9, Width, 23), Special ? pal.highlight() : pal.button());
        p.setPen(Special ? Bar->SpecialTextColor : Bar->HeaderTextColor);
        const int cx = x + Width - 20;
        const int cy = y + 16;
        for (int k = 0; k < 2; ++k) { // double chevron
            const int dy = cy + k * 4 + (open ? 4 : 0);
            p.drawLine(cx, dy + (open ? 0 : 0), cx + 4, dy + (open ? -4 : 4));
            p.drawLine(cx + 4, dy + (open ? -4 : 4), cx + 8, dy);
        }
    }
    QColor text = Special ? (hot ? Bar->SpecialHotColor : Bar->SpecialTextColor)
                          : (hot ? Bar->HeaderHotColor : Bar->HeaderTextColor);
    QFont f = Bar->font();
    if (!FontName.isEmpty())
        f.setFamily(FontName);
    f.setBold(true);
    p.setFont(f);
    const QFontMetrics fm(f);
    int tx = x + 8;
    // A valid group icon is drawn at the group's top-left corner and pushes the caption to x + 40.
    if (ImageIndex >= 0 && ImageIndex < Bar->GroupIcons.size()) {
        p.drawPixmap(x, y, Bar->GroupIcons.at(ImageIndex));
        tx = x + 40;
    }
    // The caption is clipped short of the 25 px arrow cell.
    p.setClipRect(QRect(QPoint(x, y), QPoint(x + Width - 25, y + 32)));
    p.setPen(text);
    p.drawText(QRect(tx, y + 8 + (24 - fm.height()) / 2, Width, fm.height()), Qt::AlignLeft | Qt::AlignTop, Caption);
    p.restore();
    // hitTest reads this rectangle to find clicks on the header.
    HeaderRect = QRect(QPoint(x, y + 9), QPoint(x + Width, y + 32));

    y += 32;
    BodyRect = QRect(x, y, Width, 0);
    // The body is painted while it is collapsing as well as while open or expanding.
    if (Slide.State != ExSlide::Collapsed) {
        const QRect clip(x, y, Width, Slide.Height);
        p.save();
        p.setClipRect(clip);
        p.fillRect(clip, Bar->BodyColor);
        p.setPen(Bar->BorderColor);
        p.drawLine(clip.topLeft(), clip.bottomLeft());
        p.drawLine(clip.bottomLeft(), clip.bottomRight());
        p.drawLine(clip.bottomRight(), clip.topRight());
        // While sliding, items are drawn shifted up by the hidden part, so the body seems to slide
        // out from under the header. For example, FullHeight 76 and Height 30 give a shift of 46.
        const int shift = Slide.sliding() ? Slide.FullHeight - Slide.Height : 0;
        int top = y + 8 - shift;
        for (const auto& item : Items)
            item->Paint(&p, x, Width, top);
        if (Slide.sliding() && Slide.FullHeight > 0) {
            QColor bg = Bar->BackgroundColor;
            // The background overlay grows more opaque as the body shrinks; for example, Height 30
            // of 76 gives an alpha of about 0.61.
            bg.setAlphaF(1.0 - double(Slide.Height) / Slide.FullHeight);
            p.fillRect(clip, bg);
        }
        p.restore();
        // y advances by the body's full span (8 + items + 8), not by Slide.Height, so BodyRect
        // covers the whole body even mid-slide.
        y += 8 + (top + shift - (y + 8)) + 8;
    }
    BodyRect.setBottom(y);
    return y + 8;
}

// ---- paint box ----

TFlickerFreePaintBox::TFlickerFreePaintBox(QWidget* parent) : QWidget(parent)
{
    // The box paints every pixel itself from its image, so Qt skips clearing it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
}

void TFlickerFreePaintBox::Repaint()
{
    // The image is at least 1×1, so an empty widget still has an image to fill and draw.
    Bitmap = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    Bitmap.fill(BoxColor);
    if (OnPaintBitmap)
        OnPaintBitmap(Bitmap);
    Dirty = false;
    update();
}

void TFlickerFreePaintBox::paintEvent(QPaintEvent*)
{
    // A resize only marks the image dirty; it is rebuilt here at the new size on the next paint.
    if (Dirty)
        Repaint();
    QPainter p(this);
    if (!FadeMode) {
        p.drawImage(0, 0, Bitmap);
        return;
    }
    // In fade mode, the image is squeezed to HorzScale of the width and Reveal of the height at
    // the given opacity. For example, Reveal 0.5 draws it into the top half at opacity 0.25.
    p.fillRect(rect(), BoxColor);
    p.setOpacity(Opacity);
    p.drawImage(QRect(0, 0, qRound(width() * HorzScale), qRound(height() * Reveal)), Bitmap);
}

void TFlickerFreePaintBox::resizeEvent(QResizeEvent*)
{
    Dirty = true;
}

void TFlickerFreePaintBox::mouseMoveEvent(QMouseEvent* e)
{
    if (OnMouseMove)
        OnMouseMove(e);
}

void TFlickerFreePaintBox::mouseReleaseEvent(QMouseEvent* e)
{
    if (OnMouseUp)
        OnMouseUp(e);
}

void TFlickerFreePaintBox::leaveEvent(QEvent*)
{
    if (OnLeave)
        OnLeave();
}

// ---- bar ----

TExBar::TExBar(QWidget* parent) : QScrollArea(parent)
{
    // The bar is 218 px wide; groups get the viewport width less 24.
    setFixedWidth(218);
    resize(218, 300);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    verticalScrollBar()->setSingleStep(17);
    PaintBox = new TFlickerFreePaintBox(this);
    PaintBox->resize(218, 1);
    setWidget(PaintBox);
    // The paint box is sized by Arrange to the content height and is not stretched by the scroll
    // area.
    setWidgetResizable(false);
    PaintBox->OnPaintBitmap = [this](QImage& bitmap) { paintGroups(bitmap); };
    PaintBox->OnMouseMove = [this](QMouseEvent* e) { mouseMove(e); };
    PaintBox->OnMouseUp = [this](QMouseEvent* e) { mouseUp(e); };
    PaintBox->OnLeave = [this] { mouseLeave(); };
    FadeTimer.setInterval(30);
    connect(&FadeTimer, &QTimer::timeout, this, &TExBar::fadeTick);
    // Starts with palette colours until a skin is given.
    SetColorBitmap(QImage());
}

TExBar::~TExBar()
{
    // Groups are destroyed here, while the bar's members are still alive, because each group's
    // destructor reads Bar->HotObject.
    Groups.clear();
}

void TExBar::EndUpdate()
{
    Updating = false;
    // Arrange only marks the image dirty; it is redrawn on the next paint.
    Arrange();
}

void TExBar::SetColorBitmap(const QImage& skin)
{
    if (!skin.isNull()) {
        SkinBitmap = skin;
        // Colours are read from pixel column 1 at rows 1, 7, … 37, the same pixels ExBarBlueSkin
        // writes.
        const auto at = [&](int y) { return QColor(skin.pixel(1, y)); };
        BackgroundColor = at(1);
        BodyColor = at(7);
        BorderColor = at(13);
        HeaderTextColor = at(19);
        HeaderHotColor = at(25);
        SpecialTextColor = at(31);
        SpecialHotColor = at(37);
    } else {
        SkinBitmap = QImage();
        const QPalette pal = QApplication::palette();
        BackgroundColor = Qt::white;
        BodyColor = pal.base().color();
        BorderColor = pal.button().color();
        HeaderTextColor = HeaderHotColor = pal.buttonText().color();
        SpecialTextColor = SpecialHotColor = pal.highlightedText().color();
    }
    // The paint box and the viewport share the background, so space below the content matches.
    PaintBox->BoxColor = BackgroundColor;
    QPalette pal = viewport()->palette();
    pal.setColor(QPalette::Window, BackgroundColor);
    viewport()->setPalette(pal);
    viewport()->setAutoFillBackground(true);
}

TExGroup* TExBar::AddGroup(const QString& caption, bool special)
{
    Groups.push_back(std::make_unique<TExGroup>(this, caption, special));
    // The new group is measured by the next RepaintBar or StartAnimation.
    NeedsLayout = true;
    return Groups.back().get();
}

TExMenuItem* TExBar::findItem(const QString& caption) const
{
    // Returns the first menu item, across groups in order, whose caption matches exactly.
    for (const auto& g : Groups)
        for (const auto& item : g->Items)
            if (auto* m = dynamic_cast<TExMenuItem*>(item.get()); m && m->Caption == caption)
                return m;
    return nullptr;
}

void TExBar::click(TExMenuItem* item)
{
    // A click on a menu item reports only its Tag.
    if (item)
        Q_EMIT MenuItemClick(item->Tag);
}

void TExBar::click(TExGroup* group)
{
    if (group)
        group->Toggle();
}

void TExBar::Arrange()
{
    if (Updating)
        return;
    NeedsLayout = false;
    int y = 8;
    bool collapsing = false;
    for (const auto& g : Groups) {
        // Groups are stacked from y = 8 at x = 12, each starting where the previous one's Measure
        // ended.
        y = g->Measure(12, y);
        collapsing = collapsing || g->Slide.State == ExSlide::Collapsing;
    }
    const int client = viewport()->height();
    int h = y;
    // While a group collapses, the paint box is kept at least the viewport height less one pixel,
    // rather than shrinking with the content.
    if (collapsing && h < client - 1)
        h = client - 1;
    // ContentHeight keeps the real content height, apart from that collapsing minimum.
    ContentHeight = y;
    if (PaintBox->height() != h)
        PaintBox->resize(viewport()->width(), h);
    PaintBox->Dirty = true;
}

void TExBar::RepaintBar()
{
    if (Updating)
        return;
    if (NeedsLayout)
        Arrange();
    PaintBox->Repaint();
}

void TExBar::relayout()
{
    // Group widths follow the viewport width, for example 194 for a 218 px viewport.
    for (const auto& g : Groups)
        g->Width = viewport()->width() - 24;
    Arrange();
    RepaintBar();
}

void TExBar::resizeEvent(QResizeEvent* e)
{
    QScrollArea::resizeEvent(e);
    if (viewport()->width() != PaintBox->width()) {
        LastWidth = width();
        PaintBox->resize(viewport()->width(), PaintBox->height());
    }
    relayout();
}

void TExBar::showEvent(QShowEvent* e)
{
    QScrollArea::showEvent(e);
    // Runs a fade that StartAnimation deferred while the bar was hidden.
    if (m_fadePending)
        StartAnimation();
}

void TExBar::paintGroups(QImage& bitmap)
{
    if (Updating)
        return;
    // Groups paint in the same order and from the same start (x 12, y 8) that Arrange measured, so
    // the rectangles they record match the layout.
    bitmap.fill(BackgroundColor);
    QPainter p(&bitmap);
    p.setRenderHint(QPainter::TextAntialiasing);
    int y = 8;
    for (const auto& g : Groups)
        y = g->Paint(p, 12, y);
}

void TExBar::StartAnimation()
{
    if (Updating || !Animate)
        return;
    // The fade belongs to the bar's first showing, however long the window takes to appear.
    if (!isVisible()) {
        m_fadePending = true;
        return;
    }
    m_fadePending = false;
    FadeFrame = 0;
    if (NeedsLayout)
        Arrange();
    FadeTimer.start();
    // The first frame is drawn at once rather than after the first 30 ms tick.
    fadeTick();
}

void TExBar::fadeTick()
{
    ++FadeFrame;
    // Frames 1 to 9 reveal 10% to 90% of the height at the square of that as opacity (0.01 to
    // 0.81). Frame 10 stops the timer and draws normally.
    if (FadeFrame < 10) {
        PaintBox->FadeMode = true;
        PaintBox->HorzScale = 1.0;
        PaintBox->Reveal = FadeFrame / 10.0;
        PaintBox->Opacity = PaintBox->Reveal * PaintBox->Reveal;
    } else {
        FadeTimer.stop();
        PaintBox->FadeMode = false;
    }
    PaintBox->update();
}

void* TExBar::hitTest(const QPoint& pt) const
{
    for (const auto& g : Groups) {
        // Headers are tested before bodies, and the first hit in group order wins; items of a
        // collapsed body are never hit.
        if (g->HeaderRect.contains(pt))
            return g.get();
        if (g->BodyRect.contains(pt) && g->Slide.State != ExSlide::Collapsed)
            for (const auto& item : g->Items)
                if (auto* m = dynamic_cast<TExMenuItem*>(item.get()); m && m->HitRect.contains(pt))
                    return m;
    }
    return nullptr;
}

void TExBar::mouseMove(QMouseEvent* e)
{
    // A move with a button or modifier held leaves the hot object unchanged.
    if (e->buttons() != Qt::NoButton || e->modifiers() != Qt::NoModifier)
        return;
    const QPoint pt = e->position().toPoint();
    void* hit = hitTest(pt);
    if (hit == HotObject)
        return;
    HotObject = hit;
    // The hit is looked up among the items so that only a menu item with a hint shows a tooltip; a
    // group hit hides it.
    auto* item = static_cast<TExCustomItem*>(nullptr);
    for (const auto& g : Groups)
        for (const auto& it : g->Items)
            if (it.get() == hit)
                item = it.get();
    auto* menu = dynamic_cast<TExMenuItem*>(item);
    if (menu && !menu->Hint.isEmpty())
        QToolTip::showText(e->globalPosition().toPoint(), menu->Hint, PaintBox);
    else
        QToolTip::hideText();
    PaintBox->setCursor(hit ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // Repaints so that the new hot object gets its underline or hot colour.
    PaintBox->Repaint();
}

void TExBar::mouseUp(QMouseEvent* e)
{
    void* hit = hitTest(e->position().toPoint());
    // A release counts as a click only on the object already hot from the last move. A group
    // toggles and ends the search; a menu item emits its Tag.
    if (hit && hit == HotObject) {
        for (const auto& g : Groups) {
            if (g.get() == hit) {
                click(g.get());
                break;
            }
            for (const auto& it : g->Items)
                if (it.get() == hit)
                    click(dynamic_cast<TExMenuItem*>(it.get()));
        }
    }
    PaintBox->setCursor(HotObject ? Qt::PointingHandCursor : Qt::ArrowCursor);
    RepaintBar();
}

void TExBar::mouseLeave()
{
    // Leaving does nothing unless something was hot; otherwise it clears the hot object and
    // repaints without it.
    if (!HotObject)
        return;
    HotObject = nullptr;
    PaintBox->Repaint();
}

// ---- skin and icons ----

QImage ExBarBlueSkin()
{
    // The skin image is 268 × 49: two 23 px header bands at rows 1 and 25, and seven colour pixels
    // in column 1 that SetColorBitmap reads.
    QImage skin(268, 49, QImage::Format_RGB32);
    skin.fill(QColor(0x7a, 0x96, 0xdf));
    const QColor colours[] = {QColor(0x7a, 0x96, 0xdf), QColor(0xd6, 0xdf, 0xf7), QColor(0xff, 0xff, 0xff),
                              QColor(0x21, 0x5d, 0xc6), QColor(0x42, 0x8e, 0xff), QColor(0xff, 0xff, 0xff),
                              QColor(0xc6, 0xd3, 0xf7)};
    for (int i = 0; i < 7; ++i)
        skin.setPixel(1, 1 + 6 * i, colours[i].rgb());
    QPainter p(&skin);
    const auto band = [&](int t, QColor from, QColor to, QColor arrow, QColor hot) {
        QLinearGradient g(0, 0, 160, 0);
        g.setColorAt(0, from);
        g.setColorAt(1, to);
        p.fillRect(QRect(7, t, 180, 23), g);
        // Four arrow cells, 25 px wide, at 164 + 26k. Cells 0 and 1 hold up chevrons and cells 2
        // and 3 down chevrons; odd cells use the hot ring colour.
        for (int k = 0; k < 4; ++k) {
            const int sx = 164 + 26 * k;
            p.fillRect(QRect(sx, t, 25, 23), to);
            p.setRenderHint(QPainter::Antialiasing);
            p.setBrush(Qt::white);
            p.setPen(QPen(k % 2 ? hot : arrow, 1));
            p.drawEllipse(QRect(sx + 3, t + 2, 18, 18));
            const bool up = k < 2;
            for (int c = 0; c < 2; ++c) {
                const int y = t + (up ? 8 : 7) + 4 * c;
                const int d = up ? -3 : 3;
                p.drawLine(sx + 8, y + (up ? 3 : 0), sx + 12, y + (up ? 3 : 0) + d);
                p.drawLine(sx + 12, y + (up ? 3 : 0) + d, sx + 16, y + (up ? 3 : 0));
            }
        }
    };
    band(1, Qt::white, QColor(0xc6, 0xd3, 0xf7), QColor(0x21, 0x5d, 0xc6), QColor(0x42, 0x8e, 0xff));
    band(25, QColor(0x00, 0x48, 0xd7), QColor(0x2a, 0x6c, 0xe8), QColor(0x21, 0x5d, 0xc6), QColor(0x42, 0x8e, 0xff));
    p.end();
    // The colour pixels again: the bands overwrote some of them.
    for (int i = 0; i < 7; ++i)
        skin.setPixel(1, 1 + 6 * i, colours[i].rgb());
    return skin;
}

static QList<QPixmap> iconList(int size)
{
    QStyle* s = QApplication::style();
    // An ImageIndex picks from these 19 standard style icons in this order; an index past the end
    // draws no icon.
    const QStyle::StandardPixmap kinds[19] = {
        QStyle::SP_FileDialogDetailedView,
        QStyle::SP_FileDialogListView,
        QStyle::SP_FileDialogInfoView,
        QStyle::SP_FileDialogContentsView,
        QStyle::SP_ArrowUp,
        QStyle::SP_ArrowDown,
        QStyle::SP_MessageBoxInformation,
        QStyle::SP_DialogHelpButton,
        QStyle::SP_DialogOkButton,
        QStyle::SP_DialogCloseButton,
        QStyle::SP_FileIcon,
        QStyle::SP_DirIcon,
        QStyle::SP_BrowserReload,
        QStyle::SP_FileDialogNewFolder,
        QStyle::SP_FileDialogContentsView,
        QStyle::SP_TrashIcon,
        QStyle::SP_DialogSaveButton,
        QStyle::SP_DialogApplyButton,
        QStyle::SP_DialogYesButton, // 18: an employee's internal consumption, a customer's account
    };
    QList<QPixmap> list;
    for (auto k : kinds)
        list << s->standardIcon(k).pixmap(size, size);
    return list;
}

QList<QPixmap> ExBarIcons32()
{
    // 32 px icons, the size TExGroup::Paint draws at a group's top-left corner.
    return iconList(32);
}

QList<QPixmap> ExBarIcons16()
{
    // 16 px icons of the same list.
    return iconList(16);
}
