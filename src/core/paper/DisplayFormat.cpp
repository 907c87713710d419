#include "paper/DisplayFormat.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr RgbQuad quad(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    return RgbQuad{blue, green, red, 0};
}

// The sixteen colours every colour display has, in their usual order:
// black, the six dark colours, silver, grey, the six bright colours and
// white. All eight inks are among them.
const std::vector<RgbQuad>& sixteenColors()
{
    static const std::vector<RgbQuad> colors = {
        quad(0, 0, 0),       quad(128, 0, 0),   quad(0, 128, 0),   quad(128, 128, 0),
        quad(0, 0, 128),     quad(128, 0, 128), quad(0, 128, 128), quad(192, 192, 192),
        quad(128, 128, 128), quad(255, 0, 0),   quad(0, 255, 0),   quad(255, 255, 0),
        quad(0, 0, 255),     quad(255, 0, 255), quad(0, 255, 255), quad(255, 255, 255),
    };
    return colors;
}

// A 256-colour display keeps twenty fixed colours, ten at each end of its
// table; the 236 between belong to the pictures it shows (hence JPEG files
// quantised to 236 colours) and are black on a new paper.
std::vector<RgbQuad> systemPalette()
{
    std::vector<RgbQuad> table(256, quad(0, 0, 0));
    const RgbQuad low[10] = {
        quad(0, 0, 0),     quad(128, 0, 0),   quad(0, 128, 0),     quad(128, 128, 0),   quad(0, 0, 128),
        quad(128, 0, 128), quad(0, 128, 128), quad(192, 192, 192), quad(192, 220, 192), quad(166, 202, 240),
    };
    const RgbQuad high[10] = {
        quad(255, 251, 240), quad(160, 160, 164), quad(128, 128, 128), quad(255, 0, 0),   quad(0, 255, 0),
        quad(255, 255, 0),   quad(0, 0, 255),     quad(255, 0, 255),   quad(0, 255, 255), quad(255, 255, 255),
    };
    std::copy(std::begin(low), std::end(low), table.begin());
    std::copy(std::begin(high), std::end(high), table.end() - 10);
    return table;
}

} // namespace

DisplayFormat DisplayFormat::forDisplayBits(int displayBitsPerPixel)
{
    const int bits = displayBitsPerPixel;
    if (bits <= 0 || bits > 24)
        return DisplayFormat{32, {}}; // a 30-bit display's pixels are 32 bits wide too
    if (bits > 16)
        return DisplayFormat{24, {}};
    if (bits > 8)
        return DisplayFormat{16, {}}; // 15 and 16 alike: 5-5-5, the 16-bit default layout
    if (bits > 4)
        return DisplayFormat{8, systemPalette()};
    if (bits > 1)
        return DisplayFormat{4, sixteenColors()};
    return DisplayFormat{1, {quad(0, 0, 0), quad(255, 255, 255)}};
}

Bitmap DisplayFormat::whitePaper(std::int32_t width, std::int32_t height) const
{
    return Bitmap::whitePaper(width, height, bitsPerPixel, colorTable);
}

Bitmap DisplayFormat::converted(const Bitmap& picture) const
{
    Bitmap copy(picture.width(), picture.height(), bitsPerPixel, colorTable);
    // Pictures repeat their colours along a row; the nearest stored value
    // is searched once per run of one colour.
    for (std::int32_t y = 0; y < picture.height(); ++y) {
        TColor last = picture.width() > 0 ? picture.pixel(0, y) : clBlack;
        std::uint32_t value = copy.encode(last);
        for (std::int32_t x = 0; x < picture.width(); ++x) {
            const TColor c = picture.pixel(x, y);
            if (c != last) {
                last = c;
                value = copy.encode(c);
            }
            copy.setPixelValue(x, y, value);
        }
    }
    return copy;
}
