/*
 * Opens a plain file once and reads it by offset with pread, so reads share no file position.
 * Failures of the open and of readSome land in m_error, while readAt only returns false.
 */
#include "platform/InputFile.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

InputFile::InputFile(const std::string& path)
{
    // O_NONBLOCK: a FIFO in the file's place must not hold the open until a
    // writer comes; it is refused below like every other file that is not plain.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        m_error = errno;
        return;
    }
    struct stat st {};
    const bool known = ::fstat(fd, &st) == 0;
    if (!known || !S_ISREG(st.st_mode)) {
        // errno is taken before close, which may overwrite it.
        m_error = known ? EINVAL : errno;
        ::close(fd);
        return;
    }
    m_fd = fd;
    m_size = std::uint64_t(st.st_size);
}

InputFile::~InputFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool InputFile::readAt(std::uint64_t offset, void* out, std::size_t length) const
{
    // Subtracting after the offset check avoids the overflow that offset + length could have: with
    // size 10 and offset 8, length 3 exceeds the 2 left.
    if (m_fd < 0 || offset > m_size || length > m_size - offset)
        return false;
    auto* into = static_cast<unsigned char*>(out);
    std::size_t done = 0;
    while (done < length) {
        const ssize_t n = ::pread(m_fd, into + done, length - done, off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        // 0 here means the file now ends before the size taken at opening.
        if (n <= 0)
            return false;
        done += std::size_t(n);
    }
    return true;
}

long InputFile::readSome(std::uint64_t offset, void* into, std::size_t length)
{
    for (;;) {
        const ssize_t n = ::pread(m_fd, into, length, off_t(offset));
        if (n >= 0)
            return long(n);
        if (errno != EINTR) {
            m_error = errno;
            return -1;
        }
    }
}
