#include "BmpBuilder.h"

#include "files/BmpCodec.h"
#include "platform/Exception.h"
#include "platform/Messages.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <system_error>

#include <sys/resource.h>

using namespace bmptest;

namespace {

enum class Kind { ReadError, InvalidGraphic, SystemError };

struct Damage {
    const char* name;
    Layout base;
    std::function<void(Bytes&)> damage;
    Kind expected;
};

const Layout Pal8{40, 8, 0, false, {}, 8};
const Layout Pal8Core{12, 8, 0, false, {}, 8};
const Layout Rgb16{40, 16, 3, false, {0xF800, 0x07E0, 0x001F, 0}, 0};
const Layout Rgb24{40, 24, 0, false, {}, 0};
const Layout Rle8{40, 8, 1, false, {}, 8};
const Layout Rle4{40, 4, 2, false, {}, 8};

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

// Replaces the run-length data that follows the colour table.
std::function<void(Bytes&)> runLength(Bytes data)
{
    return [data](Bytes& b) {
        b.resize(get32(b, 10));
        b.insert(b.end(), data.begin(), data.end());
        set32(b, 2, std::uint32_t(b.size()));
        set32(b, 34, std::uint32_t(data.size()));
    };
}

const Damage Damages[] = {
    {"ShorterThanFileHeader", Pal8, cutTo(10), Kind::ReadError},
    {"NotBm", Pal8, [](Bytes& b) { b[0] = 0xFF, b[1] = 0xD8; }, Kind::InvalidGraphic},
    {"CutInsidePixelData", Pal8, [](Bytes& b) { b.resize(b.size() - 7); }, Kind::ReadError},
    {"FileSizeFieldHuge", Pal8, field32(2, 0x7DDDDDDD), Kind::ReadError},
    {"EndsInsideInfoHeader", Pal8, cutTo(30), Kind::ReadError},
    {"EndsInsideCoreHeader", Pal8Core, cutTo(20), Kind::ReadError},
    {"HeaderSizeUnknown", Pal8, field32(14, 66), Kind::InvalidGraphic},
    {"HeaderSizeBeyondFile", Pal8, [](Bytes& b) { set32(b, 14, 124), cutTo(120)(b); }, Kind::ReadError},
    {"HeaderSizeHuge", Pal8, field32(14, 0xFFFFFFF0), Kind::InvalidGraphic},
    {"PlanesTwo", Pal8, field16(26, 2), Kind::InvalidGraphic},
    {"CorePlanesZero", Pal8Core, field16(22, 0), Kind::InvalidGraphic},
    {"DepthTwo", Pal8, field16(28, 2), Kind::InvalidGraphic},
    {"Depth30000", Pal8, field16(28, 30000), Kind::InvalidGraphic},
    {"Rle8AtFourBits", Rle8, field16(28, 4), Kind::InvalidGraphic},
    {"BitFieldsAtEightBits", Pal8, field32(30, 3), Kind::InvalidGraphic},
    {"CompressionJpeg", Rgb24, field32(30, 4), Kind::InvalidGraphic},
    {"WidthNegative", Pal8, field32(18, std::uint32_t(-7)), Kind::InvalidGraphic},
    {"WidthZero", Pal8, field32(18, 0), Kind::InvalidGraphic},
    {"HeightIntMin", Pal8, field32(22, 0x80000000), Kind::InvalidGraphic},
    {"FarTooLarge", Rgb24, [](Bytes& b) { set32(b, 18, 3000000), set32(b, 22, 2000000); }, Kind::SystemError},
    {"JustAboveMaxPixels", Rgb24, [](Bytes& b) { set32(b, 18, 16385), set32(b, 22, 16384); }, Kind::SystemError},
    {"ColoursUsedBeyondDepth", Pal8, field32(46, 257), Kind::InvalidGraphic},
    {"ColoursUsedHuge", Pal8, field32(46, 0x12341234), Kind::InvalidGraphic},
    {"EndsInsideColourTable", Pal8, cutTo(70), Kind::ReadError},
    {"ColourTableAboveDepthBeyondFile", Rgb24, field32(46, 100000), Kind::ReadError},
    {"EndsInsideMasks", Rgb16, cutTo(60), Kind::ReadError},
    {"IndexBeyondTable", Pal8, [](Bytes& b) { b[get32(b, 10) + 3] = 8; }, Kind::InvalidGraphic},
    {"MaskZero", Rgb16, field32(62, 0), Kind::InvalidGraphic},
    {"MasksOverlap", Rgb16, field32(58, 0x0FE0), Kind::InvalidGraphic},
    {"MaskOutsidePixel", Rgb16, field32(54, 0x1F800), Kind::InvalidGraphic},
    {"MaskWithGap", Rgb16, field32(54, 0xD800), Kind::InvalidGraphic},
    {"ImageSizeLies", Pal8, field32(34, 0x7EEEEEEE), Kind::InvalidGraphic},
    {"ResolutionAbsurd", Pal8, field32(38, 30000000), Kind::InvalidGraphic},
    {"ResolutionNegative", Pal8, field32(42, std::uint32_t(-3)), Kind::InvalidGraphic},
    {"RleRunPastRow", Rle8, runLength({8, 1, 0, 1}), Kind::InvalidGraphic},
    {"RleAbsolutePastRow", Rle8, runLength({3, 1, 0, 5, 1, 2, 3, 4, 5, 0, 0, 1}), Kind::InvalidGraphic},
    {"RleDeltaPastRow", Rle8, runLength({0, 2, 8, 0, 0, 1}), Kind::InvalidGraphic},
    {"RleDeltaPastPicture", Rle8, runLength({0, 2, 0, 6, 0, 1}), Kind::InvalidGraphic},
    {"RlePixelsAfterLastRow", Rle8, runLength({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 1}), Kind::InvalidGraphic},
    {"RleIndexBeyondTable", Rle8, runLength({2, 9, 0, 1}), Kind::InvalidGraphic},
    {"Rle4RunPastRow", Rle4, runLength({8, 0x12, 0, 1}), Kind::InvalidGraphic},
    {"Rle4IndexBeyondTable", Rle4, runLength({2, 0x1A, 0, 1}), Kind::InvalidGraphic},
    {"RleTopDown", Rle8, field32(22, std::uint32_t(-Height)), Kind::InvalidGraphic},
};

class BmpDamagedTest : public ::testing::TestWithParam<Damage> {};

TEST_P(BmpDamagedTest, RefusedWithItsError)
{
    const Damage& d = GetParam();
    Bytes file = buildBmp(d.base);
    ASSERT_NO_THROW(decodeBmp(file.data(), file.size())) << "the undamaged file loads";
    d.damage(file);
    try {
        decodeBmp(file.data(), file.size());
        ADD_FAILURE() << "loaded";
    } catch (const EReadError& e) {
        EXPECT_EQ(d.expected, Kind::ReadError) << e.what();
        EXPECT_STREQ(e.what(), msg::ReadError);
    } catch (const EInvalidGraphic& e) {
        EXPECT_EQ(d.expected, Kind::InvalidGraphic) << e.what();
        EXPECT_STREQ(e.what(), msg::InvalidGraphic);
    } catch (const EOSError& e) {
        EXPECT_EQ(d.expected, Kind::SystemError) << e.what();
        EXPECT_EQ(e.code(), ENOMEM);
        EXPECT_EQ(e.message(), msg::osError(ENOMEM, std::generic_category().message(ENOMEM)));
    }
}

INSTANTIATE_TEST_SUITE_P(Damages, BmpDamagedTest, ::testing::ValuesIn(Damages),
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
        decodeBmp(file.data(), file.size());
        ADD_FAILURE() << "loaded";
    } catch (const EInvalidGraphic&) {
    } catch (const Exception& e) {
        ADD_FAILURE() << "refused with " << e.what();
    }
    setrlimit(RLIMIT_AS, &old);
}
#endif

} // namespace
