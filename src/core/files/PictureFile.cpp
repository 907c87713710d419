#include "files/PictureFile.h"

#include "files/BmpCodec.h"
#include "files/JpegCodec.h"
#include "platform/InputFile.h"
#include "platform/LargeBlock.h"
#include "platform/SafeFile.h"
#include "program/Exception.h"
#include "program/Messages.h"

#include <cstdint>
#include <vector>

namespace {

using FileBytes = std::vector<std::uint8_t, LargeBlockAllocator<std::uint8_t>>;

// A path that names no readable plain file (missing, denied, a folder, a
// FIFO) cannot be opened.
void checkOpened(const InputFile& file, const std::string& path)
{
    if (!file.isOpen())
        throw EFOpenError(msg::withText(msg::FOpenError, path));
}

// The whole file in memory.
FileBytes readPictureFile(const std::string& path)
{
    InputFile file(path);
    checkOpened(file, path);
    FileBytes bytes;
    if (file.readAll(bytes) != 0)
        throw EReadError(msg::ReadError);
    return bytes;
}

} // namespace

void savePicture(const Bitmap& paper, const std::string& path, PictureFormat format, const BmpFileInfo& bmpFile)
{
    // Everything is encoded before the file is touched, so a failing
    // encoder leaves an earlier file of that name as it was.
    const std::vector<std::uint8_t> bytes =
        format == PictureFormat::Bmp ? encodeBmp(paper, bmpFile) : encodeJpeg(paper);
    switch (safefile::replace(path, bytes.data(), bytes.size())) {
    case safefile::Failure::None:
        return;
    case safefile::Failure::Create:
        throw EFCreateError(msg::withText(msg::FCreateError, path));
    case safefile::Failure::Write:
        throw EWriteError(msg::WriteError);
    case safefile::Failure::WriteInPlace:
        throw EWriteError(msg::withText(msg::InPlaceWriteError, path));
    }
}

Bitmap loadPicture(const std::string& path, PictureFormat format, const DisplayFormat& display, BmpFileInfo* bmpFile)
{
    BmpFileInfo unasked;
    BmpFileInfo& info = bmpFile ? *bmpFile : unasked;
    info = BmpFileInfo();
    if (format == PictureFormat::Bmp) {
        // Read in place: a large picture costs its own memory once, not the
        // file's bytes beside it.
        InputFile file(path);
        checkOpened(file, path);
        Bitmap picture = readBmpFile(file, &info);
        // Run-length pictures are decoded as the display shows them; the
        // file itself is kept for saving back while nothing is drawn.
        if (info.isRunLength() && picture.bitsPerPixel() != display.bitsPerPixel)
            return display.converted(picture);
        return picture;
    }
    const FileBytes bytes = readPictureFile(path);
    return decodeJpeg(bytes.data(), bytes.size(), display.isPaletted());
}
