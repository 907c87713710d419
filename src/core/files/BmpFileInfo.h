#pragma once

#include <cstdint>
#include <vector>

// The values of a BMP info header's compression field that the program
// reads: none, run-length 8-bit and 4-bit, and bit fields (masks).
enum class BmpCompression : std::uint32_t { Rgb = 0, Rle8 = 1, Rle4 = 2, BitFields = 3 };

// Whether a BMP compression field names run-length data, 8-bit or 4-bit.
inline bool isRunLength(std::uint32_t compression)
{
    return compression == std::uint32_t(BmpCompression::Rle8) || compression == std::uint32_t(BmpCompression::Rle4);
}

// What a picture loaded from a BMP file remembers of that file, so that a
// save writes it back in the same form. A picture that came from anywhere
// else has the default: a 40-byte info header, rows bottom-up, nothing kept.
struct BmpFileInfo {
    std::uint32_t headerSize = 40; // 12 for the OS/2 core header, else 40 or more
    // As stored: one of BmpCompression, or any other value the file held.
    std::uint32_t compression = std::uint32_t(BmpCompression::Rgb);
    bool bottomUp = true; // rows stored bottom-up (positive height)
    std::int32_t xPelsPerMeter = 0;
    std::int32_t yPelsPerMeter = 0;
    std::uint32_t importantColors = 0;
    bool colorTableAboveDepth = false;      // a 16/24/32-bit file that carried a colour table
    std::vector<std::uint8_t> originalFile; // a run-length file, byte for byte

    // Set once anything is drawn on the picture: its pixels are then no
    // longer the file's, so neither the file's own bytes nor its count of
    // important colours are written back.
    bool modified = false;

    // Whether the file held run-length data, 8-bit or 4-bit.
    bool isRunLength() const { return ::isRunLength(compression); }
};
