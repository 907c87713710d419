#include "BmpBuilder.h"

#include "files/BmpCodec.h"
#include "paper/Canvas.h"
#include "paper/DisplayFormat.h"

#include <gtest/gtest.h>

#include <string>

namespace {

bool hasEntry(const std::vector<RgbQuad>& table, TColor c)
{
    for (const RgbQuad& q : table)
        if (q.Red == redOf(c) && q.Green == greenOf(c) && q.Blue == blueOf(c))
            return true;
    return false;
}

const TColor Inks[] = {clWhite, clBlack, clAqua, clBlue, clLime, clYellow, clFuchsia, clRed};

} // namespace

// A display's pixel width decides the papers the program makes, and so the
// BMP a fresh paper is saved as.
TEST(DisplayFormat, NewPaperFollowsTheDisplay)
{
    const struct {
        int displayBits;
        int paperBits;
        std::size_t colors;   // colour-table entries of a new paper
        bool palettedDisplay; // JPEG files quantised
        bool everyInkExact;
    } cases[] = {
        {0, 32, 0, false, true}, // no display depth known: the usual desktop
        {32, 32, 0, false, true}, {30, 32, 0, false, true}, {24, 24, 0, false, true}, {16, 16, 0, false, true},
        {15, 16, 0, false, true}, {8, 8, 256, true, true},  {4, 4, 16, true, true},   {1, 1, 2, true, false},
    };
    for (const auto& c : cases) {
        const std::string where = "display of " + std::to_string(c.displayBits) + " bits";
        const DisplayFormat format = DisplayFormat::forDisplayBits(c.displayBits);
        EXPECT_EQ(format.bitsPerPixel, c.paperBits) << where;
        EXPECT_EQ(format.colorTable.size(), c.colors) << where;
        EXPECT_EQ(format.isPaletted(), c.palettedDisplay) << where;

        Bitmap paper = format.whitePaper(7, 3);
        ASSERT_EQ(paper.bitsPerPixel(), c.paperBits) << where;
        ASSERT_EQ(paper.width(), 7);
        ASSERT_EQ(paper.height(), 3);
        EXPECT_TRUE(paper.masks().isDefault()) << where;
        for (std::int32_t y = 0; y < 3; ++y)
            for (std::int32_t x = 0; x < 7; ++x)
                ASSERT_EQ(paper.pixel(x, y), clWhite) << where << " at " << x << "," << y;

        // Saved as BMP: no bit fields, the display's colours as the table.
        const std::vector<std::uint8_t> file = encodeBmp(paper);
        ASSERT_GE(file.size(), 54u) << where;
        EXPECT_EQ(readLe16(file, 28), c.paperBits) << where;
        EXPECT_EQ(readLe32(file, 30), 0u) << where << ": compression";
        EXPECT_EQ(readLe32(file, 46), c.colors) << where << ": colours used";
        EXPECT_EQ(readLe32(file, 10), 54 + 4 * c.colors) << where << ": pixel data offset";
        EXPECT_EQ(file.size(), 54 + 4 * c.colors + std::size_t(Bitmap::rowSize(7, c.paperBits)) * 3) << where;

        // Ink takes the nearest colour the paper has; the eight inks are
        // all there except on a black-and-white display.
        Canvas canvas(paper);
        for (TColor ink : Inks) {
            canvas.setBrushColor(ink);
            canvas.FillRect(TRect{0, 0, 7, 3});
            if (c.everyInkExact) {
                EXPECT_EQ(paper.pixel(3, 1), ink) << where << " ink " << std::hex << ink;
                if (c.colors) {
                    EXPECT_TRUE(hasEntry(format.colorTable, ink)) << where << " ink " << std::hex << ink;
                }
            } else {
                EXPECT_TRUE(paper.pixel(3, 1) == clBlack || paper.pixel(3, 1) == clWhite) << where;
            }
        }
    }
}

TEST(DisplayFormat, SixteenBitPaperIsFiveFiveFive)
{
    Bitmap paper = DisplayFormat::forDisplayBits(16).whitePaper(4, 2);
    EXPECT_EQ(paper.pixelValueAt(0, 0), 0x7FFFu);
    // Colours between the 32 steps of a channel take the nearest step.
    EXPECT_EQ(paper.encode(rgb(255, 0, 0)), 0x7C00u);
    EXPECT_EQ(paper.encode(rgb(0, 255, 0)), 0x03E0u);
    EXPECT_EQ(paper.encode(rgb(0, 0, 255)), 0x001Fu);
    EXPECT_EQ(paper.pixel(0, 0), clWhite);
    paper.setPixelValue(1, 1, paper.encode(rgb(100, 150, 200)));
    const TColor stored = paper.pixel(1, 1);
    EXPECT_NEAR(redOf(stored), 100, 4);
    EXPECT_NEAR(greenOf(stored), 150, 4);
    EXPECT_NEAR(blueOf(stored), 200, 4);
}
