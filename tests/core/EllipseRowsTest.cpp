#include "paper/Canvas.h"
#include "paper/EllipseRows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

namespace {

// The disc table against the general ellipse rule, row by row, for every
// size a brush on the largest paper reaches and beyond.
TEST(DiscRows, EveryRowMatchesTheEllipseRuleForEverySizeUpTo2048)
{
    DiscRows disc;
    for (std::int64_t size = 0; size <= 2048; ++size) {
        disc.setSize(size);
        ASSERT_EQ(disc.size(), size);
        const EllipseRows rule(0, 0, size, size);
        for (std::int64_t i = 0; i < size; ++i) {
            const Span want = rule.row(i);
            const Span got = disc.row(i);
            ASSERT_EQ(got.left, want.left) << "size " << size << " row " << i;
            ASSERT_EQ(got.right, want.right) << "size " << size << " row " << i;
        }
        EXPECT_TRUE(rule.row(-1).empty());
        EXPECT_TRUE(rule.row(size).empty());
    }
}

TEST(DiscRows, AKeptTableFollowsTheSizeUpAndDown)
{
    DiscRows disc;
    for (std::int64_t size : {344, 2, 345, 0, 1, 343, 344}) {
        disc.setSize(size);
        const EllipseRows rule(0, 0, size, size);
        for (std::int64_t i = 0; i < size; ++i) {
            ASSERT_EQ(disc.row(i).left, rule.row(i).left) << size << " " << i;
            ASSERT_EQ(disc.row(i).right, rule.row(i).right) << size << " " << i;
        }
    }
}

TEST(DiscRows, TheLargestTableStillMatchesTheRule)
{
    DiscRows disc;
    const std::int64_t size = DiscRows::LargestSize;
    disc.setSize(size);
    const EllipseRows rule(0, 0, size, size);
    for (std::int64_t i = 0; i < size; ++i) {
        ASSERT_EQ(disc.row(i).left, rule.row(i).left) << i;
        ASSERT_EQ(disc.row(i).right, rule.row(i).right) << i;
    }
}

// Whether a pixel's centre lies inside by the rule.
bool inside(const EllipseRows& rule, int x, int y)
{
    const Span s = rule.row(y);
    return x >= s.left && x < s.right;
}

// Circles and other ellipses through the canvas, with a pen and a brush of
// their own, against the rule pixel by pixel: the circles take the table,
// the rest the general rule, and both must paint the same outline.
TEST(EllipseRows, TheCanvasPaintsEveryPixelByTheRule)
{
    constexpr int Side = 48;
    const struct {
        int x1, y1, x2, y2;
    } boxes[] = {{10, 10, 30, 30},
                 {3, 5, 4, 6},
                 {3, 5, 5, 7},
                 {-5, -5, 10, 10},
                 {40, 2, 57, 19},
                 {7, 31, 28, 52},
                 {0, 0, 48, 48},
                 {-30, -30, 78, 78},
                 {12, 12, 13, 25},
                 {5, 9, 41, 20},
                 {30, 30, 1, 1},
                 {-2, 20, 9, 31},
                 {20, -3, 27, 4},
                 {1, 1, 1, 9},
                 // The largest disc with a table, and one beyond it, whose
                 // left edges cross the paper.
                 {10, 24 - 32768, 10 + 65536, 24 + 32768},
                 {10, 24 - 70000, 10 + 140000, 24 + 70000}};
    for (const auto& b : boxes) {
        Bitmap paper = Bitmap::whitePaper(Side, Side);
        Canvas canvas(paper);
        canvas.setPenColor(clRed);
        canvas.setBrushColor(clBlue);
        canvas.Ellipse(b.x1, b.y1, b.x2, b.y2);
        const EllipseRows rule(std::min(b.x1, b.x2), std::min(b.y1, b.y2), std::max(b.x1, b.x2), std::max(b.y1, b.y2));
        for (int y = 0; y < Side; ++y)
            for (int x = 0; x < Side; ++x) {
                TColor want = clWhite;
                if (inside(rule, x, y))
                    want = inside(rule, x - 1, y) && inside(rule, x + 1, y) && inside(rule, x, y - 1) &&
                                   inside(rule, x, y + 1)
                               ? clBlue
                               : clRed;
                ASSERT_EQ(paper.pixel(x, y), want)
                    << "box " << b.x1 << "," << b.y1 << " - " << b.x2 << "," << b.y2 << " pixel " << x << "," << y;
            }
    }
}

} // namespace
