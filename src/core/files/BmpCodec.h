#pragma once

#include "files/BmpFileInfo.h"
#include "paper/Bitmap.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class InputFile;

// Reads a whole BMP file held in memory: 1, 4 and 8 bits with a colour
// table, 16 and 32 bits with or without bit masks, 24 bits, run-length
// 8- and 4-bit (decoded to a 32-bit picture), the OS/2 core header, the info
// header and its longer versions, rows in either order. A file of 0 bytes is
// the empty picture. What the file says of itself, a run-length file's bytes
// among it, goes to *file when asked for.
//
// Pixel data that ends early gives the pixels present, the rest zero. Throws
// EReadError when the file ends inside its headers, masks or colour table;
// EInvalidGraphic for a damaged or unsupported file; EOSError when the
// picture is too large to hold. Nothing outside [data, data + size) is ever
// read.
Bitmap decodeBmp(const std::uint8_t* data, std::size_t size, BmpFileInfo* file = nullptr);

// Reads a BMP file from disk with the same results and errors as decodeBmp
// on its bytes, in the memory the picture needs: the headers and colour
// table come from the first headBytes of the file (the whole file is read
// when they are longer), and the rows of an uncompressed file are read
// straight into the new picture. A run-length file is read whole, since its
// bytes are kept. Throws EReadError when a read fails.
Bitmap readBmpFile(const InputFile& file, BmpFileInfo* fileInfo = nullptr, std::size_t headBytes = 64 * 1024);

// Writes a picture as a BMP file in the form of the file it was loaded
// from, as `file` describes it: the picture's depth, colour table and masks,
// the file's row order, resolution and header kind; a run-length file
// nothing was drawn on comes back byte for byte. A new paper (the default
// `file`) gives a 40-byte info header, no colour table above 8 bits and rows
// bottom-up. An empty picture gives no bytes at all.
std::vector<std::uint8_t> encodeBmp(const Bitmap& picture, const BmpFileInfo& file = {});
