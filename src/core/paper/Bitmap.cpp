/*
 * Stores pixels as packed row bytes and translates between those bytes and colours. A colour goes
 * in through encode(), which turns it into a stored value for the picture's depth, and fillSpan(),
 * which writes that value. It comes out through pixelValueAt(), which gathers the raw bits, and
 * pixel(), which decodes them through the colour table or the masks. The constructor checks depth
 * and size before allocating; the pixel accessors check no coordinates, so callers must clip
 * first.
 */
#include "paper/Bitmap.h"

#include "program/Exception.h"
#include "program/Messages.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace {

constexpr ColorMasks Masks555{0x7C00, 0x03E0, 0x001F, 0};
constexpr ColorMasks Masks888{0x00FF0000, 0x0000FF00, 0x000000FF, 0};

// Position of the mask's lowest set bit, 10 for 0x7C00. The zero test ends the loop for an empty
// mask.
int shiftOf(std::uint32_t mask)
{
    int shift = 0;
    while (mask != 0 && (mask & 1u) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// A channel's value scaled to 0..255; masks of any width, gaps included,
// are read as the contiguous run starting at their lowest bit.
std::uint8_t channel(std::uint32_t value, std::uint32_t mask)
{
    if (mask == 0)
        return 0;
    const int shift = shiftOf(mask);
    // 64 bits, because under a wide mask v * 255 overflows 32. Adding max / 2 rounds to nearest:
    // 16 under a five-bit mask gives (16 * 255 + 15) / 31 = 132.
    const std::uint64_t max = std::uint64_t(mask) >> shift;
    const std::uint64_t v = (std::uint64_t(value) & mask) >> shift;
    return std::uint8_t((v * 255 + max / 2) / max);
}

// The inverse of channel(), rounded to the nearest step the mask can hold: 128 under 0x7C00 gives
// (128 * 31 + 127) / 255 = 16, stored as 0x4000. channel() reads that back as 132, so a round trip
// can shift a colour.
std::uint32_t encodeChannel(std::uint8_t c, std::uint32_t mask)
{
    if (mask == 0)
        return 0;
    const int shift = shiftOf(mask);
    const std::uint64_t max = std::uint64_t(mask) >> shift;
    const std::uint64_t v = (std::uint64_t(c) * max + 127) / 255;
    return std::uint32_t((v << shift) & mask);
}

// Left squared, since comparing needs no root; the largest result, 3 * 255 * 255 = 195075, fits an
// int.
int distance(const RgbQuad& q, TColor c)
{
    const int dr = int(q.Red) - redOf(c);
    const int dg = int(q.Green) - greenOf(c);
    const int db = int(q.Blue) - blueOf(c);
    return dr * dr + dg * dg + db * db;
}

} // namespace

bool Bitmap::isSupportedDepth(int bits)
{
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

std::int64_t Bitmap::rowSize(std::int64_t width, int bitsPerPixel)
{
    if (width < 0 || bitsPerPixel <= 0 || width > std::numeric_limits<std::int32_t>::max())
        return -1;
    // Rounds up to whole 32-bit units: three pixels at 24 bits are 72 bits, (72 + 31) / 32 = 3
    // units, so 12 bytes.
    return ((width * bitsPerPixel + 31) / 32) * 4;
}

Bitmap::Bitmap(std::int32_t width, std::int32_t height, int bitsPerPixel, std::vector<RgbQuad> colorTable,
               ColorMasks masks)
    : m_bitsPerPixel(bitsPerPixel), m_colorTable(std::move(colorTable)), m_masks(masks)
{
    // Must precede rowSize(), whose -1 for a depth of zero or less would become a huge size_t.
    if (!isSupportedDepth(bitsPerPixel))
        throw EInvalidGraphic(msg::InvalidGraphic);
    // Multiplied in 64 bits, since the product of two 32-bit sides can overflow. A zero side
    // passes and gives an empty picture.
    if (width < 0 || height < 0 || std::int64_t(width) * height > MaxPixels)
        throw EOutOfResources(msg::OutOfResources);
    m_width = width;
    m_height = height;
    m_bytesPerLine = std::size_t(rowSize(width, bitsPerPixel));
    try {
        m_pixels.assign(m_bytesPerLine * std::size_t(height), 0);
    } catch (const std::bad_alloc&) {
        throw EOutOfResources(msg::OutOfResources);
    }
}

Bitmap Bitmap::whitePaper(std::int32_t width, std::int32_t height, int bitsPerPixel, std::vector<RgbQuad> colorTable)
{
    Bitmap paper(width, height, bitsPerPixel, std::move(colorTable));
    // Spans stop at width, so the row padding keeps the constructor's zeros.
    for (std::int32_t y = 0; y < height; ++y)
        paper.fillSpan(y, 0, width, paper.encode(clWhite));
    return paper;
}

ColorMasks Bitmap::effectiveMasks() const
{
    if (!m_masks.isDefault())
        return m_masks;
    if (m_bitsPerPixel == 16)
        return Masks555;
    return Masks888;
}

TColor Bitmap::pixel(std::int32_t x, std::int32_t y) const
{
    const std::uint32_t v = pixelValueAt(x, y);
    if (m_bitsPerPixel <= 8) {
        if (v >= m_colorTable.size())
            return clBlack;
        const RgbQuad& q = m_colorTable[v];
        return rgb(q.Red, q.Green, q.Blue);
    }
    if (isPlainBgr())
        return rgb(std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v));
    const ColorMasks m = effectiveMasks();
    return rgb(channel(v, m.Red), channel(v, m.Green), channel(v, m.Blue));
}

void Bitmap::rgbRow(std::int32_t y, std::int32_t x, std::int32_t count, std::uint32_t* out) const
{
    constexpr std::uint32_t Opaque = 0xFF000000u;
    if (isPlainBgr()) {
        // Straight from the blue-green-red bytes.
        const std::size_t step = std::size_t(m_bitsPerPixel / 8);
        const std::uint8_t* in = scanLine(y) + std::size_t(x) * step;
        for (std::int32_t i = 0; i < count; ++i, in += step)
            out[i] = Opaque | (std::uint32_t(in[2]) << 16) | (std::uint32_t(in[1]) << 8) | in[0];
        return;
    }
    // Colour tables and masks: pixel() knows them.
    for (std::int32_t i = 0; i < count; ++i) {
        const TColor c = pixel(x + i, y);
        out[i] = Opaque | (std::uint32_t(redOf(c)) << 16) | (std::uint32_t(greenOf(c)) << 8) | blueOf(c);
    }
}

std::uint32_t Bitmap::pixelValueAt(std::int32_t x, std::int32_t y) const
{
    const std::uint8_t* row = scanLine(y);
    switch (m_bitsPerPixel) {
    case 32:
        // Built byte by byte, so the result doesn't depend on the host's byte order. Each byte is
        // widened first, because shifting a promoted int by 24 could reach its sign bit.
        return std::uint32_t(row[4 * x]) | (std::uint32_t(row[4 * x + 1]) << 8) |
               (std::uint32_t(row[4 * x + 2]) << 16) | (std::uint32_t(row[4 * x + 3]) << 24);
    case 24:
        return std::uint32_t(row[3 * x]) | (std::uint32_t(row[3 * x + 1]) << 8) | (std::uint32_t(row[3 * x + 2]) << 16);
    case 16:
        return std::uint32_t(row[2 * x]) | (std::uint32_t(row[2 * x + 1]) << 8);
    default: {
        const int perByte = 8 / m_bitsPerPixel;
        // The leftmost pixel sits in the highest bits: at 4 bits, x = 2 gives shift 4 and x = 3
        // gives shift 0, both in byte 1.
        const int shift = 8 - m_bitsPerPixel * (1 + x % perByte);
        return (row[x / perByte] >> shift) & ((1u << m_bitsPerPixel) - 1);
    }
    }
}

std::uint32_t Bitmap::encode(TColor color) const
{
    if (m_bitsPerPixel <= 8) {
        // Ink on a paletted paper takes the nearest colour-table entry; a
        // table longer than the depth can index has entries no pixel can hold.
        const std::size_t indexable = std::min(m_colorTable.size(), std::size_t(1) << m_bitsPerPixel);
        std::uint32_t best = 0;
        int bestDistance = std::numeric_limits<int>::max();
        for (std::size_t i = 0; i < indexable; ++i) {
            const int d = distance(m_colorTable[i], color);
            // Strictly less, so the first of equally near entries wins. An empty table leaves best
            // at 0, which pixel() reads back as black.
            if (d < bestDistance) {
                bestDistance = d;
                best = std::uint32_t(i);
            }
        }
        return best;
    }
    if (isPlainBgr())
        return blueOf(color) | (std::uint32_t(greenOf(color)) << 8) | (std::uint32_t(redOf(color)) << 16);
    // Ink is opaque: where the masks carry alpha, it is set in full.
    const ColorMasks m = effectiveMasks();
    return encodeChannel(redOf(color), m.Red) | encodeChannel(greenOf(color), m.Green) |
           encodeChannel(blueOf(color), m.Blue) | m.Alpha;
}

void Bitmap::setPixelValue(std::int32_t x, std::int32_t y, std::uint32_t value)
{
    fillSpan(y, x, x + 1, value);
}

// An empty span, x0 equal to x1, writes nothing; Canvas::paintRow() relies on that when the
// interior reaches a clipped edge.
void Bitmap::fillSpan(std::int32_t y, std::int32_t x0, std::int32_t x1, std::uint32_t value)
{
    std::uint8_t* row = scanLine(y);
    switch (m_bitsPerPixel) {
    case 32: {
        // Stored little-endian as in the file; byte stores keep this free of
        // aliasing tricks and the compiler merges them.
        const std::uint8_t b[4] = {std::uint8_t(value), std::uint8_t(value >> 8), std::uint8_t(value >> 16),
                                   std::uint8_t(value >> 24)};
        for (std::uint8_t* p = row + 4 * std::size_t(x0); p < row + 4 * std::size_t(x1); p += 4)
            std::memcpy(p, b, 4);
        return;
    }
    case 24:
        for (std::int32_t x = x0; x < x1; ++x) {
            row[3 * x] = std::uint8_t(value);
            row[3 * x + 1] = std::uint8_t(value >> 8);
            row[3 * x + 2] = std::uint8_t(value >> 16);
        }
        return;
    case 16:
        for (std::int32_t x = x0; x < x1; ++x) {
            row[2 * x] = std::uint8_t(value);
            row[2 * x + 1] = std::uint8_t(value >> 8);
        }
        return;
    default: {
        const int bits = m_bitsPerPixel;
        const int perByte = 8 / bits;
        const unsigned mask = (1u << bits) - 1;
        for (std::int32_t x = x0; x < x1; ++x) {
            const int shift = 8 - bits * (1 + x % perByte);
            std::uint8_t& b = row[x / perByte];
            // Clears this pixel's bits before setting them, so its neighbours in the byte survive:
            // at 4 bits, x = 1 and value 0xA turn 0x3C into 0x3A. Masking value keeps excess bits
            // out of those neighbours.
            b = std::uint8_t((b & ~(mask << shift)) | ((value & mask) << shift));
        }
        return;
    }
    }
}
