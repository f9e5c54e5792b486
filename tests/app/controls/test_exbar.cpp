/*
 * Tests the bar's pure helpers and the widget built on them. ExWrap and ExEllipsis are measured
 * with a width function that makes every character 10 pixels wide. ExSlide is stepped tick by tick
 * to check how a collapse and an expand move. TExBar is checked for item icons, the tag a click
 * sends, and a scroll range that follows the content.
 */
#include "app/controls/exbar.h"

#include <QScrollBar>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Every character 10 pixels wide.
const ExTextWidth tenEach = [](const QString& s) { return int(s.size()) * 10; };

// A wrapped line must be narrower than the limit: nine characters (90) fit in 100 but ten (100) do
// not, and a word too long for any line is cut to six characters plus "..." (90). A line keeps its
// trailing space: "ab cd " is 60 wide. Even at limit 20 at least one character stays before the
// dots.
TEST(ExBarText, WrapTakesWholeWordsAndCutsAWordThatNeverFits)
{
    struct Case
    {
        const char* text;
        int limit;
        QStringList lines;
    };
    const Case cases[] = {
        {"ab cd efghij", 100, {"ab cd ", "efghij"}},
        {"ab cd ef", 100, {"ab cd ef"}},
        {"abcdefghi", 100, {"abcdefghi"}},  // 90 < 100
        {"abcdefghij", 100, {"abcdef..."}}, // 100 is not narrower than 100
        {"abcdefghijklmno xy", 100, {"abcdef...", "xy"}},
        {"abcdef", 20, {"a..."}}, // never below one character
        {"", 100, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExWrap(QString::fromUtf8(c.text), c.limit, tenEach), c.lines) << c.text << " / " << c.limit;
}

// Unlike ExWrap, a text exactly as wide as the limit is kept. A wider one is shortened until text
// plus "..." fits: eleven characters (110) become "abcdefg..." (100).
TEST(ExBarText, EllipsisShortensOnlyWhatIsWider)
{
    struct Case
    {
        const char* text;
        int limit;
        const char* shown;
    };
    const Case cases[] = {
        {"abcdefghij", 100, "abcdefghij"}, // exactly as wide stays
        {"abcdefghijk", 100, "abcdefg..."},
        {"abcdef", 10, "a..."},
        {"", 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExEllipsis(QString::fromUtf8(c.text), c.limit, tenEach), QString::fromUtf8(c.shown)) << c.text;
}

// Counts the ticks up to and including the one that reports the slide still, with a cap of 1000 so
// a slide that never settles cannot hang the test.
int ticksUntilStill(ExSlide& s)
{
    int n = 0;
    while (!s.tick() && n < 1000)
        ++n;
    return n + 1;
}

// A 100-pixel body collapses with Increment 1 and MaxStep 15. The first tick leaves the height at
// 100 and the second makes it 99, and the collapse takes 15 ticks in all. The expand starts at
// Step 14 and also takes 15 ticks.
TEST(ExBarSlide, CollapseAndExpandTakeTheirStepsAndAReversalStartsFromTheCurrentHeight)
{
    ExSlide s;
    s.FullHeight = s.Height = s.TargetHeight = 100;
    ASSERT_TRUE(s.toggle(true));
    EXPECT_EQ(s.Increment, 1);
    EXPECT_EQ(s.MaxStep, 15);
    EXPECT_EQ(s.State, ExSlide::Collapsing);
    // Collapsing starts slowly and speeds up.
    s.tick();
    EXPECT_EQ(s.Height, 100);
    s.tick();
    EXPECT_EQ(s.Height, 99);
    EXPECT_EQ(ticksUntilStill(s) + 2, 15);
    EXPECT_EQ(s.State, ExSlide::Collapsed);
    EXPECT_EQ(s.Height, 0);

    ASSERT_TRUE(s.toggle(true));
    EXPECT_EQ(s.State, ExSlide::Expanding);
    EXPECT_EQ(s.Step, 14); // fast first, slowing down
    EXPECT_EQ(ticksUntilStill(s), 15);
    EXPECT_EQ(s.State, ExSlide::Expanded);
    EXPECT_EQ(s.Height, 100);

    // A click during a slide reverses it without restarting the timer.
    ASSERT_TRUE(s.toggle(true));
    for (int i = 0; i < 8; ++i)
        s.tick();
    const int midway = s.Height;
    EXPECT_GT(midway, 0);
    EXPECT_LT(midway, 100);
    // toggle returns false while a slide is running, because the timer already runs. The direction
    // flips and the height grows from the midway value.
    EXPECT_FALSE(s.toggle(true));
    EXPECT_EQ(s.State, ExSlide::Expanding);
    s.tick();
    EXPECT_GT(s.Height, midway);
    ticksUntilStill(s);
    EXPECT_EQ(s.State, ExSlide::Expanded);
    EXPECT_EQ(s.Height, 100);

    // Taller bodies move faster; without animation the switch is immediate.
    ExSlide big;
    // A 300-pixel body gets Increment 3, against 1 for 100 pixels. toggle(false) switches the
    // state at once and returns false, as no timer is needed.
    big.FullHeight = big.Height = 300;
    big.toggle(true);
    EXPECT_EQ(big.Increment, 3);
    ExSlide still;
    still.FullHeight = still.Height = 100;
    EXPECT_FALSE(still.toggle(false));
    EXPECT_EQ(still.State, ExSlide::Collapsed);
    still.toggle(false);
    EXPECT_EQ(still.State, ExSlide::Expanded);
}

TEST(ExBar, ItemsNeedIconsClicksCarryTheTagAndTheScrollBarFollowsTheContent)
{
    TExBar bar;
    bar.resize(218, 300);
    bar.Animate = false;
    bar.BeginUpdate();
    TExGroup* tasks = bar.AddGroup("TAREFAS", true);
    // An item cannot be added before the bar has item icons, though a text line can. Items
    // therefore ends with two entries: the line and "Modificar". A group with nothing in it still
    // gets a FullHeight of 16.
    EXPECT_EQ(tasks->AddItem("Adicionar [INS]", "", 13, 1), nullptr); // no item icons yet
    EXPECT_NE(tasks->AddLine("linha", Qt::black), nullptr);
    bar.SetItemIcons(ExBarIcons16());
    ASSERT_NE(tasks->AddItem("Modificar [ENTER]", "Modificar", 14, 2), nullptr);
    TExGroup* empty = bar.AddGroup("VAZIO", false);
    bar.EndUpdate();
    bar.show();
    EXPECT_EQ(tasks->Items.size(), 2u);
    EXPECT_EQ(empty->Slide.FullHeight, 16);

    QSignalSpy clicks(&bar, &TExBar::MenuItemClick);
    // The click signal carries the item's last argument, here 2, as its tag.
    bar.click(bar.findItem("Modificar [ENTER]"));
    ASSERT_EQ(clicks.size(), 1);
    EXPECT_EQ(clicks.first().first().toInt(), 2);

    // Help text long enough to overflow 300 pixels, then collapsed away.
    TExGroup* help = bar.AddGroup("AJUDA", false);
    for (int i = 0; i < 12; ++i)
        help->AddLine("Uma linha de ajuda bastante comprida para ocupar espaço", Qt::black);
    bar.Arrange();
    EXPECT_GT(bar.ContentHeight, bar.viewport()->height());
    EXPECT_TRUE(bar.verticalScrollBar()->maximum() > 0);
    // Animate is off, so the click collapses the help group at once and the content fits the
    // viewport again.
    bar.click(help);
    EXPECT_EQ(help->Slide.State, ExSlide::Collapsed);
    EXPECT_LE(bar.ContentHeight, bar.viewport()->height());
}

} // namespace
