#include "paper/Brush.h"
#include "paper/TickClock.h"

#include <gtest/gtest.h>

namespace {

struct TickCase {
    const char* name;
    bool onPaper;
    bool held;
    int sizeBefore;
    int sizeAfter;
    bool stamps;
    bool restsAfter; // a further tick with the same cursor and button would change nothing
};

void PrintTo(const TickCase& c, std::ostream* out)
{
    *out << c.name;
}

class BrushTick : public ::testing::TestWithParam<TickCase> {};

TEST_P(BrushTick, MovesTheSizeOneStepWithinItsLimits)
{
    const TickCase& c = GetParam();
    Brush brush;
    brush.initialise(TRect{0, 0, 10, 5}); // largest size 5
    brush.BrushSize = c.sizeBefore;
    EXPECT_EQ(brush.tick(c.onPaper, c.held), c.stamps);
    EXPECT_EQ(brush.BrushSize, c.sizeAfter);
    EXPECT_EQ(brush.atRest(c.onPaper, c.held), c.restsAfter);
    if (brush.atRest(c.onPaper, c.held)) {
        // At rest the next tick keeps the size and paints nothing.
        const bool stamps = brush.tick(c.onPaper, c.held);
        EXPECT_EQ(brush.BrushSize, c.sizeAfter);
        EXPECT_TRUE(!stamps || brush.stampRect().Left == brush.stampRect().Right);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, BrushTick,
                         ::testing::Values(TickCase{"HeldGrows", true, true, 2, 3, true, false},
                                           TickCase{"HeldAtMaximumStays", true, true, 5, 5, true, false},
                                           TickCase{"HeldAtZeroGrows", true, true, 0, 1, true, false},
                                           TickCase{"ReleasedShrinks", true, false, 3, 2, true, false},
                                           TickCase{"ReleasedAtOneShrinksToRest", true, false, 1, 0, true, true},
                                           TickCase{"ReleasedAtZeroStillStamps", true, false, 0, 0, true, true},
                                           TickCase{"OffPaperHeldKeepsSize", false, true, 2, 2, false, true},
                                           TickCase{"OffPaperReleasedKeepsSize", false, false, 2, 2, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Where the cursor is matters to a tick unless the button is up and the
// brush is at its smallest: then a tick anywhere changes nothing.
TEST(BrushRest, TheCursorsPlaceMattersWhileHeldOrLargerThanTheSmallest)
{
    const struct {
        int size;
        bool held;
        bool matters;
    } cases[] = {{0, false, false}, {0, true, true}, {1, false, true}, {5, false, true}, {5, true, true}};
    for (const auto& c : cases) {
        Brush brush;
        brush.initialise(TRect{0, 0, 10, 5});
        brush.BrushSize = c.size;
        EXPECT_EQ(brush.cursorPlaceMatters(c.held), c.matters) << "size " << c.size << ", held " << c.held;
        if (!c.matters) {
            // Off the paper or on it, the tick leaves the size and paints nothing.
            for (bool onPaper : {false, true}) {
                Brush copy = brush;
                const bool stamps = copy.tick(onPaper, c.held);
                EXPECT_EQ(copy.BrushSize, c.size);
                EXPECT_TRUE(!stamps || copy.stampRect().Left == copy.stampRect().Right);
            }
        }
    }
}

TEST(BrushInitialise, StartsAtTopLeftInBlackWithTheShorterSideAsLimit)
{
    Brush brush;
    brush.BrushPos = TPoint{7, 7};
    brush.BrushColor = clRed;
    brush.BrushSize = 9;
    brush.initialise(TRect{0, 0, 492, 344});
    EXPECT_EQ(brush.BrushPos, (TPoint{0, 0}));
    EXPECT_EQ(brush.BrushColor, clBlack);
    EXPECT_EQ(brush.BrushSize, 0);
    EXPECT_EQ(brush.BrushSizeMin, 0);
    EXPECT_EQ(brush.BrushSizeMax, 344);

    brush.initialise(TRect{0, 0, 300, 900});
    EXPECT_EQ(brush.BrushSizeMax, 300);
}

TEST(BrushInitialise, AHeldButtonNeverPassesTheLimitOverManyTicks)
{
    Brush brush;
    brush.initialise(TRect{0, 0, 40, 30});
    for (int i = 0; i < 100; ++i)
        brush.tick(true, true);
    EXPECT_EQ(brush.BrushSize, 30);
    for (int i = 0; i < 100; ++i)
        brush.tick(true, false);
    EXPECT_EQ(brush.BrushSize, 0);
}

TEST(BrushStamp, SizesTwoKAndTwoKPlusOneShareOneBox)
{
    Brush brush;
    brush.BrushPos = TPoint{10, 20};
    const struct {
        int size;
        TRect box;
    } cases[] = {
        {0, {10, 20, 10, 20}}, {1, {10, 20, 10, 20}}, {2, {9, 19, 11, 21}},
        {3, {9, 19, 11, 21}},  {10, {5, 15, 15, 25}}, {11, {5, 15, 15, 25}},
    };
    for (const auto& c : cases) {
        brush.BrushSize = c.size;
        EXPECT_EQ(brush.stampRect(), c.box) << "size " << c.size;
    }
}

TEST(CursorOnPaper, BoundsAreInclusiveOnEverySide)
{
    const TRect paper{0, 0, 492, 344};
    const struct {
        TPoint p;
        bool on;
    } cases[] = {
        {{0, 0}, true},    {{492, 344}, true}, {{492, 0}, true},   {{0, 344}, true},   {{-1, 10}, false},
        {{10, -1}, false}, {{493, 10}, false}, {{10, 345}, false}, {{246, 172}, true}, {{-1, -1}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isOnPaper(c.p, paper), c.on) << c.p.X << "," << c.p.Y;
}

TEST(TickClock, TicksComeOnTheSixtyFourHertzEdges)
{
    const std::int64_t period = SystemClockPeriodNs;
    const struct {
        std::int64_t now;
        int intervalMs;
        std::int64_t due;
    } cases[] = {
        {0, 1, period},                    // from an edge, the next edge
        {period - 2'000'000, 1, period},   // 2 ms before an edge, that edge
        {period - 500'000, 1, 2 * period}, // too close: the edge after
        {period + 1, 1, 2 * period},       // just after an edge, the next one
        {0, 100, 7 * period},              // 100 ms rounds up to 6.4 periods
    };
    for (const auto& c : cases)
        EXPECT_EQ(nextTickDue(c.now, c.intervalMs), c.due) << c.now << " + " << c.intervalMs;
}

TEST(TickClock, AOneMillisecondTimerTicksSixtyFourTimesASecond)
{
    // Each tick switches the timer off and on again a little after it fired.
    std::int64_t now = 0;
    int ticks = 0;
    while (true) {
        now = nextTickDue(now + 300'000, 1); // the tick's own work takes 0.3 ms
        if (now > 1'000'000'000)
            break;
        ++ticks;
    }
    EXPECT_EQ(ticks, 64);
}

} // namespace
