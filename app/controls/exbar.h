#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QRect>
#include <QScrollArea>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

// Text arithmetic of the side bar, driven by a width function so tests need no fonts.
using ExTextWidth = std::function<int(const QString&)>;
// Takes one line from the front of `remaining` that is narrower than `limit`; a first word that does not
// fit is cut and ends in "...".
QString ExWrapLine(QString& remaining, int limit, const ExTextWidth& width);
// Every line of `text` wrapped to `limit`.
QStringList ExWrap(const QString& text, int limit, const ExTextWidth& width);
// `text` shortened to `limit` with "..." when it is wider.
QString ExEllipsis(const QString& text, int limit, const ExTextWidth& width);

// A group body's slide: collapsing accelerates from 0, expanding slows down to 0, 30 ms a tick.
struct ExSlide
{
    enum State { Expanded = 0, Collapsed = 1, Expanding = 2, Collapsing = 3 };
    int State = Expanded;
    int FullHeight = 25;
    int Height = 25;
    int TargetHeight = 25;
    int Step = 0;
    int MaxStep = 0;
    int Increment = 1;

    // A header click; true when the slide timer must start.
    bool toggle(bool animate);
    // One tick; true when the slide has ended (the timer stops).
    bool tick();
    bool sliding() const { return State == Expanding || State == Collapsing; }
};

class TExBar;
class TExGroup;

class TExCustomItem
{
public:
    explicit TExCustomItem(TExGroup* group) : Group(group) {}
    virtual ~TExCustomItem() = default;
    // Lays the item out from Top (drawing it when a painter is given) and advances Top.
    virtual void Paint(QPainter* p, int Left, int Width, int& Top);
    void Measure(int Left, int Width, int& Top) { Paint(nullptr, Left, Width, Top); }
    TExGroup* Group;
};

class TExMenuItem : public TExCustomItem
{
public:
    TExMenuItem(TExGroup* group, const QString& caption, const QString& hint, int imageIndex, int tag);
    void Paint(QPainter* p, int Left, int Width, int& Top) override;
    QString Caption;
    QString Hint;
    int ImageIndex = -1;
    int Tag = -1;
    QRect HitRect{-1, -1, 0, 0};
};

class TExLine : public TExCustomItem
{
public:
    TExLine(TExGroup* group, const QString& text, const QColor& color, bool wordWrap, QFont::Weight weight);
    void Paint(QPainter* p, int Left, int Width, int& Top) override;
    QString Text;
    QColor Color;
    bool WordWrap = true;
    QFont::Weight FontWeight = QFont::Normal;
};

class TExGroup : public QObject
{
    Q_OBJECT
public:
    TExGroup(TExBar* bar, const QString& caption, bool special);
    ~TExGroup() override;

    void SetImageIndex(int index);
    void SetSpecial(bool value);
    void SetCaption(const QString& text);
    void SetFontName(const QString& name);
    // Adds nothing while the bar has no item icons.
    TExMenuItem* AddItem(const QString& caption, const QString& hint, int imageIndex, int tag);
    TExLine* AddLine(const QString& text, const QColor& color, bool wordWrap = true,
                     QFont::Weight weight = QFont::Normal);
    void Toggle();

    // Measures the body from (x, y) and returns the next group's y.
    int Measure(int x, int y);
    // Paints the header and body at (x, y) and returns the next group's y.
    int Paint(QPainter& p, int x, int y);

    TExBar* Bar;
    std::vector<std::unique_ptr<TExCustomItem>> Items;
    QString Caption;
    bool Special = false;
    int ImageIndex = -1;
    QString FontName;
    int Width = 0;
    ExSlide Slide;
    QTimer Timer;
    QRect HeaderRect;
    QRect BodyRect;

private:
    void slideTick();
    void changed();
};

// Shows the bar's off-screen picture in one blit, faded in on its first showing.
class TFlickerFreePaintBox : public QWidget
{
    Q_OBJECT
public:
    explicit TFlickerFreePaintBox(QWidget* parent);
    QImage Bitmap;
    bool Dirty = true;
    bool FadeMode = false;
    double HorzScale = 1.0;
    double Reveal = 1.0;
    double Opacity = 1.0;
    std::function<void(QImage&)> OnPaintBitmap;
    std::function<void(QMouseEvent*)> OnMouseMove;
    std::function<void(QMouseEvent*)> OnMouseUp;
    std::function<void()> OnLeave;
    QColor BoxColor = Qt::white;

    void Repaint();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent*) override;
};

// The task pane on the left of the list windows: collapsible groups of clickable items and help lines.
class TExBar : public QScrollArea
{
    Q_OBJECT
public:
    explicit TExBar(QWidget* parent = nullptr);
    ~TExBar() override;

    void BeginUpdate() { Updating = true; }
    void EndUpdate();
    // Colours (and header pictures) from a skin picture; a null image gives the plain system colours.
    void SetColorBitmap(const QImage& skin);
    void SetGroupIcons(const QList<QPixmap>& icons) { GroupIcons = icons; }
    void SetItemIcons(const QList<QPixmap>& icons) { ItemIcons = icons; }
    TExGroup* AddGroup(const QString& caption, bool special);
    void StartAnimation();
    void Arrange();
    void RepaintBar();

    TExGroup* group(int index) const { return Groups.at(index).get(); }
    int groupCount() const { return int(Groups.size()); }
    // The menu item whose caption is `caption`, for tests and keyboard-less callers.
    TExMenuItem* findItem(const QString& caption) const;
    // Runs what a click on the item or on the group header does.
    void click(TExMenuItem* item);
    void click(TExGroup* group);

    bool Updating = false;
    bool Animate = true;
    QColor BackgroundColor, BodyColor, BorderColor, HeaderTextColor, HeaderHotColor, SpecialTextColor, SpecialHotColor;
    std::vector<std::unique_ptr<TExGroup>> Groups;
    QList<QPixmap> GroupIcons;
    QList<QPixmap> ItemIcons;
    void* HotObject = nullptr;
    bool NeedsLayout = true;
    TFlickerFreePaintBox* PaintBox;
    QImage SkinBitmap;
    QTimer FadeTimer;
    int FadeFrame = 0;
    int LastWidth = 218;
    int ContentHeight = 0;

Q_SIGNALS:
    // The clicked item's tag.
    void MenuItemClick(int id);

protected:
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    friend class TExGroup;
    bool m_fadePending = false;
    void paintGroups(QImage& bitmap);
    void fadeTick();
    void mouseMove(QMouseEvent* e);
    void mouseUp(QMouseEvent* e);
    void mouseLeave();
    void* hitTest(const QPoint& pt) const;
    void relayout();
};

// The list windows' skin (blue) and their icon lists: 32 x 32 for group headers (0 tasks, 6 help) and
// 16 x 16 for items (4 and 5 sort orders, 9 leave, 13 add, 14 modify, 15 remove).
QImage ExBarBlueSkin();
QList<QPixmap> ExBarIcons32();
QList<QPixmap> ExBarIcons16();
