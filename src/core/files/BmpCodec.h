#pragma once

#include "paper/Bitmap.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class InputFile;

// Whether a BMP compression field names run-length data: 8-bit or 4-bit.
bool isRunLength(std::uint32_t compression);

// Reads a whole BMP file held in memory: 1, 4 and 8 bits with a colour
// table, 16 and 32 bits with or without bit masks, 24 bits, run-length
// 8- and 4-bit (decoded to a 32-bit picture that remembers the file), the
// OS/2 core header, the info header and its longer versions, rows in either
// order. A file of 0 bytes is the empty picture.
//
// Pixel data that ends early gives the pixels present, the rest zero. Throws
// EReadError when the file ends inside its headers, masks or colour table;
// EInvalidGraphic for a damaged or unsupported file; EOSError when the
// picture is too large to hold. Nothing outside [data, data + size) is ever
// read.
Bitmap decodeBmp(const std::uint8_t* data, std::size_t size);

// Reads a BMP file from disk with the same results and errors as decodeBmp
// on its bytes, in the memory the picture needs: the headers and colour
// table come from the first headBytes of the file (the whole file is read
// when they are longer), and the rows of an uncompressed file are read
// straight into the new picture. A run-length file is read whole, since the
// picture keeps its bytes. Throws EReadError when a read fails.
Bitmap readBmpFile(const InputFile& file, std::size_t headBytes = 64 * 1024);

// Writes a picture as a BMP file in the form it was loaded from: the same
// depth, colour table, masks, row order, resolution and header kind; a
// run-length file nothing was drawn on comes back byte for byte. A new
// paper gives a 40-byte info header, no colour table above 8 bits and rows
// bottom-up. An empty picture gives no bytes at all.
std::vector<std::uint8_t> encodeBmp(const Bitmap& picture);
