// libFuzzer target: the JPEG loader with its size, scan and memory limits,
// for a true-colour display and for a paletted one.
#include "files/JpegCodec.h"
#include "program/Exception.h"

#include <cstdlib>

namespace {

// Decoding costs time in proportion to the picture's size (libjpeg fills in
// whatever a file leaves out), up to the pixel cap, which the core tests
// cover; the fuzzer looks for what else an input can do, so it skips inputs
// with a frame header declaring more than a few million pixels. Coded data
// never holds a marker, so any frame header bytes count.
constexpr std::int64_t FuzzPixels = 4 * 1024 * 1024;

bool declaresHugePicture(const std::uint8_t* data, std::size_t size)
{
    for (std::size_t i = 0; i + 9 <= size; ++i) {
        const std::uint8_t marker = data[i + 1];
        const bool frame =
            data[i] == 0xFF && marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (!frame)
            continue;
        const std::int64_t height = data[i + 5] << 8 | data[i + 6];
        const std::int64_t width = data[i + 7] << 8 | data[i + 8];
        if (width * height > FuzzPixels)
            return true;
    }
    return false;
}

void load(const std::uint8_t* data, std::size_t size, bool paletteDisplay)
{
    try {
        const Bitmap picture = decodeJpeg(data, size, paletteDisplay);
        if (picture.isEmpty() || std::int64_t(picture.width()) * picture.height() > Bitmap::MaxPixels)
            std::abort();
    } catch (const EJPEG&) {
        // refused with libjpeg's code: the wanted outcome
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The last byte picks the display, so that both paths see every file
    // shape without decoding each input twice.
    if (declaresHugePicture(data, size))
        return -1; // kept out of the corpus
    const bool paletteDisplay = size > 0 && (data[size - 1] & 1) != 0;
    load(data, size, paletteDisplay);
    return 0;
}
