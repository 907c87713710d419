#pragma once

#include "files/PictureFile.h"

#include <string>

// The pattern of a file-type entry in a "description|pattern|..." filter,
// counted from 1; empty when there is no such entry.
std::string filterPattern(const std::string& filter, int index);

// The name a file dialog hands back for what the user confirmed. A name
// that has an extension (a "." in its last part) stays as typed. A name
// without one gets the extension of the chosen entry's pattern ("*.jpg"
// gives ".jpg"); where that pattern names no single extension ("*.*", or
// no entry at all), the dialog's default extension stands in, if it has
// one.
std::string confirmedFileName(const std::string& typed, const std::string& pattern, const std::string& defaultExt);

// The format a file-type entry stands for: entry 1 is BMP, any other JPEG.
// The entry chosen in the dialog decides the format, never the file's name.
inline PictureFormat pictureFormatFromFilterIndex(int filterIndex)
{
    return filterIndex == 1 ? PictureFormat::Bmp : PictureFormat::Jpeg;
}
