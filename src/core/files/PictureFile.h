#pragma once

#include "files/BmpFileInfo.h"
#include "paper/Bitmap.h"
#include "paper/DisplayFormat.h"

#include <string>

// The picture file formats the program reads and writes.
enum class PictureFormat { Bmp, Jpeg };

// Writes the paper to a file; a BMP file in the form `bmpFile` describes
// (see encodeBmp). Throws EFCreateError when the file cannot be created and
// EWriteError when its data cannot be written; a failed save leaves an
// earlier file of that name as it was, except where the file had to be
// written in place (its folder takes no new files): then the message says
// the file is cut short.
void savePicture(const Bitmap& paper, const std::string& path, PictureFormat format, const BmpFileInfo& bmpFile = {});

// Reads a picture file. A run-length BMP file gives a picture in the
// display's format; on a paletted display a JPEG file is quantised to a
// colour table. What a BMP file says of itself goes to *bmpFile when asked
// for; a JPEG file leaves the default there. Throws EFOpenError when it
// cannot be opened, and the format's own errors for a damaged file.
Bitmap loadPicture(const std::string& path, PictureFormat format, const DisplayFormat& display = {},
                   BmpFileInfo* bmpFile = nullptr);
