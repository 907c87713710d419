#pragma once

#include "paper/Bitmap.h"
#include "paper/Canvas.h"

#include <cstdint>

namespace bench {

constexpr std::int32_t LargePaperWidth = 4000;
constexpr std::int32_t LargePaperHeight = 3000;

// A page of practice strokes on a 32-bit paper: tapering trails of discs
// in the eight ink colours, the same page on every run. Mostly white with
// sharp edges, as a real sheet is; a blank paper would flatter any encoder.
inline Bitmap paintedPaper(std::int32_t width = LargePaperWidth, std::int32_t height = LargePaperHeight)
{
    Bitmap paper = Bitmap::whitePaper(width, height);
    Canvas canvas(paper);
    const TColor inks[] = {clBlack, clAqua, clBlue, clLime, clYellow, clFuchsia, clRed, clBlack};
    std::uint32_t seed = 12345;
    const auto next = [&seed](std::uint32_t range) {
        seed = seed * 1664525u + 1013904223u;
        return std::int32_t((seed >> 8) % range);
    };
    constexpr int Strokes = 600;
    constexpr int StampsPerStroke = 60;
    for (int stroke = 0; stroke < Strokes; ++stroke) {
        const TColor ink = inks[next(8)];
        canvas.setBrushColor(ink);
        canvas.setPenColor(ink);
        std::int32_t x = next(std::uint32_t(width));
        std::int32_t y = next(std::uint32_t(height));
        const std::int32_t widest = 8 + next(120);
        for (int i = 0; i < StampsPerStroke; ++i) {
            // Grows over the first half, tapers over the second.
            const int step = i < StampsPerStroke / 2 ? i : StampsPerStroke - i;
            const std::int32_t r = widest * step / StampsPerStroke;
            canvas.Ellipse(x - r, y - r, x + r, y + r);
            x += next(9) - 3;
            y += next(9) - 3;
        }
    }
    return paper;
}

} // namespace bench
