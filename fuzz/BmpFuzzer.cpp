// libFuzzer target: the BMP reader, and the writer on whatever it accepts.
//
// A file the reader accepts must come back from the writer as a file the
// reader accepts again, the same size and depth.
#include "files/BmpCodec.h"
#include "platform/Exception.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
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
