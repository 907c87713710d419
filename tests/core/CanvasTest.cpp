#include "paper/Canvas.h"
#include "paper/Picture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr double Pi = 3.14159265358979323846;

struct Coverage {
    int count = 0;
    TRect bounds{1 << 30, 1 << 30, -(1 << 30), -(1 << 30)};
    bool rowsSolid = true;
};

// Which pixels differ from white, with their bounding box.
Coverage inked(const Bitmap& bitmap)
{
    Coverage c;
    for (int y = 0; y < bitmap.height(); ++y) {
        int first = -1, last = -1, inRow = 0;
        for (int x = 0; x < bitmap.width(); ++x) {
            if (bitmap.pixel(x, y) == clWhite)
                continue;
            if (first < 0)
                first = x;
            last = x;
            ++inRow;
        }
        if (inRow == 0)
            continue;
        c.count += inRow;
        c.rowsSolid = c.rowsSolid && inRow == last - first + 1;
        c.bounds.Left = std::min(c.bounds.Left, first);
        c.bounds.Right = std::max(c.bounds.Right, last + 1);
        c.bounds.Top = std::min(c.bounds.Top, y);
        c.bounds.Bottom = std::max(c.bounds.Bottom, y + 1);
    }
    return c;
}

TRect stampDisc(Bitmap& paper, TPoint at, int size)
{
    Canvas canvas(paper);
    canvas.setBrushColor(clBlack);
    canvas.setPenColor(clBlack);
    const int r = size / 2;
    return canvas.Ellipse(at.X - r, at.Y - r, at.X + r, at.Y + r);
}

class DiscCoverage : public ::testing::TestWithParam<int> {};

TEST_P(DiscCoverage, IsASolidDiscTwoRAcrossCentredOnThePosition)
{
    const int size = GetParam();
    const int r = size / 2;
    Bitmap paper = Bitmap::whitePaper(400, 400);
    const TPoint at{200, 200};
    const TRect changed = stampDisc(paper, at, size);
    const Coverage c = inked(paper);
    if (r == 0) {
        EXPECT_EQ(c.count, 0);
        EXPECT_TRUE(changed.isEmpty());
        return;
    }
    // Columns X - r .. X + r - 1 and rows Y - r .. Y + r - 1.
    EXPECT_EQ(c.bounds, (TRect{at.X - r, at.Y - r, at.X + r, at.Y + r}));
    EXPECT_EQ(changed, c.bounds);
    EXPECT_TRUE(c.rowsSolid);
    // Symmetric about the centre in both directions.
    for (int y = at.Y - r; y < at.Y + r; ++y)
        for (int x = at.X - r; x < at.X + r; ++x) {
            const TColor here = paper.pixel(x, y);
            ASSERT_EQ(here, paper.pixel(2 * at.X - 1 - x, y)) << x << "," << y;
            ASSERT_EQ(here, paper.pixel(x, 2 * at.Y - 1 - y)) << x << "," << y;
            ASSERT_EQ(here, paper.pixel(at.X - r + (y - (at.Y - r)), at.Y - r + (x - (at.X - r))));
        }
    // A disc, not a square: its area is close to pi r^2.
    const double area = Pi * r * r;
    EXPECT_NEAR(c.count, area, std::max(4.0, 4.0 * r)) << "size " << size;
}

INSTANTIATE_TEST_SUITE_P(Sizes, DiscCoverage, ::testing::Values(0, 1, 2, 3, 4, 10, 11, 64, 344));

TEST(Disc, SizesTwoKAndTwoKPlusOnePaintTheSamePixels)
{
    for (int k : {1, 5, 32}) {
        Bitmap even = Bitmap::whitePaper(100, 100);
        Bitmap odd = Bitmap::whitePaper(100, 100);
        stampDisc(even, {50, 50}, 2 * k);
        stampDisc(odd, {50, 50}, 2 * k + 1);
        EXPECT_EQ(std::vector<std::uint8_t>(even.bits(), even.bits() + even.byteCount()),
                  std::vector<std::uint8_t>(odd.bits(), odd.bits() + odd.byteCount()))
            << "k " << k;
    }
}

TEST(Disc, IsClippedAtEveryEdgeOfThePaper)
{
    const struct {
        TPoint at;
        int size;
    } cases[] = {{{0, 0}, 40},    {{99, 0}, 40},   {{0, 59}, 40},   {{99, 59}, 40}, {{50, 30}, 344},
                 {{-19, 30}, 40}, {{-20, 30}, 40}, {{120, 30}, 40}, {{50, 80}, 40}};
    for (const auto& c : cases) {
        Bitmap big = Bitmap::whitePaper(600, 600);
        Bitmap small = Bitmap::whitePaper(100, 60);
        // The same disc on a larger paper, offset so the small one's origin is at (200, 200).
        stampDisc(big, {c.at.X + 200, c.at.Y + 200}, c.size);
        const TRect changed = stampDisc(small, c.at, c.size);
        TRect inside{0, 0, 0, 0};
        bool any = false;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 100; ++x) {
                const TColor want = big.pixel(x + 200, y + 200);
                ASSERT_EQ(small.pixel(x, y), want) << "at " << c.at.X << "," << c.at.Y << " pixel " << x << "," << y;
                if (want != clWhite) {
                    inside = any ? TRect{std::min(inside.Left, x), std::min(inside.Top, y),
                                         std::max(inside.Right, x + 1), std::max(inside.Bottom, y + 1)}
                                 : TRect{x, y, x + 1, y + 1};
                    any = true;
                }
            }
        EXPECT_EQ(changed, any ? inside : TRect{});
    }
}

TEST(Disc, OutlineTakesThePenAndTheInsideTheBrush)
{
    Bitmap paper = Bitmap::whitePaper(40, 40);
    Canvas canvas(paper);
    canvas.setPenColor(clRed);
    canvas.setBrushColor(clBlue);
    canvas.Ellipse(10, 10, 30, 30);
    EXPECT_EQ(paper.pixel(20, 20), clBlue);
    EXPECT_EQ(paper.pixel(10, 20), clRed);  // left edge of the middle row
    EXPECT_EQ(paper.pixel(29, 19), clRed);  // right edge
    EXPECT_EQ(paper.pixel(20, 10), clRed);  // top
    EXPECT_EQ(paper.pixel(11, 20), clBlue); // just inside
    EXPECT_EQ(paper.pixel(9, 20), clWhite);
}

TEST(FillRect, LeavesOutTheRightColumnAndBottomRowAndClips)
{
    Bitmap paper = Bitmap::whitePaper(5, 4);
    Canvas canvas(paper);
    canvas.setBrushColor(clRed);
    EXPECT_EQ(canvas.FillRect(TRect{1, 1, 3, 3}), (TRect{1, 1, 3, 3}));
    const char* const expected[] = {".....", ".xx..", ".xx..", "....."};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(paper.pixel(x, y) == clRed, expected[y][x] == 'x') << x << "," << y;

    canvas.setBrushColor(clBlue);
    EXPECT_EQ(canvas.FillRect(TRect{-10, -10, 100, 100}), (TRect{0, 0, 5, 4}));
    EXPECT_EQ(paper.pixel(4, 3), clBlue);
    EXPECT_TRUE(canvas.FillRect(TRect{3, 3, 3, 9}).isEmpty());
}

TEST(Disc, InkOnAPalettedPaperTakesTheNearestEntry)
{
    Bitmap paper(8, 8, 8, {{0, 0, 0, 0}, {255, 255, 255, 0}, {10, 10, 200, 0}});
    Canvas canvas(paper);
    canvas.setBrushColor(clWhite);
    canvas.FillRect(canvas.ClipRect());
    canvas.setPenColor(clRed);
    canvas.setBrushColor(clRed);
    canvas.Ellipse(2, 2, 6, 6);
    EXPECT_EQ(paper.pixel(4, 4), rgb(200, 10, 10));
    EXPECT_EQ(paper.pixel(0, 0), clWhite);
}

TEST(Picture, MakingThePaperMakesAWhitePaperOnlyWhenEmpty)
{
    Picture picture;
    EXPECT_TRUE(picture.isEmpty());
    int made = 0;
    made += picture.makePaper(30, 20);
    Canvas& canvas = picture.canvas();
    EXPECT_EQ(canvas.ClipRect(), (TRect{0, 0, 30, 20}));
    EXPECT_EQ(picture.graphic()->pixel(29, 19), clWhite);
    EXPECT_EQ(made, 1);
    // A new paper starts with a black pen and a white brush.
    EXPECT_EQ(canvas.penColor(), clBlack);
    EXPECT_EQ(canvas.brushColor(), clWhite);
    canvas.setBrushColor(clRed);

    picture.clear();
    EXPECT_TRUE(picture.isEmpty());
    picture.makePaper(10, 10);
    EXPECT_EQ(picture.canvas().brushColor(), clWhite); // colours do not carry over
    picture.makePaper(99, 99);
    EXPECT_EQ(picture.canvas().ClipRect(), (TRect{0, 0, 10, 10}));

    // Making the empty bitmap instead gives an empty 0 x 0 picture.
    picture.clear();
    picture.makeEmptyBitmap();
    EXPECT_TRUE(picture.bitmap().isEmpty());
    picture.makePaper(50, 50);
    EXPECT_EQ(picture.canvas().ClipRect(), (TRect{0, 0, 0, 0}));
}

} // namespace
