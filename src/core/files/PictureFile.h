#pragma once

#include "paper/Bitmap.h"
#include "paper/DisplayFormat.h"

#include <string>

// The file-type entry chosen in the file dialog decides the format, never
// the file's name.
enum class PictureFormat { Bmp, Jpeg };

// Writes the paper to a file. Throws EFCreateError when the file cannot be
// created and EWriteError when its data cannot be written; a failed save
// leaves an earlier file of that name as it was.
void savePicture(const Bitmap& paper, const std::string& path, PictureFormat format);

// Reads a picture file. A run-length BMP file gives a picture in the
// display's format; on a paletted display a JPEG file is quantised to a
// colour table. Throws EFOpenError when it cannot be opened, and the
// format's own errors for a damaged file.
Bitmap loadPicture(const std::string& path, PictureFormat format, const DisplayFormat& display = {});
