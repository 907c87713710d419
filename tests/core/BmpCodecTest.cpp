#include "BmpBuilder.h"
#include "BmpReadEveryWay.h"

#include "files/BmpCodec.h"
#include "paper/Canvas.h"

#include <gtest/gtest.h>

using namespace bmptest;

namespace {

constexpr TColor NearRed = rgb(240, 20, 30);
constexpr ColorMasks Masks565{0xF800, 0x07E0, 0x001F, 0};
constexpr ColorMasks Masks888{0xFF0000, 0x00FF00, 0x0000FF, 0};

struct Variant {
    const char* name;
    Layout layout;
    TColor ink;
    TColor inkReads;   // the stamp's colour as the format holds it
    bool exactRewrite; // written back byte for byte while nothing is drawn
};

void PrintTo(const Variant& v, std::ostream* out)
{
    *out << v.name;
}

// depth x compression x header x row order
const Variant Variants[] = {
    {"Pal1", {40, 1, 0, false, {}, 2}, NearRed, clBlack, true},
    {"Pal1TopDown", {40, 1, 0, true, {}, 2}, NearRed, clBlack, true},
    {"Pal4ShortTable", {40, 4, 0, false, {}, 8}, NearRed, clRed, true},
    {"Pal4Core", {12, 4, 0, false, {}, 8}, NearRed, clRed, true},
    {"Pal8ShortTableTopDown", {40, 8, 0, true, {}, 8}, NearRed, clRed, true},
    {"Pal8Core", {12, 8, 0, false, {}, 8}, NearRed, clRed, true},
    {"Pal8V4", {108, 8, 0, false, {}, 8}, NearRed, clRed, false},
    {"Rle8", {40, 8, 1, false, {}, 8}, NearRed, NearRed, true},
    {"Rle4", {40, 4, 2, false, {}, 8}, NearRed, NearRed, true},
    {"Rle8V5", {124, 8, 1, false, {}, 8}, NearRed, NearRed, true},
    {"Rgb16", {40, 16, 0, false, {}, 0}, clRed, clRed, true},
    {"Rgb16TopDown", {40, 16, 0, true, {}, 0}, clRed, clRed, true},
    {"Rgb16BitFields565", {40, 16, 3, false, Masks565, 0}, clRed, clRed, true},
    {"Rgb16V5Masks565TopDown", {124, 16, 3, true, Masks565, 0}, clRed, clRed, false},
    {"Rgb16V5Alpha4444", {124, 16, 3, false, {0x0F00, 0x00F0, 0x000F, 0xF000}, 0}, clRed, clRed, false},
    {"Rgb24", {40, 24, 0, false, {}, 0}, NearRed, NearRed, true},
    {"Rgb24TopDown", {40, 24, 0, true, {}, 0}, NearRed, NearRed, true},
    {"Rgb24Core", {12, 24, 0, false, {}, 0}, NearRed, NearRed, true},
    {"Rgb24WithColourTable", {40, 24, 0, false, {}, 8}, NearRed, NearRed, true},
    {"Rgb32", {40, 32, 0, false, {}, 0}, NearRed, NearRed, true},
    {"Rgb32TopDown", {40, 32, 0, true, {}, 0}, NearRed, NearRed, true},
    {"Rgb32DefaultBitFields", {40, 32, 3, false, Masks888, 0}, NearRed, NearRed, true},
    {"Rgb32RgbxBitFields", {40, 32, 3, false, {0xFF000000, 0x00FF0000, 0x0000FF00, 0}}, NearRed, NearRed, true},
    {"Rgb32V5Masks101010TopDown", {124, 32, 3, true, {0x3FF00000, 0x000FFC00, 0x000003FF, 0}}, clRed, clRed, false},
    {"Rgb32V4", {108, 32, 0, false, {}, 0}, NearRed, NearRed, false},
    // Header sizes no Windows version defines: an info header with more
    // fields, masks read as far as it holds them; written back with 40 bytes.
    {"Pal8Header44", {44, 8, 0, false, {}, 8}, NearRed, clRed, false},
    {"Rgb24Header66TopDown", {66, 24, 0, true, {}, 0}, NearRed, NearRed, false},
    {"Rgb16Header100Masks565", {100, 16, 3, false, Masks565, 0}, clRed, clRed, false},
    // More colours than the depth can index: the table is read whole, ink
    // takes only entries a pixel can hold (lime here, white and black
    // there), and the file is written back with the entries the depth indexes.
    {"Pal1TableAboveDepth", {40, 1, 0, false, {}, 4}, clLime, clBlack, false},
    {"Pal8TableAboveDepth", {40, 8, 0, false, {}, 300}, NearRed, clRed, false},
    // A short table without a colours-used field ends where the pixels begin.
    {"Pal8CoreShortTable", {12, 8, 0, false, {}, 8, true}, NearRed, clRed, false},
    {"Pal4CoreShortTable", {12, 4, 0, false, {}, 3, true}, NearRed, clRed, false},
    {"Pal4ColoursUsedZeroShortTable", {40, 4, 0, false, {}, 8, true}, NearRed, clRed, false},
    {"Pal8V5ColoursUsedZeroShortTableTopDown", {124, 8, 0, true, {}, 8, true}, NearRed, clRed, false},
    {"Rle8ColoursUsedZeroShortTable", {40, 8, 1, false, {}, 8, true}, NearRed, NearRed, true},
    // An alpha mask that is no alpha (on a colour's bits, outside the pixel)
    // is dropped: ink on lime would otherwise set red's top bit.
    {"Rgb16V5AlphaOnRed", {124, 16, 3, false, {0xF800, 0x07E0, 0x001F, 0x8000}, 0}, clLime, clLime, false},
    {"Rgb16V5AlphaOutsidePixel", {124, 16, 3, false, {0x7C00, 0x03E0, 0x001F, 0xFF0000}, 0}, clLime, clLime, false},
    {"Rgb32V5AlphaOnGreenAndBlue",
     {124, 32, 3, false, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF}, 0},
     NearRed,
     NearRed,
     false},
};

bool isRunLength(const Layout& l)
{
    return ::isRunLength(l.compression);
}

// Which pixels the stamp covers, found on a plain 32-bit paper.
Bitmap stampShape()
{
    Bitmap shape = Bitmap::whitePaper(Width, Height);
    Canvas canvas(shape);
    canvas.setPenColor(clBlack);
    canvas.setBrushColor(clBlack);
    canvas.Ellipse(1, 1, 6, 5);
    return shape;
}

// Draws on a loaded picture and, as the paper control does, marks what the
// picture keeps of its file as modified.
void stamp(Bitmap& picture, TColor ink, BmpFileInfo& file)
{
    Canvas canvas(picture);
    canvas.setPenColor(ink);
    canvas.setBrushColor(ink);
    canvas.Ellipse(1, 1, 6, 5);
    file.modified = true;
}

void expectPixels(const Bitmap& picture, const Layout& l, const Bitmap* shape, TColor ink)
{
    ASSERT_EQ(picture.width(), Width);
    ASSERT_EQ(picture.height(), Height);
    for (std::int32_t y = 0; y < Height; ++y)
        for (std::int32_t x = 0; x < Width; ++x) {
            const bool stamped = shape && shape->pixel(x, y) == clBlack;
            EXPECT_EQ(picture.pixel(x, y), stamped ? ink : patternColour(l, x, y)) << "at " << x << "," << y;
        }
}

void expectWrittenForm(const Bytes& file, const Layout& l)
{
    ASSERT_GE(file.size(), 26u);
    EXPECT_EQ(readLe32(file, 2), file.size()) << "file size";
    const bool core = l.headerSize == 12;
    EXPECT_EQ(readLe32(file, 14), core ? 12u : 40u) << "header size";
    if (core) {
        EXPECT_EQ(readLe16(file, 24), l.bits);
        EXPECT_EQ(readLe32(file, 10), 26u + 3u * (isPaletted(l) ? (1u << l.bits) : 0u)) << "pixel data offset";
        return;
    }
    const bool runLength = isRunLength(l);
    EXPECT_EQ(readLe16(file, 28), runLength ? 32 : l.bits) << "bits per pixel";
    EXPECT_EQ(readLe32(file, 30), l.compression == 3 ? 3u : 0u) << "compression";
    EXPECT_EQ(std::int32_t(readLe32(file, 22)), l.topDown ? -Height : Height) << "height and row order";
    EXPECT_EQ(readLe32(file, 38), std::uint32_t(Resolution));
    EXPECT_EQ(readLe32(file, 42), std::uint32_t(Resolution));
    const std::uint32_t indexable = isPaletted(l) ? std::min(l.paletteSize, 1 << l.bits) : l.paletteSize;
    EXPECT_EQ(readLe32(file, 46), runLength ? 0u : indexable) << "colours used";
    EXPECT_EQ(readLe32(file, 50), 0u) << "important colours after drawing";
    const std::uint32_t masks = l.compression == 3 ? 12 : 0;
    EXPECT_EQ(readLe32(file, 10), 54 + masks + 4 * readLe32(file, 46)) << "pixel data offset";
    EXPECT_EQ(readLe32(file, 10) + readLe32(file, 34), file.size()) << "image size";
    if (l.compression == 3) {
        EXPECT_EQ(readLe32(file, 54), l.masks.Red);
        EXPECT_EQ(readLe32(file, 58), l.masks.Green);
        EXPECT_EQ(readLe32(file, 62), l.masks.Blue);
    }
}

class BmpVariantTest : public ::testing::TestWithParam<Variant> {};

TEST_P(BmpVariantTest, ReadDrawWriteReadBack)
{
    const Variant& v = GetParam();
    const Bytes file = buildBmp(v.layout);
    BmpFileInfo info;
    Bitmap picture = readBmpEveryWay(file.data(), file.size(), &info);
    expectPixels(picture, v.layout, nullptr, 0);
    EXPECT_EQ(picture.bitsPerPixel(), isRunLength(v.layout) ? 32 : v.layout.bits);
    if (v.exactRewrite) {
        EXPECT_EQ(encodeBmp(picture, info), file);
    }

    stamp(picture, v.ink, info);
    const Bitmap shape = stampShape();
    expectPixels(picture, v.layout, &shape, v.inkReads);

    const Bytes written = encodeBmp(picture, info);
    expectWrittenForm(written, v.layout);
    const Bitmap back = decodeBmp(written.data(), written.size());
    expectPixels(back, v.layout, &shape, v.inkReads);
}

INSTANTIATE_TEST_SUITE_P(Variants, BmpVariantTest, ::testing::ValuesIn(Variants),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BmpLayout, FreshPaperIs32BitsBottomUpWithoutColourTable)
{
    Bitmap paper = Bitmap::whitePaper(5, 3);
    Canvas canvas(paper);
    canvas.setBrushColor(clRed);
    canvas.FillRect(TRect{0, 0, 5, 1}); // the top row

    const Bytes file = encodeBmp(paper);
    ASSERT_EQ(file.size(), 54u + 5 * 3 * 4);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    EXPECT_EQ(readLe32(file, 2), file.size());
    EXPECT_EQ(readLe32(file, 6), 0u);
    EXPECT_EQ(readLe32(file, 10), 54u);
    EXPECT_EQ(readLe32(file, 14), 40u);
    EXPECT_EQ(readLe32(file, 18), 5u);
    EXPECT_EQ(readLe32(file, 22), 3u);
    EXPECT_EQ(readLe16(file, 26), 1);
    EXPECT_EQ(readLe16(file, 28), 32);
    EXPECT_EQ(readLe32(file, 30), 0u);
    EXPECT_EQ(readLe32(file, 34), 5u * 3 * 4);
    for (std::size_t at : {38, 42, 46, 50})
        EXPECT_EQ(readLe32(file, at), 0u) << "field at " << at;
    // Bottom-up: the file's last row is the paper's top row, blue green red unused.
    const Bytes lastPixel(file.end() - 4, file.end());
    EXPECT_EQ(lastPixel, (Bytes{0, 0, 255, 0}));
    const Bytes firstPixel(file.begin() + 54, file.begin() + 58);
    EXPECT_EQ(firstPixel, (Bytes{255, 255, 255, 0}));
}

TEST(BmpLayout, EmptyPictureIsAnEmptyFileBothWays)
{
    EXPECT_TRUE(encodeBmp(Bitmap()).empty());
    const Bitmap empty = readBmpEveryWay(nullptr, 0);
    EXPECT_EQ(empty.width(), 0);
    EXPECT_EQ(empty.height(), 0);
}

TEST(BmpLayout, ImportantColoursKeptUntilSomethingIsDrawn)
{
    const Layout l{40, 8, 0, false, {}, 8};
    const Bytes file = buildBmp(l);
    BmpFileInfo info;
    Bitmap picture = readBmpEveryWay(file.data(), file.size(), &info);
    EXPECT_EQ(readLe32(encodeBmp(picture, info), 50), Important);
    stamp(picture, clRed, info);
    EXPECT_EQ(readLe32(encodeBmp(picture, info), 50), 0u);
}

struct InkCase {
    const char* name;
    int bits;
    ColorMasks masks;
    std::vector<RgbQuad> table;
    TColor ink;
    std::uint32_t stored;
};

// Ink a format cannot hold exactly takes the nearest value it can.
TEST(BmpInk, TakesTheNearestValueOfTheFormat)
{
    const std::vector<RgbQuad> greys{{0, 0, 0, 0}, {255, 255, 255, 0}, {0, 0, 255, 0}, {128, 128, 128, 0}};
    const InkCase cases[] = {
        {"palette grey", 8, {}, greys, rgb(120, 130, 125), 3},
        {"palette red", 4, {}, greys, rgb(200, 40, 60), 2},
        {"palette white", 1, {}, {greys[0], greys[1]}, rgb(200, 190, 180), 1},
        {"5-5-5", 16, {}, {}, rgb(250, 10, 10), (30u << 10) | (1u << 5) | 1u},
        {"5-6-5", 16, Masks565, {}, rgb(250, 10, 10), (30u << 11) | (2u << 5) | 1u},
        {"4-4-4 with alpha", 16, {0x0F00, 0x00F0, 0x000F, 0xF000}, {}, rgb(255, 0, 0), 0xFF00},
        {"24", 24, {}, {}, rgb(1, 2, 3), 0x010203},
    };
    for (const InkCase& c : cases) {
        Bitmap picture(3, 2, c.bits, c.table, c.masks);
        Canvas canvas(picture);
        canvas.setBrushColor(c.ink);
        canvas.FillRect(TRect{1, 1, 2, 2});
        EXPECT_EQ(picture.pixelValueAt(1, 1), c.stored) << c.name;
        EXPECT_EQ(picture.pixelValueAt(0, 1), 0u) << c.name << ": the fill stays inside its rectangle";
        EXPECT_EQ(picture.pixelValueAt(2, 1), 0u) << c.name << ": the fill stays inside its rectangle";
    }
}

// Inputs that are odd but have a defined result rather than an error.
TEST(BmpDefinedResults, PixelDataEndingEarlyLeavesTheRestBlack)
{
    const Layout l{40, 24, 0, false, {}, 0};
    Bytes file = buildBmp(l);
    const std::size_t rowBytes = 24;               // 7 pixels x 3 bytes, padded to 24
    file.resize(file.size() - (2 * rowBytes - 5)); // rows 4, 3 and 2 and one pixel of row 1 remain
    set32(file, 2, 0);                             // a writer that leaves the file size out
    const Bitmap picture = readBmpEveryWay(file.data(), file.size());
    for (std::int32_t x = 0; x < Width; ++x) {
        EXPECT_EQ(picture.pixel(x, 2), patternColour(l, x, 2));
        EXPECT_EQ(picture.pixel(x, 0), clBlack);
    }
    EXPECT_EQ(picture.pixel(0, 1), patternColour(l, 0, 1));
    EXPECT_EQ(picture.pixel(5, 1), clBlack);
}

TEST(BmpDefinedResults, RunLengthSkipsAndEarlyEndLeaveBlack)
{
    const Layout l{40, 8, 1, false, {}, 8};
    // Bottom row: two red pixels, end of line. Then a delta of (3, 1) and one
    // blue pixel in the third row from the bottom; the data stops there.
    const Bytes rle{2, 2, 0, 0, 0, 2, 3, 1, 1, 4};
    const Bytes file = buildBmp(l, &rle);
    BmpFileInfo info;
    const Bitmap picture = readBmpEveryWay(file.data(), file.size(), &info);
    for (std::int32_t y = 0; y < Height; ++y)
        for (std::int32_t x = 0; x < Width; ++x) {
            TColor expected = clBlack;
            if (y == Height - 1 && x < 2)
                expected = clRed;
            if (y == Height - 3 && x == 3)
                expected = clBlue;
            EXPECT_EQ(picture.pixel(x, y), expected) << x << "," << y;
        }
    EXPECT_EQ(encodeBmp(picture, info), file) << "an untouched run-length file is written back as it was";
}

TEST(BmpDefinedResults, PixelOffsetHonouredOnlyWhenItPointsPastTheTable)
{
    const Layout l{40, 8, 0, false, {}, 8};
    const Bytes plain = buildBmp(l);
    const std::uint32_t offset = readLe32(plain, 10);

    Bytes gap(plain.begin(), plain.begin() + offset);
    gap.insert(gap.end(), 16, 0xEE);
    gap.insert(gap.end(), plain.begin() + offset, plain.end());
    set32(gap, 10, offset + 16);
    set32(gap, 2, std::uint32_t(gap.size()));

    Bytes bogus = plain;
    set32(bogus, 10, 20); // inside the info header

    for (const Bytes* file : {&gap, &bogus}) {
        const Bitmap picture = readBmpEveryWay(file->data(), file->size());
        expectPixels(picture, l, nullptr, 0);
    }
}

TEST(BmpDefinedResults, PaddingBitsAreNotPixels)
{
    // A one-entry table, and the bit after the seven pixels of each row set.
    const Layout l{40, 1, 0, false, {}, 1};
    Bytes file = buildBmp(l);
    const std::uint32_t offset = readLe32(file, 10);
    for (std::int32_t i = 0; i < Height; ++i)
        file[offset + 4 * i] = 0x01;
    const Bitmap picture = readBmpEveryWay(file.data(), file.size());
    for (std::int32_t x = 0; x < Width; ++x)
        EXPECT_EQ(picture.pixel(x, 0), clBlack);
}

} // namespace
