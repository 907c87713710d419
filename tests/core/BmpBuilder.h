#pragma once

// Small BMP files built byte by byte for the codec tests, independent of
// the codec's own writer.

#include "LittleEndian.h"

#include "paper/Bitmap.h"
#include "paper/Types.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace bmptest {

using Bytes = std::vector<std::uint8_t>;

// Eight colours every depth holds exactly (each channel 0 or 255).
inline const TColor Colours[8] = {clBlack, clWhite, clRed, clLime, clBlue, clYellow, clAqua, clFuchsia};

constexpr std::int32_t Width = 7; // odd, so every depth pads its rows
constexpr std::int32_t Height = 5;
constexpr std::int32_t Resolution = 2835;
constexpr std::uint32_t Important = 3;

struct Layout {
    std::uint32_t headerSize = 40; // 12, or 40 and up: masks fill what a longer header holds
    int bits = 32;
    std::uint32_t compression = 0; // 0 none, 1 RLE8, 2 RLE4, 3 bit fields
    bool topDown = false;
    ColorMasks masks;    // written for compression 3
    int paletteSize = 0; // colour-table entries written, colours Colours[i % 8]
    // The colour table is shorter than the depth allows and the colours-used
    // field 0 (a core header writes only paletteSize entries): only the
    // pixel data offset shows where the table ends.
    bool tableEndsAtPixels = false;
};

inline bool isPaletted(const Layout& l)
{
    return l.bits <= 8;
}

// The colour index of each pixel: every row starts two colours on; only
// indices the depth can hold.
inline int patternIndex(const Layout& l, std::int32_t x, std::int32_t y)
{
    const int n = isPaletted(l) ? std::min(l.paletteSize, 1 << l.bits) : 8;
    return (x + 2 * y) % n;
}

inline TColor tableColour(int index)
{
    return Colours[index % 8];
}

inline TColor patternColour(const Layout& l, std::int32_t x, std::int32_t y)
{
    return tableColour(patternIndex(l, x, y));
}

inline void put16(Bytes& b, std::uint32_t v)
{
    b.push_back(std::uint8_t(v));
    b.push_back(std::uint8_t(v >> 8));
}
inline void put32(Bytes& b, std::uint32_t v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}
inline void set32(Bytes& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.at(at + i) = std::uint8_t(v >> (8 * i));
}
inline void set16(Bytes& b, std::size_t at, std::uint16_t v)
{
    b.at(at) = std::uint8_t(v);
    b.at(at + 1) = std::uint8_t(v >> 8);
}

inline ColorMasks directMasks(const Layout& l)
{
    if (l.compression == 3)
        return l.masks;
    if (l.bits == 16)
        return ColorMasks{0x7C00, 0x03E0, 0x001F, 0};
    return ColorMasks{0xFF0000, 0x00FF00, 0x0000FF, 0};
}

// One uncompressed row, padded to four bytes.
inline Bytes uncompressedRow(const Layout& l, std::int32_t y)
{
    Bytes row(std::size_t(((Width * l.bits + 31) / 32) * 4), 0);
    const ColorMasks m = directMasks(l);
    for (std::int32_t x = 0; x < Width; ++x) {
        if (isPaletted(l)) {
            const int perByte = 8 / l.bits;
            const int shift = 8 - l.bits * (1 + x % perByte);
            row[x / perByte] |= std::uint8_t(patternIndex(l, x, y) << shift);
            continue;
        }
        const TColor c = patternColour(l, x, y);
        const std::uint32_t v = (redOf(c) ? m.Red : 0) | (greenOf(c) ? m.Green : 0) | (blueOf(c) ? m.Blue : 0);
        for (int i = 0; i < l.bits / 8; ++i)
            row[std::size_t(x * (l.bits / 8) + i)] = std::uint8_t(v >> (8 * i));
    }
    return row;
}

// Each row as two one-pixel runs (RLE4: one run of two alternating
// pixels) and an absolute run of the other five, then end of line; end of
// bitmap after the last row.
inline Bytes runLengthData(const Layout& l)
{
    const bool four = l.compression == 2;
    Bytes data;
    for (std::int32_t i = 0; i < Height; ++i) {
        const std::int32_t y = Height - 1 - i;
        auto index = [&](std::int32_t x) { return std::uint8_t(patternIndex(l, x, y)); };
        if (four) {
            data.insert(data.end(), {2, std::uint8_t(index(0) << 4 | index(1))});
        } else {
            data.insert(data.end(), {1, index(0), 1, index(1)});
        }
        data.insert(data.end(), {0, 5});
        if (four) {
            data.insert(data.end(), {std::uint8_t(index(2) << 4 | index(3)), std::uint8_t(index(4) << 4 | index(5)),
                                     std::uint8_t(index(6) << 4), 0});
        } else {
            for (std::int32_t x = 2; x < Width; ++x)
                data.push_back(index(x));
            data.push_back(0);
        }
        data.insert(data.end(), {0, std::uint8_t(i + 1 == Height ? 1 : 0)});
    }
    return data;
}

inline Bytes pixelData(const Layout& l)
{
    if (l.compression == 1 || l.compression == 2)
        return runLengthData(l);
    Bytes data;
    for (std::int32_t i = 0; i < Height; ++i) {
        const Bytes row = uncompressedRow(l, l.topDown ? i : Height - 1 - i);
        data.insert(data.end(), row.begin(), row.end());
    }
    return data;
}

// The whole file. A 12-byte header gets a full table of 3-byte entries
// (unless tableEndsAtPixels), the others paletteSize entries of 4 bytes.
inline Bytes buildBmp(const Layout& l, const Bytes* pixelsOverride = nullptr)
{
    const bool core = l.headerSize == 12;
    const Bytes pixels = pixelsOverride ? *pixelsOverride : pixelData(l);
    const int entries = core && isPaletted(l) && !l.tableEndsAtPixels ? (1 << l.bits) : l.paletteSize;
    const bool masksAfterHeader = l.headerSize == 40 && l.compression == 3;
    const std::uint32_t offset = 14 + l.headerSize + (masksAfterHeader ? 12 : 0) + entries * (core ? 3 : 4);

    Bytes b{'B', 'M'};
    put32(b, offset + std::uint32_t(pixels.size()));
    put32(b, 0);
    put32(b, offset);
    put32(b, l.headerSize);
    if (core) {
        put16(b, Width);
        put16(b, Height);
        put16(b, 1);
        put16(b, std::uint16_t(l.bits));
    } else {
        put32(b, Width);
        put32(b, std::uint32_t(l.topDown ? -Height : Height));
        put16(b, 1);
        put16(b, std::uint16_t(l.bits));
        put32(b, l.compression);
        put32(b, std::uint32_t(pixels.size()));
        put32(b, Resolution);
        put32(b, Resolution);
        put32(b, l.tableEndsAtPixels ? 0 : std::uint32_t(l.paletteSize));
        put32(b, isPaletted(l) ? Important : 0);
        if (l.headerSize > 40) {
            put32(b, l.masks.Red);
            put32(b, l.masks.Green);
            put32(b, l.masks.Blue);
            put32(b, l.masks.Alpha);
            b.resize(14 + l.headerSize, 0);
        }
    }
    if (masksAfterHeader) {
        put32(b, l.masks.Red);
        put32(b, l.masks.Green);
        put32(b, l.masks.Blue);
    }
    for (int i = 0; i < entries; ++i) {
        const TColor c = i < l.paletteSize ? tableColour(i) : clBlack;
        b.insert(b.end(), {blueOf(c), greenOf(c), redOf(c)});
        if (!core)
            b.push_back(0);
    }
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

} // namespace bmptest
