#include "files/PictureFile.h"

#include "files/BmpCodec.h"
#include "files/JpegCodec.h"
#include "platform/Exception.h"
#include "platform/LargeBlock.h"
#include "platform/Messages.h"
#include "platform/SafeFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t MinReadSize = 1 << 16;

using FileBytes = std::vector<std::uint8_t, LargeBlockAllocator<std::uint8_t>>;

// Closes the descriptor on every way out.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// The whole file in memory. A path that names no readable plain file
// (missing, denied, a folder) cannot be opened.
FileBytes readWholeFile(const std::string& path)
{
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (file.get() < 0 || ::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode))
        throw EFOpenError(msg::withText(msg::FOpenError, path));

    // The size is a hint only: the file may change while it is read. One
    // byte more than it says, so that the end shows without growing.
    FileBytes bytes(std::max<std::size_t>(std::size_t(st.st_size) + 1, MinReadSize));
    std::size_t used = 0;
    for (;;) {
        if (used == bytes.size())
            bytes.resize(bytes.size() * 2);
        const ssize_t n = ::read(file.get(), bytes.data() + used, bytes.size() - used);
        if (n == 0) {
            bytes.resize(used);
            return bytes;
        }
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw EReadError(msg::ReadError);
        }
        used += std::size_t(n);
    }
}

// BMP compressions 1 and 2: run-length 8- and 4-bit.
bool isRunLength(const Bitmap& picture)
{
    const std::uint32_t compression = picture.fileInfo().compression;
    return compression == 1 || compression == 2;
}

} // namespace

void savePicture(const Bitmap& paper, const std::string& path, PictureFormat format)
{
    // Everything is encoded before the file is touched, so a failing
    // encoder leaves an earlier file of that name as it was.
    const std::vector<std::uint8_t> bytes = format == PictureFormat::Bmp ? encodeBmp(paper) : encodeJpeg(paper);
    switch (safefile::replace(path, bytes.data(), bytes.size())) {
    case safefile::Failure::None:
        return;
    case safefile::Failure::Create:
        throw EFCreateError(msg::withText(msg::FCreateError, path));
    case safefile::Failure::Write:
        throw EWriteError(msg::WriteError);
    }
}

Bitmap loadPicture(const std::string& path, PictureFormat format, const DisplayFormat& display)
{
    const FileBytes bytes = readWholeFile(path);
    if (format == PictureFormat::Bmp) {
        Bitmap picture = decodeBmp(bytes.data(), bytes.size());
        // Run-length pictures are decoded as the display shows them; the
        // file itself is kept for saving back while nothing is drawn.
        if (isRunLength(picture) && picture.bitsPerPixel() != display.bitsPerPixel)
            return display.converted(picture);
        return picture;
    }
    return decodeJpeg(bytes.data(), bytes.size(), display.isPaletted());
}
