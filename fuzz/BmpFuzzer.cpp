// libFuzzer target: the BMP reader, and the writer on whatever it accepts.
//
// A file the reader accepts must come back from the writer as a file the
// reader accepts again, the same size and depth.
#include "files/BmpCodec.h"
#include "platform/Exception.h"

#include <cstdlib>
#include <cstring>

namespace {

// Decoding costs time in proportion to the picture's size, up to the pixel
// cap, which the core tests cover; the fuzzer looks for what else an input
// can do, so it skips pictures above a few million pixels that the header
// declares. Either header form: the core header's 16-bit sizes or the
// later headers' 32-bit ones.
constexpr std::int64_t FuzzPixels = 4 * 1024 * 1024;

bool declaresHugePicture(const std::uint8_t* data, std::size_t size)
{
    if (size < 26)
        return false;
    std::uint32_t headerSize;
    std::memcpy(&headerSize, data + 14, 4);
    std::int64_t width, height;
    if (headerSize == 12) {
        std::uint16_t w, h;
        std::memcpy(&w, data + 18, 2);
        std::memcpy(&h, data + 20, 2);
        width = w;
        height = h;
    } else {
        std::int32_t w, h;
        std::memcpy(&w, data + 18, 4);
        std::memcpy(&h, data + 22, 4);
        width = w < 0 ? -std::int64_t(w) : w;
        height = h < 0 ? -std::int64_t(h) : h;
    }
    return width * height > FuzzPixels;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (declaresHugePicture(data, size))
        return -1; // kept out of the corpus
    Bitmap picture;
    try {
        picture = decodeBmp(data, size);
    } catch (const Exception&) {
        return 0; // refused with the user's message: the wanted outcome
    }
    const std::vector<std::uint8_t> file = encodeBmp(picture);
    const Bitmap again = decodeBmp(file.data(), file.size());
    if (again.width() != picture.width() || again.height() != picture.height() ||
        again.bitsPerPixel() != picture.bitsPerPixel())
        std::abort();
    return 0;
}
