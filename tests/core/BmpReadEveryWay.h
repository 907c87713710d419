#pragma once

#include "files/BmpCodec.h"
#include "platform/InputFile.h"
#include "program/Exception.h"
#include "program/Messages.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <exception>
#include <string>
#include <system_error>
#include <typeinfo>

#include <sys/mman.h>
#include <unistd.h>

namespace bmptest {

// What one way of reading gave: the picture with what it said of its file,
// or the error with its kind.
struct ReadOutcome {
    Bitmap picture;
    BmpFileInfo file;
    std::exception_ptr error;
    std::string errorText; // the error's kind and message, "" when loaded
};

template <class Read>
ReadOutcome outcomeOf(Read read)
{
    ReadOutcome outcome;
    try {
        outcome.picture = read(outcome.file);
    } catch (const Exception& e) {
        outcome.error = std::current_exception();
        outcome.errorText = std::string(typeid(e).name()) + ": " + e.what();
        if (const auto* os = dynamic_cast<const EOSError*>(&e))
            outcome.errorText += " (" + std::to_string(os->code()) + ")";
    }
    return outcome;
}

// The bytes as a file of their own (in memory, no folder needed), read with
// readBmpFile and the given head.
inline Bitmap readThroughFile(const std::uint8_t* data, std::size_t size, std::size_t headBytes, BmpFileInfo& info)
{
    const int fd = ::memfd_create("bmp", MFD_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error("memfd_create failed");
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0)
            throw std::runtime_error("write failed");
        done += std::size_t(n);
    }
    const InputFile file("/proc/self/fd/" + std::to_string(fd));
    return readBmpFile(file, &info, headBytes);
}

// Both pictures byte for byte, with everything they said of their file.
inline void expectIdentical(const ReadOutcome& one, const ReadOutcome& other, const std::string& way)
{
    const Bitmap& a = one.picture;
    const Bitmap& b = other.picture;
    ASSERT_EQ(a.width(), b.width()) << way;
    ASSERT_EQ(a.height(), b.height()) << way;
    ASSERT_EQ(a.bitsPerPixel(), b.bitsPerPixel()) << way;
    ASSERT_EQ(a.byteCount(), b.byteCount()) << way;
    EXPECT_TRUE(a.byteCount() == 0 || std::memcmp(a.bits(), b.bits(), a.byteCount()) == 0) << way;
    EXPECT_EQ(a.colorTable(), b.colorTable()) << way;
    EXPECT_EQ(a.masks(), b.masks()) << way;
    const BmpFileInfo& x = one.file;
    const BmpFileInfo& y = other.file;
    EXPECT_EQ(x.modified, y.modified) << way;
    EXPECT_EQ(x.headerSize, y.headerSize) << way;
    EXPECT_EQ(x.compression, y.compression) << way;
    EXPECT_EQ(x.bottomUp, y.bottomUp) << way;
    EXPECT_EQ(x.xPelsPerMeter, y.xPelsPerMeter) << way;
    EXPECT_EQ(x.yPelsPerMeter, y.yPelsPerMeter) << way;
    EXPECT_EQ(x.importantColors, y.importantColors) << way;
    EXPECT_EQ(x.colorTableAboveDepth, y.colorTableAboveDepth) << way;
    EXPECT_EQ(x.originalFile, y.originalFile) << way;
}

// Reads a BMP file every way the program can: from memory, and from a file
// with the usual head, with a head that ends inside the colour table, and
// with one that ends before the info header (so the headers are read from
// the whole file). Every way must give the same picture or the same error;
// the picture, or the error, of the read from memory is handed on, with
// what it said of its file in *file when asked for.
inline Bitmap readBmpEveryWay(const std::uint8_t* data, std::size_t size, BmpFileInfo* file = nullptr)
{
    const ReadOutcome inMemory = outcomeOf([&](BmpFileInfo& info) { return decodeBmp(data, size, &info); });
    const struct {
        const char* way;
        std::size_t headBytes;
    } files[] = {
        {"from a file", 64 * 1024}, {"from a file, head of 60 bytes", 60}, {"from a file, head of 18 bytes", 18}};
    for (const auto& f : files) {
        const ReadOutcome fromFile =
            outcomeOf([&](BmpFileInfo& info) { return readThroughFile(data, size, f.headBytes, info); });
        EXPECT_EQ(fromFile.errorText, inMemory.errorText) << f.way;
        if (!inMemory.error && !fromFile.error)
            expectIdentical(fromFile, inMemory, f.way);
    }
    if (inMemory.error)
        std::rethrow_exception(inMemory.error);
    if (file)
        *file = inMemory.file;
    return inMemory.picture;
}

// How reading a file ends: the picture loads, or the program refuses it
// with one of its three errors.
enum class Outcome { Loads, InvalidGraphic, ReadError, SystemError };

// Reads the bytes every way and expects the refusal named, with the text
// the user is shown for it: a read error, a picture the program cannot
// take, or the system's "out of memory".
inline void expectRefused(const std::uint8_t* data, std::size_t size, Outcome expected)
{
    try {
        readBmpEveryWay(data, size);
        ADD_FAILURE() << "loaded";
    } catch (const EReadError& e) {
        EXPECT_EQ(expected, Outcome::ReadError) << e.what();
        EXPECT_STREQ(e.what(), msg::ReadError);
    } catch (const EInvalidGraphic& e) {
        EXPECT_EQ(expected, Outcome::InvalidGraphic) << e.what();
        EXPECT_STREQ(e.what(), msg::InvalidGraphic);
    } catch (const EOSError& e) {
        EXPECT_EQ(expected, Outcome::SystemError) << e.what();
        EXPECT_EQ(e.code(), ENOMEM);
        EXPECT_EQ(e.message(), msg::osError(ENOMEM, std::generic_category().message(ENOMEM)));
    }
}

} // namespace bmptest
