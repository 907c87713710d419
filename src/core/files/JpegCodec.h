#pragma once

#include "paper/Bitmap.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Decodes a whole JPEG file held in memory.
//
// A colour file gives a 24-bit picture. A grayscale file, and every file
// when paletteDisplay is set (a display of 8 bits per pixel or fewer), is
// quantised to at most 236 colours and gives an 8-bit picture whose colour
// table is the quantiser's colour map. CMYK and YCCK files are converted to
// RGB. A file that ends early decodes as far as it goes.
//
// Throws EJPEG with libjpeg's message code when libjpeg gives up (empty
// input, not a JPEG file, damaged tables). Hostile files are refused with
// libjpeg's codes too, before anything large is allocated: a declared size
// above Bitmap::MaxPixels gives JERR_IMAGE_TOO_BIG, more than a few hundred
// progressive scans JERR_BAD_PROGRESSION, whole-picture buffers beyond the
// decoder's memory limit JERR_OUT_OF_MEMORY, a colour space that is neither
// grey, RGB/YCbCr nor CMYK/YCCK JERR_CONVERSION_NOTIMPL.
Bitmap decodeJpeg(const std::uint8_t* data, std::size_t size, bool paletteDisplay = false);

// Compresses a picture of any depth as a baseline JFIF file at quality 90
// with the floating-point DCT. An empty picture (no width or no height)
// gives no bytes at all. Throws EJPEG when libjpeg gives up.
std::vector<std::uint8_t> encodeJpeg(const Bitmap& picture);
