// The public BMP conformance suite: good files load and look like their
// reference PNGs; each bad file loads where the reading rules give it a
// result, or is refused with the reader's message for what is wrong with it;
// questionable files load or are refused but never crash, and those the rules
// decide look like the good file they vary.

#include "BmpReadEveryWay.h"
#include "SamePicture.h"

#include "files/BmpCodec.h"
#include "program/Exception.h"
#include "program/Messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

const fs::path SuiteDir = fs::path(ZUNPAKO_FIXTURES_DIR) / "bmpsuite";

Bytes readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> filesIn(const char* folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(SuiteDir / folder))
        if (entry.path().extension() == ".bmp")
            names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A picture file as 8-bit RGB triples, converted by ImageMagick.
Bytes rgbOf(const fs::path& path)
{
    const std::string command = "convert '" + path.string() + "' -depth 8 rgb:- 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return {};
    Bytes rgb;
    std::uint8_t chunk[4096];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0)
        rgb.insert(rgb.end(), chunk, chunk + n);
    ::pclose(pipe);
    return rgb;
}

// Whether the error is one the reader may give: its own three texts or the
// system's form.
bool isReaderMessage(const std::string& text)
{
    const std::string systemForm = msg::OSError;
    const std::string systemPrefix = systemForm.substr(0, systemForm.find("%d"));
    return text == msg::InvalidGraphic || text == msg::ReadError || text.rfind(systemPrefix, 0) == 0;
}

TEST(BmpSuite, GoodFilesMatchTheirReferences)
{
    const auto names = filesIn("good");
    ASSERT_FALSE(names.empty()) << "no fixtures in " << SuiteDir;
    int matched = 0;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const Bytes file = readFile(SuiteDir / "good" / (name + ".bmp"));
        Bitmap picture;
        ASSERT_NO_THROW(picture = bmptest::readBmpEveryWay(file.data(), file.size()));
        const std::size_t size = std::size_t(picture.width()) * std::size_t(picture.height()) * 3;
        Bytes reference = rgbOf(SuiteDir / "reference" / (name + ".png"));
        ASSERT_FALSE(reference.empty()) << "no reference picture (is ImageMagick installed?)";
        // The reference of a file with non-square pixels is resampled to
        // square ones; the picture itself keeps its size, so that file is
        // held against ImageMagick's own reading of it instead.
        if (reference.size() != size)
            reference = rgbOf(SuiteDir / "good" / (name + ".bmp"));
        ASSERT_EQ(reference.size(), size) << "reference size";
        int wrong = 0;
        for (std::int32_t y = 0; y < picture.height(); ++y)
            for (std::int32_t x = 0; x < picture.width(); ++x) {
                const std::uint8_t* ref =
                    &reference[(std::size_t(y) * std::size_t(picture.width()) + std::size_t(x)) * 3];
                if (picture.pixel(x, y) != rgb(ref[0], ref[1], ref[2]) && wrong++ == 0)
                    ADD_FAILURE() << "first difference at " << x << "," << y << ": " << std::hex << picture.pixel(x, y)
                                  << " vs " << rgb(ref[0], ref[1], ref[2]);
            }
        EXPECT_EQ(wrong, 0) << "pixels that differ";
        matched += wrong == 0;
    }
    std::printf("bmpsuite good: %d of %zu match their references\n", matched, names.size());
}

// The picture against a reference PNG: the first `present` pixels in file
// order (bottom row first) look like the reference, the rest are colour 0 of
// the file's table, the zero bytes a new picture starts with.
void expectLooksLike(const Bitmap& picture, const std::string& referenceName, std::size_t present, TColor colourZero)
{
    const Bytes reference = rgbOf(SuiteDir / "reference" / (referenceName + ".png"));
    ASSERT_EQ(reference.size(), std::size_t(picture.width()) * std::size_t(picture.height()) * 3)
        << "reference " << referenceName << " (is ImageMagick installed?)";
    int wrong = 0;
    for (std::int32_t y = 0; y < picture.height(); ++y)
        for (std::int32_t x = 0; x < picture.width(); ++x) {
            const std::size_t width = std::size_t(picture.width());
            const std::size_t inFile = std::size_t(picture.height() - 1 - y) * width + std::size_t(x);
            const std::uint8_t* ref = &reference[(std::size_t(y) * width + std::size_t(x)) * 3];
            const TColor expected = inFile < present ? rgb(ref[0], ref[1], ref[2]) : colourZero;
            if (picture.pixel(x, y) != expected && wrong++ == 0)
                ADD_FAILURE() << "first difference at " << x << "," << y << ": " << std::hex << picture.pixel(x, y)
                              << " vs " << expected;
        }
    EXPECT_EQ(wrong, 0) << "pixels that differ from " << referenceName;
}

using bmptest::Outcome;

struct BadFile {
    const char* name;
    Outcome outcome;
    const char* why;
    const char* looksLike = nullptr;       // a loaded file: the reference it matches
    std::size_t present = ~std::size_t(0); // pixels the file holds, in file order
};

const BadFile BadFiles[] = {
    {"badbitcount", Outcome::InvalidGraphic, "30000 bits per pixel"},
    {"badbitssize", Outcome::Loads, "image size field beyond the file, cut to the bytes left", "pal1"},
    {"baddens1", Outcome::Loads, "resolution fields not checked", "pal1"},
    {"baddens2", Outcome::Loads, "resolution fields not checked", "pal1"},
    {"badfilesize", Outcome::Loads, "file size field not checked", "pal1"},
    {"badheadersize", Outcome::Loads, "a 66-byte info header", "pal1"},
    {"badpalettesize", Outcome::ReadError, "a colour table of 305,402,420 entries runs past the file"},
    {"badplanes", Outcome::InvalidGraphic, "planes 30000"},
    {"badrle", Outcome::InvalidGraphic, "run-length deltas leave the picture"},
    {"badrle4", Outcome::InvalidGraphic, "run-length deltas leave the picture"},
    {"badrle4bis", Outcome::InvalidGraphic, "a run-length delta leaves the row"},
    {"badrle4ter", Outcome::InvalidGraphic, "a run-length delta leaves the row"},
    {"badrlebis", Outcome::InvalidGraphic, "a run-length delta leaves the row"},
    {"badrleter", Outcome::InvalidGraphic, "a run-length delta leaves the row"},
    {"badwidth", Outcome::InvalidGraphic, "negative width"},
    {"pal8badindex", Outcome::InvalidGraphic, "pixel indices beyond the colour table"},
    {"reallybig", Outcome::SystemError, "3,000,000 x 2,000,000 pixels"},
    {"rgb16-880", Outcome::InvalidGraphic, "no blue mask"},
    {"rletopdown", Outcome::InvalidGraphic, "run-length data stored top-down"},
    // 211 bytes of pixel data: 13 rows of 16 bytes and 24 pixels of the next.
    {"shortfile", Outcome::Loads, "pixel data ends early", "pal1", 13 * 127 + 24},
};

TEST(BmpSuite, EveryBadFileHasItsOutcome)
{
    std::vector<std::string> listed;
    for (const BadFile& f : BadFiles)
        listed.push_back(f.name);
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(filesIn("bad"), listed) << "each bad file in the table, and only those";
}

TEST(BmpSuite, BadFilesLoadWhereTheRulesSayAndAreRefusedOtherwise)
{
    int loaded = 0;
    for (const BadFile& f : BadFiles) {
        SCOPED_TRACE(std::string(f.name) + ": " + f.why);
        const Bytes file = readFile(SuiteDir / "bad" / (std::string(f.name) + ".bmp"));
        ASSERT_FALSE(file.empty());
        if (f.outcome == Outcome::Loads) {
            Bitmap picture;
            BmpFileInfo info;
            ASSERT_NO_THROW(picture = bmptest::readBmpEveryWay(file.data(), file.size(), &info));
            EXPECT_EQ(picture.width(), 127);
            EXPECT_EQ(picture.height(), 64);
            const auto& table = picture.colorTable();
            const TColor colourZero = table.empty() ? clBlack : rgb(table[0].Red, table[0].Green, table[0].Blue);
            expectLooksLike(picture, f.looksLike, f.present, colourZero);
            // Written back, the file reads as the same picture.
            const Bytes written = encodeBmp(picture, info);
            expectSamePicture(decodeBmp(written.data(), written.size()), picture);
            ++loaded;
            continue;
        }
        bmptest::expectRefused(file.data(), file.size(), f.outcome);
    }
    std::printf("bmpsuite bad: %d of %zu load\n", loaded, std::size(BadFiles));
}

TEST(BmpSuite, QuestionableFilesLoadOrAreRefusedCleanly)
{
    const auto names = filesIn("questionable");
    ASSERT_FALSE(names.empty());
    int loaded = 0;
    int refused = 0;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const Bytes file = readFile(SuiteDir / "questionable" / (name + ".bmp"));
        try {
            BmpFileInfo info;
            const Bitmap picture = bmptest::readBmpEveryWay(file.data(), file.size(), &info);
            // Whatever loaded can be written and read back as the same picture.
            const Bytes written = encodeBmp(picture, info);
            expectSamePicture(decodeBmp(written.data(), written.size()), picture);
            ++loaded;
            std::printf("  questionable %-20s loaded %dx%d at %d bits\n", name.c_str(), picture.width(),
                        picture.height(), picture.bitsPerPixel());
        } catch (const Exception& e) {
            EXPECT_TRUE(isReaderMessage(e.what())) << e.what();
            ++refused;
            std::printf("  questionable %-20s refused: %s\n", name.c_str(), e.what());
        }
    }
    std::printf("bmpsuite questionable: %d loaded, %d refused\n", loaded, refused);
}

// Questionable files that vary a good one in a way the reading rules decide:
// they look exactly like it.
TEST(BmpSuite, QuestionableFilesTheRulesDecideLookLikeTheirGoodTwin)
{
    const struct {
        const char* name;
        const char* twin;
    } files[] = {
        {"pal8os2sp", "pal8os2"},  // OS/2 core header, a table of 252 entries ending where the pixels begin
        {"pal8os2-hs", "pal8os2"}, // OS/2 core header, odd file size field
        {"pal8os2-sz", "pal8os2"},  {"pal8oversizepal", "pal8"},                        // 300 colours at 8 bits
        {"rgb24largepal", "rgb24"},                                                     // 300 colours at 24 bits
        {"pal8offs", "pal8"},                                                           // a gap before the pixel data
        {"pal8os2v2", "pal8"},                                                          // 64-byte header
        {"pal8os2v2-sz", "pal8"},   {"pal8os2v2-40sz", "pal8"},  {"rgb32h52", "rgb32"}, // 52-byte header with its masks
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        const Bytes file = readFile(SuiteDir / "questionable" / (std::string(f.name) + ".bmp"));
        Bitmap picture;
        ASSERT_NO_THROW(picture = bmptest::readBmpEveryWay(file.data(), file.size()));
        expectLooksLike(picture, f.twin, ~std::size_t(0), clBlack);
    }
}

} // namespace
