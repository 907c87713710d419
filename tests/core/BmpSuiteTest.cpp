// The public BMP conformance suite: good files load and look like their
// reference PNGs, bad files are refused with one of the reader's messages,
// questionable files load or are refused but never crash.

#include "files/BmpCodec.h"
#include "platform/Exception.h"
#include "platform/Messages.h"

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
    const std::string systemPrefix = "システムエラー。コード：";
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
        ASSERT_NO_THROW(picture = decodeBmp(file.data(), file.size()));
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
                const std::uint8_t* ref = &reference[(std::size_t(y) * std::size_t(picture.width()) + std::size_t(x)) * 3];
                if (picture.pixel(x, y) != rgb(ref[0], ref[1], ref[2]) && wrong++ == 0)
                    ADD_FAILURE() << "first difference at " << x << "," << y << ": " << std::hex
                                  << picture.pixel(x, y) << " vs " << rgb(ref[0], ref[1], ref[2]);
            }
        EXPECT_EQ(wrong, 0) << "pixels that differ";
        matched += wrong == 0;
    }
    std::printf("bmpsuite good: %d of %zu match their references\n", matched, names.size());
}

TEST(BmpSuite, BadFilesAreRefused)
{
    const auto names = filesIn("bad");
    ASSERT_FALSE(names.empty());
    int refused = 0;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const Bytes file = readFile(SuiteDir / "bad" / (name + ".bmp"));
        try {
            decodeBmp(file.data(), file.size());
            ADD_FAILURE() << "loaded";
        } catch (const Exception& e) {
            EXPECT_TRUE(isReaderMessage(e.what())) << e.what();
            ++refused;
        }
    }
    std::printf("bmpsuite bad: %d of %zu refused\n", refused, names.size());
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
            const Bitmap picture = decodeBmp(file.data(), file.size());
            // Whatever loaded can be written and read back as the same picture.
            const Bytes written = encodeBmp(picture);
            const Bitmap back = decodeBmp(written.data(), written.size());
            ASSERT_EQ(back.width(), picture.width());
            ASSERT_EQ(back.height(), picture.height());
            for (std::int32_t y = 0; y < picture.height(); ++y)
                for (std::int32_t x = 0; x < picture.width(); ++x)
                    ASSERT_EQ(back.pixel(x, y), picture.pixel(x, y)) << x << "," << y;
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

} // namespace
