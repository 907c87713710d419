// libFuzzer target: the JPEG loader with its size, scan and memory limits,
// for a true-colour display and for a paletted one.
#include "files/JpegCodec.h"
#include "platform/Exception.h"

#include <cstdlib>

namespace {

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
    const bool paletteDisplay = size > 0 && (data[size - 1] & 1) != 0;
    load(data, size, paletteDisplay);
    return 0;
}
