#include "BmpBuilder.h"
#include "BmpReadEveryWay.h"
#include "SamePicture.h"

#include "files/BmpCodec.h"
#include "program/Exception.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include <sys/resource.h>

using namespace bmptest;

namespace {

struct Damage {
    const char* name;
    Layout base;
    std::function<void(Bytes&)> damage;
    Outcome expected;
};

void PrintTo(const Damage& d, std::ostream* out)
{
    *out << d.name;
}

const Layout Pal8{40, 8, 0, false, {}, 8};
const Layout Pal8Core{12, 8, 0, false, {}, 8};
const Layout Rgb16{40, 16, 3, false, {0xF800, 0x07E0, 0x001F, 0}, 0};
const Layout Rgb24{40, 24, 0, false, {}, 0};
const Layout Rle8{40, 8, 1, false, {}, 8};
const Layout Rle4{40, 4, 2, false, {}, 8};
const Layout Pal8ShortTable{40, 8, 0, false, {}, 8, true};
const Layout Pal8CoreShortTable{12, 8, 0, false, {}, 8, true};
const Layout Rgb32V5{124, 32, 3, false, {0xFF0000, 0x00FF00, 0x0000FF, 0}, 0};
const Layout Rgb16V5{124, 16, 3, false, {0xF800, 0x07E0, 0x001F, 0}, 0};

// Cuts the file and keeps its file size field honest, so the cut itself is
// what the reader meets.
std::function<void(Bytes&)> cutTo(std::size_t size)
{
    return [size](Bytes& b) {
        b.resize(size);
        if (b.size() >= 6)
            set32(b, 2, std::uint32_t(size));
    };
}

std::function<void(Bytes&)> field32(std::size_t at, std::uint32_t value)
{
    return [at, value](Bytes& b) { set32(b, at, value); };
}

std::function<void(Bytes&)> field16(std::size_t at, std::uint16_t value)
{
    return [at, value](Bytes& b) { set16(b, at, value); };
}

// Shortens an info header to size bytes, dropping the fields beyond.
std::function<void(Bytes&)> shrinkHeaderTo(std::uint32_t size)
{
    return [size](Bytes& b) {
        const std::uint32_t removed = readLe32(b, 14) - size;
        b.erase(b.begin() + 14 + size, b.begin() + 14 + size + removed);
        set32(b, 14, size);
        set32(b, 10, readLe32(b, 10) - removed);
        set32(b, 2, std::uint32_t(b.size()));
    };
}

// Replaces the run-length data that follows the colour table.
std::function<void(Bytes&)> runLength(Bytes data)
{
    return [data](Bytes& b) {
        b.resize(readLe32(b, 10));
        b.insert(b.end(), data.begin(), data.end());
        set32(b, 2, std::uint32_t(b.size()));
        set32(b, 34, std::uint32_t(data.size()));
    };
}

const Damage Damages[] = {
    {"ShorterThanFileHeader", Pal8, cutTo(10), Outcome::ReadError},
    {"NotBm", Pal8, [](Bytes& b) { b[0] = 0xFF, b[1] = 0xD8; }, Outcome::InvalidGraphic},
    {"EndsInsideInfoHeader", Pal8, cutTo(30), Outcome::ReadError},
    {"EndsInsideCoreHeader", Pal8Core, cutTo(20), Outcome::ReadError},
    {"HeaderSizeZero", Pal8, field32(14, 0), Outcome::InvalidGraphic},
    {"HeaderSize16", Pal8, field32(14, 16), Outcome::InvalidGraphic}, // the OS/2 2.x short form
    {"HeaderSize39", Pal8, field32(14, 39), Outcome::InvalidGraphic},
    {"HeaderSizeBeyondFile", Pal8, [](Bytes& b) { set32(b, 14, 124), cutTo(120)(b); }, Outcome::ReadError},
    {"HeaderSizeHuge", Pal8, field32(14, 0xFFFFFFF0), Outcome::ReadError},
    {"PlanesTwo", Pal8, field16(26, 2), Outcome::InvalidGraphic},
    {"CorePlanesZero", Pal8Core, field16(22, 0), Outcome::InvalidGraphic},
    {"DepthTwo", Pal8, field16(28, 2), Outcome::InvalidGraphic},
    {"Depth30000", Pal8, field16(28, 30000), Outcome::InvalidGraphic},
    {"Rle8AtFourBits", Rle8, field16(28, 4), Outcome::InvalidGraphic},
    {"BitFieldsAtEightBits", Pal8, field32(30, 3), Outcome::InvalidGraphic},
    {"CompressionJpeg", Rgb24, field32(30, 4), Outcome::InvalidGraphic},
    {"WidthNegative", Pal8, field32(18, std::uint32_t(-7)), Outcome::InvalidGraphic},
    {"WidthZero", Pal8, field32(18, 0), Outcome::InvalidGraphic},
    {"HeightIntMin", Pal8, field32(22, 0x80000000), Outcome::InvalidGraphic},
    {"FarTooLarge", Rgb24, [](Bytes& b) { set32(b, 18, 3000000), set32(b, 22, 2000000); }, Outcome::SystemError},
    {"JustAboveMaxPixels", Rgb24, [](Bytes& b) { set32(b, 18, 16385), set32(b, 22, 16384); }, Outcome::SystemError},
    {"ColoursUsedBeyondDepthBeyondFile", Pal8, field32(46, 257), Outcome::ReadError},
    {"ColoursUsedHuge", Pal8, field32(46, 0x12341234), Outcome::ReadError},
    {"EndsInsideColourTable", Pal8, cutTo(70), Outcome::ReadError},
    // Without a sane pixel data offset a table without a colours-used field
    // has all 256 entries, more than the file holds.
    {"ShortTableOffsetInsideHeader", Pal8ShortTable, field32(10, 40), Outcome::ReadError},
    {"ShortTableOffsetAtTableStart", Pal8ShortTable, field32(10, 54), Outcome::ReadError},
    {"ShortTableOffsetBeyondFile", Pal8ShortTable, field32(10, 100000), Outcome::ReadError},
    {"CoreShortTableOffsetInsideHeader", Pal8CoreShortTable, field32(10, 14), Outcome::ReadError},
    {"ColourTableAboveDepthBeyondFile", Rgb24, field32(46, 100000), Outcome::ReadError},
    {"EndsInsideMasks", Rgb16, cutTo(60), Outcome::ReadError},
    {"IndexBeyondTable", Pal8, [](Bytes& b) { b[readLe32(b, 10) + 3] = 8; }, Outcome::InvalidGraphic},
    {"MaskZero", Rgb16, field32(62, 0), Outcome::InvalidGraphic},
    {"MasksOverlap", Rgb16, field32(58, 0x0FE0), Outcome::InvalidGraphic},
    {"MaskOutsidePixel", Rgb16, field32(54, 0x1F800), Outcome::InvalidGraphic},
    {"MaskWithGap", Rgb16, field32(54, 0xD800), Outcome::InvalidGraphic},
    {"MasksOverlapInV5", Rgb32V5, field32(58, 0x01FF00), Outcome::InvalidGraphic},
    // Only the red mask fits into the header, and 40 is the one size the
    // masks follow.
    {"MasksMissingFromHeader44", Rgb16V5, shrinkHeaderTo(44), Outcome::InvalidGraphic},
    {"AlphaMaskWithGap", Rgb32V5, field32(66, 0x05000000), Outcome::InvalidGraphic},
    {"RleDeltaPastRow", Rle8, runLength({0, 2, 8, 0, 0, 1}), Outcome::InvalidGraphic},
    {"RleDeltaPastRowAfterCutRun", Rle8, runLength({9, 1, 0, 2, 1, 0, 0, 1}), Outcome::InvalidGraphic},
    {"RleDeltaPastPicture", Rle8, runLength({0, 2, 0, 6, 0, 1}), Outcome::InvalidGraphic},
    {"RleRunAboveLastRow", Rle8, runLength({0, 2, 0, 5, 1, 1, 0, 1}), Outcome::InvalidGraphic},
    {"RleIndexBeyondTable", Rle8, runLength({2, 9, 0, 1}), Outcome::InvalidGraphic},
    {"Rle4IndexBeyondTable", Rle4, runLength({2, 0x1A, 0, 1}), Outcome::InvalidGraphic},
    {"RleTopDown", Rle8, field32(22, std::uint32_t(-Height)), Outcome::InvalidGraphic},
};

class BmpDamagedTest : public ::testing::TestWithParam<Damage> {};

TEST_P(BmpDamagedTest, RefusedWithItsError)
{
    const Damage& d = GetParam();
    Bytes file = buildBmp(d.base);
    ASSERT_NO_THROW(readBmpEveryWay(file.data(), file.size())) << "the undamaged file loads";
    d.damage(file);
    expectRefused(file.data(), file.size(), d.expected);
}

INSTANTIATE_TEST_SUITE_P(Damages, BmpDamagedTest, ::testing::ValuesIn(Damages),
                         [](const auto& info) { return std::string(info.param.name); });

// Damage the reader has a defined answer for: the file loads with these
// pixels, and is written back as a file that reads as the same picture.
struct Defined {
    const char* name;
    Layout base;
    std::function<void(Bytes&)> damage;
    std::function<TColor(std::int32_t x, std::int32_t y)> expected;
};

void PrintTo(const Defined& d, std::ostream* out)
{
    *out << d.name;
}

std::function<TColor(std::int32_t, std::int32_t)> pattern(const Layout& l)
{
    return [l](std::int32_t x, std::int32_t y) { return patternColour(l, x, y); };
}

// The pattern where the file holds the pixel; zero bytes elsewhere, which
// is colour 0 of the table (black) or black.
std::function<TColor(std::int32_t, std::int32_t)> patternWhere(const Layout& l,
                                                               std::function<bool(std::int32_t, std::int32_t)> present)
{
    return [l, present](std::int32_t x, std::int32_t y) { return present(x, y) ? patternColour(l, x, y) : clBlack; };
}

// The picture row by row from the top: a digit is that colour of the
// table, '.' a pixel the data never reached (black).
std::function<TColor(std::int32_t, std::int32_t)> picture(std::vector<const char*> rows)
{
    return [rows](std::int32_t x, std::int32_t y) {
        const char c = rows.at(std::size_t(y))[x];
        return c == '.' ? clBlack : tableColour(c - '0');
    };
}

const Defined DefinedResults[] = {
    {"FileSizeFieldHuge", Pal8, field32(2, 0x7DDDDDDD), pattern(Pal8)},
    {"FileSizeFieldZero", Pal8, field32(2, 0), pattern(Pal8)},
    // A cut in the top row, the last in the file: only its first pixel is left.
    {"CutInsidePixelDataSizeFieldHonest", Pal8, [](Bytes& b) { cutTo(b.size() - 7)(b); },
     patternWhere(Pal8, [](std::int32_t x, std::int32_t y) { return y > 0 || x == 0; })},
    {"CutInsidePixelDataSizeFieldAsBefore", Pal8, [](Bytes& b) { b.resize(b.size() - 7); },
     patternWhere(Pal8, [](std::int32_t x, std::int32_t y) { return y > 0 || x == 0; })},
    // Rows of sixteen bytes: two pixels of the middle row are left.
    {"CutInsideRgb16PixelData", Rgb16, [](Bytes& b) { cutTo(b.size() - 2 * 16 - 12)(b); },
     patternWhere(Rgb16, [](std::int32_t x, std::int32_t y) { return y > 2 || (y == 2 && x < 2); })},
    {"ImageSizeHuge", Pal8, field32(34, 0x7EEEEEEE), pattern(Pal8)},
    {"ImageSizeZero", Rgb24, field32(34, 0), pattern(Rgb24)},
    // Two rows of eight bytes: the two bottom rows.
    {"ImageSizeShort", Pal8, field32(34, 16),
     patternWhere(Pal8, [](std::int32_t, std::int32_t y) { return y >= Height - 2; })},
    {"ResolutionAbsurd", Pal8, field32(38, 30000000), pattern(Pal8)},
    {"ResolutionNegative", Pal8, field32(42, std::uint32_t(-3)), pattern(Pal8)},
    {"HeaderSize66", Pal8,
     [](Bytes& b) {
         // Twenty-six bytes of unknown fields after the info header.
         b.insert(b.begin() + 54, 26, 0xAB);
         set32(b, 14, 66);
         set32(b, 10, readLe32(b, 10) + 26);
         set32(b, 2, std::uint32_t(b.size()));
     },
     pattern(Pal8)},
    // A run past the row's end is cut there, and what follows is read.
    {"RleRunPastRow", Rle8, runLength({8, 1, 0, 0, 2, 2, 0, 1}),
     picture({".......", ".......", ".......", "22.....", "1111111"})},
    {"RleRunPastRowThenRuns", Rle8, runLength({6, 1, 3, 2, 4, 3, 0, 0, 1, 4, 0, 1}),
     picture({".......", ".......", ".......", "4......", "1111112"})},
    {"RleAbsolutePastRow", Rle8, runLength({3, 1, 0, 5, 1, 2, 3, 4, 5, 0, 0, 0, 1, 6, 0, 1}),
     picture({".......", ".......", ".......", "6......", "1111234"})},
    {"Rle4RunPastRow", Rle4, runLength({8, 0x12, 0, 0, 1, 0x30, 0, 1}),
     picture({".......", ".......", ".......", "3......", "1212121"})},
    {"Rle4AbsolutePastRow", Rle4, runLength({0, 9, 0x12, 0x34, 0x56, 0x71, 0x20, 0, 0, 0, 2, 0x55, 0, 1}),
     picture({".......", ".......", ".......", "55.....", "1234567"})},
    // After the end of line that closes the last row the picture is
    // complete; a writer's junk after it is not read.
    {"RleGoesOnAfterLastRow", Rle8,
     runLength({1, 1, 0, 0, 1, 2, 0, 0, 1, 3, 0, 0, 1, 4, 0, 0, 1, 5, 0, 0, 7, 6, 0, 2, 9, 9}),
     picture({"5......", "4......", "3......", "2......", "1......"})},
    {"RleDeltaToLastRowEnd", Rle8, runLength({0, 2, 7, 4, 0, 0, 3, 3}),
     picture({".......", ".......", ".......", ".......", "......."})},
};

class BmpDefinedTest : public ::testing::TestWithParam<Defined> {};

TEST_P(BmpDefinedTest, LoadsAndIsWrittenBackAsTheSamePicture)
{
    const Defined& d = GetParam();
    Bytes file = buildBmp(d.base);
    d.damage(file);
    Bitmap loaded;
    BmpFileInfo info;
    ASSERT_NO_THROW(loaded = readBmpEveryWay(file.data(), file.size(), &info));
    ASSERT_EQ(loaded.width(), Width);
    ASSERT_EQ(loaded.height(), Height);
    for (std::int32_t y = 0; y < Height; ++y)
        for (std::int32_t x = 0; x < Width; ++x)
            EXPECT_EQ(loaded.pixel(x, y), d.expected(x, y)) << "at " << x << "," << y;

    const Bytes written = encodeBmp(loaded, info);
    if (isRunLength(d.base.compression)) {
        EXPECT_EQ(written, file) << "run-length data nothing was drawn on comes back as it was";
    } else {
        // A sound file: its sizes add up, the fields it keeps are the file's.
        ASSERT_GE(written.size(), 54u);
        EXPECT_EQ(readLe32(written, 2), written.size()) << "file size";
        EXPECT_EQ(readLe32(written, 14), 40u) << "header size";
        EXPECT_EQ(readLe32(written, 10) + readLe32(written, 34), written.size()) << "pixel data offset and image size";
        EXPECT_EQ(readLe32(written, 38), readLe32(file, 38)) << "horizontal resolution";
        EXPECT_EQ(readLe32(written, 42), readLe32(file, 42)) << "vertical resolution";
    }
    expectSamePicture(decodeBmp(written.data(), written.size()), loaded);
}

INSTANTIATE_TEST_SUITE_P(DefinedResults, BmpDefinedTest, ::testing::ValuesIn(DefinedResults),
                         [](const auto& info) { return std::string(info.param.name); });

// A few bytes of run-length data declaring a picture of the largest size
// (found by the fuzzer at a quarter of it): invalid data is refused before
// the picture's gigabyte is asked for, so a process that could never have
// it is told the file is invalid, not that memory ran out.
#if !defined(__SANITIZE_ADDRESS__) // the sanitizer reserves far more address space than this limit
TEST(BmpDamagedRle, InvalidDataIsRefusedBeforeTheHugePictureIsMade)
{
    Bytes file = buildBmp(Rle8);
    set32(file, 18, 16384);
    set32(file, 22, 16384);
    runLength({0, 2, 255, 200, 1, 99, 0, 1})(file); // a far delta, then an index past the table

    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &old), 0);
    rlimit low = old;
    low.rlim_cur = 512u << 20; // far below the 1 GiB picture
    if (old.rlim_max != RLIM_INFINITY && old.rlim_max < low.rlim_cur)
        GTEST_SKIP() << "address space already limited below 512 MiB";
    ASSERT_EQ(setrlimit(RLIMIT_AS, &low), 0);
    try {
        readBmpEveryWay(file.data(), file.size());
        ADD_FAILURE() << "loaded";
    } catch (const EInvalidGraphic&) {
    } catch (const Exception& e) {
        ADD_FAILURE() << "refused with " << e.what();
    }
    setrlimit(RLIMIT_AS, &old);
}
#endif

} // namespace
