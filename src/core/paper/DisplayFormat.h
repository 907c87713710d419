#pragma once

#include "paper/Bitmap.h"

#include <cstdint>
#include <vector>

// What the display makes of the pictures the program makes itself. A new
// paper is compatible with the display: as many bits per pixel as the
// display's pixels have (32 on the usual desktop, 24, or 16 as 5-5-5), and at
// 8 bits or fewer a colour table of the display's colours. On such a
// paletted display JPEG files are quantised to a colour table as well.
struct DisplayFormat {
    int bitsPerPixel = 32;
    std::vector<RgbQuad> colorTable; // at 8 bits per pixel or fewer

    // The format for a display whose pixels have that many bits; 0 (no
    // display depth known) gives the usual 32 bits.
    static DisplayFormat forDisplayBits(int displayBitsPerPixel);

    bool isPaletted() const { return bitsPerPixel <= 8; }

    // A new paper in this format, every pixel white.
    Bitmap whitePaper(std::int32_t width, std::int32_t height) const;

    // A copy of a picture in this format, each pixel the nearest colour the
    // format has.
    Bitmap converted(const Bitmap& picture) const;
};
