#pragma once

// Test papers of every depth, coloured pixel by pixel.

#include "paper/Bitmap.h"

#include <QColor>

#include <cstddef>
#include <functional>
#include <vector>

inline std::vector<RgbQuad> palette(const std::vector<TColor>& colors, int bitsPerPixel)
{
    std::vector<RgbQuad> table(std::size_t(1) << bitsPerPixel);
    for (std::size_t i = 0; i < table.size(); ++i) {
        const TColor c = colors[i % colors.size()];
        table[i] = RgbQuad{blueOf(c), greenOf(c), redOf(c), 0};
    }
    return table;
}

// A paper of the given depth whose pixel (x, y) is colorAt(x, y), as near as
// the depth allows; paletted depths get the colours as their table.
inline Bitmap makePaper(int width, int height, int bitsPerPixel, const std::vector<TColor>& colors,
                        const std::function<TColor(int, int)>& colorAt, ColorMasks masks = {})
{
    Bitmap paper = bitsPerPixel <= 8 ? Bitmap(width, height, bitsPerPixel, palette(colors, bitsPerPixel))
                                     : Bitmap(width, height, bitsPerPixel, {}, masks);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            paper.setPixelValue(x, y, paper.encode(colorAt(x, y)));
    return paper;
}

inline QRgb qrgbOf(TColor c)
{
    return qRgb(redOf(c), greenOf(c), blueOf(c));
}
