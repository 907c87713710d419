#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

// A plain file opened for reading; the descriptor closes with the object.
//
// Opening never throws and never waits: a path that names no plain file (a
// folder, a FIFO, a device) is refused like a missing one, and error() says
// why. Each caller turns that number into its own answer: an exception with
// the user's message, an empty value, or false.
class InputFile {
public:
    explicit InputFile(const std::string& path);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // 0 while the file is open and readAll has not failed; otherwise the
    // system's error number of the open or of that read, EINVAL for a path
    // that names no plain file.
    int error() const { return m_error; }
    bool isOpen() const { return m_fd >= 0; }
    // The size when the file was opened.
    std::uint64_t size() const { return m_size; }

    // Fills out with the length bytes at offset. False when they do not all
    // lie within size() or a read fails.
    bool readAt(std::uint64_t offset, void* out, std::size_t length) const;

    // The whole file from its start, however it has grown or shrunk since it
    // was opened, into bytes (a std::string or a vector of bytes). 0 on
    // success, else error() and bytes as they were.
    template <class Bytes>
    int readAll(Bytes& bytes);

    // One read at offset, again when a signal cuts it short: the bytes
    // read, 0 at the end, -1 with error() set. For reading a file of any
    // size through a buffer of one's own.
    long readSome(std::uint64_t offset, void* into, std::size_t length);

private:
    int m_fd = -1;
    int m_error = 0;
    std::uint64_t m_size = 0;
};

// The whole file at path into bytes; 0 on success, else the error number as
// InputFile::error() gives it.
template <class Bytes>
int readWholeFile(const std::string& path, Bytes& bytes)
{
    InputFile file(path);
    return file.readAll(bytes);
}

template <class Bytes>
int InputFile::readAll(Bytes& bytes)
{
    constexpr std::size_t MinReadSize = std::size_t(1) << 16;
    if (m_fd < 0)
        return m_error;
    // The size is a hint only: the file may change while it is read. One
    // byte more than it says, so that the end shows without growing.
    Bytes read(std::max<std::size_t>(std::size_t(m_size) + 1, MinReadSize), typename Bytes::value_type());
    std::size_t used = 0;
    for (;;) {
        if (used == read.size())
            read.resize(read.size() * 2);
        const long n = readSome(used, &read[used], read.size() - used);
        if (n < 0)
            return m_error;
        if (n == 0)
            break;
        used += std::size_t(n);
    }
    read.resize(used);
    bytes = std::move(read);
    return 0;
}
