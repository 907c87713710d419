// libFuzzer target: the BMP reader, and the writer on whatever it accepts.
//
// A file the reader accepts must come back from the writer as a file the
// reader accepts again, the same size and depth. The same bytes read as a
// file, with the headers in a head of varying length, must give the same
// picture or the same error as read from memory.
#include "files/BmpCodec.h"
#include "platform/InputFile.h"
#include "program/Exception.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <typeinfo>

#include <sys/mman.h>
#include <unistd.h>

namespace {

// Decoding costs time in proportion to the picture's size, up to the pixel
// cap, which the core tests cover; the fuzzer looks for what else an input
// can do, so it skips pictures above a few million pixels that the header
// declares. Either header form: the core header's 16-bit sizes or the
// later headers' 32-bit ones.
constexpr std::int64_t FuzzPixels = 4 * 1024 * 1024;

bool declaresHugePicture(const std::uint8_t* data, std::size_t size)
{
    if (size < 26)
        return false;
    std::uint32_t headerSize;
    std::memcpy(&headerSize, data + 14, 4);
    std::int64_t width, height;
    if (headerSize == 12) {
        std::uint16_t w, h;
        std::memcpy(&w, data + 18, 2);
        std::memcpy(&h, data + 20, 2);
        width = w;
        height = h;
    } else {
        std::int32_t w, h;
        std::memcpy(&w, data + 18, 4);
        std::memcpy(&h, data + 22, 4);
        width = w < 0 ? -std::int64_t(w) : w;
        height = h < 0 ? -std::int64_t(h) : h;
    }
    return width * height > FuzzPixels;
}

// One file in memory for every input, rewritten each time.
int inputFile()
{
    static const int fd = ::memfd_create("bmp", MFD_CLOEXEC);
    return fd;
}

// What one read gave: the picture with what it said of its file.
struct Read {
    Bitmap picture;
    BmpFileInfo file;
};

// The kind and message of the error a read throws, "" when it loads.
template <class ReadFn>
std::string errorOf(ReadFn read, Read& result)
{
    try {
        result.picture = read(result.file);
    } catch (const Exception& e) {
        return std::string(typeid(e).name()) + e.what();
    }
    return {};
}

bool sameRead(const Read& x, const Read& y)
{
    const Bitmap& a = x.picture;
    const Bitmap& b = y.picture;
    return a.width() == b.width() && a.height() == b.height() && a.bitsPerPixel() == b.bitsPerPixel() &&
           a.byteCount() == b.byteCount() &&
           (a.byteCount() == 0 || std::memcmp(a.bits(), b.bits(), a.byteCount()) == 0) &&
           a.colorTable() == b.colorTable() && a.masks() == b.masks() && x.file.originalFile == y.file.originalFile &&
           x.file.bottomUp == y.file.bottomUp;
}

// The input read as a file; the head is anything from the file header on,
// so that the headers and colour table sometimes fit and sometimes not.
std::string readAsFile(const std::uint8_t* data, std::size_t size, Read& result)
{
    const int fd = inputFile();
    if (fd < 0 || ::ftruncate(fd, 0) != 0 || ::pwrite(fd, data, size, 0) != ssize_t(size))
        std::abort();
    const std::size_t head = 14 + (size == 0 ? 0 : data[size - 1]) * 8;
    const InputFile file("/proc/self/fd/" + std::to_string(fd));
    return errorOf([&](BmpFileInfo& info) { return readBmpFile(file, &info, head); }, result);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (declaresHugePicture(data, size))
        return -1; // kept out of the corpus
    Read inMemory;
    const std::string error = errorOf([&](BmpFileInfo& info) { return decodeBmp(data, size, &info); }, inMemory);
    Read fromFile;
    if (readAsFile(data, size, fromFile) != error || (error.empty() && !sameRead(fromFile, inMemory)))
        std::abort();
    if (!error.empty())
        return 0; // refused with the user's message: the wanted outcome
    const Bitmap& picture = inMemory.picture;
    const std::vector<std::uint8_t> file = encodeBmp(picture, inMemory.file);
    const Bitmap again = decodeBmp(file.data(), file.size());
    if (again.width() != picture.width() || again.height() != picture.height() ||
        again.bitsPerPixel() != picture.bitsPerPixel())
        std::abort();
    return 0;
}
