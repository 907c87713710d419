#pragma once

#include "paper/Types.h"
#include "platform/LargeBlock.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// One colour-table entry, in the order a BMP file stores it.
struct RgbQuad {
    std::uint8_t Blue = 0;
    std::uint8_t Green = 0;
    std::uint8_t Red = 0;
    std::uint8_t Reserved = 0;
    friend bool operator==(const RgbQuad& a, const RgbQuad& b)
    {
        return a.Blue == b.Blue && a.Green == b.Green && a.Red == b.Red && a.Reserved == b.Reserved;
    }
};

// Bit masks of a 16- or 32-bit picture. All zero means the depth's usual
// layout: 5-5-5 at 16 bits, 8-8-8 with an unused top byte at 32 bits.
struct ColorMasks {
    std::uint32_t Red = 0;
    std::uint32_t Green = 0;
    std::uint32_t Blue = 0;
    std::uint32_t Alpha = 0;
    bool isDefault() const { return Red == 0 && Green == 0 && Blue == 0; }
    friend bool operator==(const ColorMasks& a, const ColorMasks& b)
    {
        return a.Red == b.Red && a.Green == b.Green && a.Blue == b.Blue && a.Alpha == b.Alpha;
    }
};

// The paper: a picture in any pixel format a BMP file can carry.
//
// Rows are held top row first whatever the file's row order, each row
// padded to a multiple of four bytes exactly as in a BMP file, so that a
// 32-bit paper can be shown straight from this memory.
class Bitmap {
public:
    // The largest picture the program makes or loads; larger files are
    // refused before anything that size is allocated.
    static constexpr std::int64_t MaxPixels = std::int64_t(16384) * 16384;

    Bitmap() = default; // the empty 0 x 0 picture

    // A picture of the given depth (1, 4, 8, 16, 24 or 32), every byte zero.
    // Throws EOutOfResources when the size is negative or above MaxPixels.
    Bitmap(std::int32_t width, std::int32_t height, int bitsPerPixel, std::vector<RgbQuad> colorTable = {},
           ColorMasks masks = {});

    // A new paper, every pixel white: 32 bits per pixel unless told; at 8
    // bits or fewer, white is the nearest entry of the colour table.
    static Bitmap whitePaper(std::int32_t width, std::int32_t height, int bitsPerPixel = 32,
                             std::vector<RgbQuad> colorTable = {});

    // Bytes of one stored row for this width and depth; -1 when it overflows.
    static std::int64_t rowSize(std::int64_t width, int bitsPerPixel);
    // Whether a picture can have this depth: 1, 4, 8, 16, 24 or 32 bits.
    static bool isSupportedDepth(int bitsPerPixel);

    std::int32_t width() const { return m_width; }
    std::int32_t height() const { return m_height; }
    bool isEmpty() const { return m_width == 0 || m_height == 0; }
    int bitsPerPixel() const { return m_bitsPerPixel; }
    std::size_t bytesPerLine() const { return m_bytesPerLine; }

    std::uint8_t* scanLine(std::int32_t y) { return m_pixels.data() + std::size_t(y) * m_bytesPerLine; }
    const std::uint8_t* scanLine(std::int32_t y) const { return m_pixels.data() + std::size_t(y) * m_bytesPerLine; }
    std::uint8_t* bits() { return m_pixels.data(); }
    const std::uint8_t* bits() const { return m_pixels.data(); }
    std::size_t byteCount() const { return m_pixels.size(); }

    const std::vector<RgbQuad>& colorTable() const { return m_colorTable; }
    const ColorMasks& masks() const { return m_masks; }
    // The masks in effect: the depth's usual layout when none were given.
    ColorMasks effectiveMasks() const;
    // Whether each pixel is stored as its blue, green and red bytes: 24 bits,
    // or 32 bits without masks (the fourth byte unused).
    bool isPlainBgr() const { return m_bitsPerPixel == 24 || (m_bitsPerPixel == 32 && m_masks.isDefault()); }

    // The colour of a pixel; an index beyond the colour table reads as black.
    TColor pixel(std::int32_t x, std::int32_t y) const;
    // The colours of pixels x .. x + count - 1 of row y as 0xFFRRGGBB words
    // (Qt's RGB32, and a 32-bit picture's own layout in memory); no clipping.
    void rgbRow(std::int32_t y, std::int32_t x, std::int32_t count, std::uint32_t* out) const;
    // The stored value of a pixel: the colour-table index at 8 bits or
    // fewer, the raw masked value at 16 and 32 bits, 0xRRGGBB at 24.
    std::uint32_t pixelValueAt(std::int32_t x, std::int32_t y) const;
    // The stored value that comes nearest to a colour: the nearest colour-table
    // entry the depth can index on a paletted picture, the nearest masked
    // value otherwise.
    std::uint32_t encode(TColor color) const;
    void setPixelValue(std::int32_t x, std::int32_t y, std::uint32_t value);
    // Sets pixels x0 .. x1 - 1 of row y to one stored value; no clipping.
    void fillSpan(std::int32_t y, std::int32_t x0, std::int32_t x1, std::uint32_t value);

private:
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    int m_bitsPerPixel = 32;
    std::size_t m_bytesPerLine = 0;
    std::vector<std::uint8_t, LargeBlockAllocator<std::uint8_t>> m_pixels;
    std::vector<RgbQuad> m_colorTable;
    ColorMasks m_masks;
};
