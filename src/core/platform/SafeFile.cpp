#include "platform/SafeFile.h"

#include "platform/ModulePath.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace safefile {

namespace {

constexpr int MaxLinkHops = 40; // as the kernel's own limit for path lookup
constexpr int MaxTempTries = 100;
constexpr mode_t NewFileMode = 0666; // narrowed by the umask, as any new file
constexpr mode_t AnyWriteBit = S_IWUSR | S_IWGRP | S_IWOTH;
constexpr std::size_t OutputBufferSize = 64 * 1024;
constexpr std::size_t CopyChunk = 64 * 1024;
constexpr std::chrono::milliseconds LockRetry{5};
// A name no user gives a file of their own, so clearing it loses nothing.
constexpr const char* TempSuffix = ".zunpako.tmp";

// The file a write to path really lands in: the end of its chain of
// symbolic links. The rename must replace that file, not the link, or the
// link would be turned into a plain file. An empty result means the chain
// is broken beyond repair (a loop, or a link that cannot be read).
std::string linkTarget(std::string path)
{
    for (int hop = 0; hop < MaxLinkHops; ++hop) {
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path; // a plain file, or a target yet to be created
        std::string target(PATH_MAX, '\0');
        const ssize_t n = readlink(path.c_str(), target.data(), target.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= target.size())
            return {};
        target.resize(static_cast<std::size_t>(n));
        path = target.front() == '/' ? target : folderOf(path) + "/" + target;
    }
    return {};
}

// Root passes every access() check, yet a file or folder without any write
// bit is meant to be left alone by everyone: look at the bits for root.
bool writable(const std::string& path, const struct stat& st)
{
    if (geteuid() == 0)
        return (st.st_mode & AnyWriteBit) != 0;
    return access(path.c_str(), W_OK) == 0;
}

// A file is made in a folder the process may write and search. For root
// the write bits decide as above, and a read-only file system still says no.
bool folderWritable(const std::string& path, const struct stat& st)
{
    if (!S_ISDIR(st.st_mode))
        return false;
    if (geteuid() == 0)
        return (st.st_mode & AnyWriteBit) != 0 && access(path.c_str(), W_OK) == 0;
    return access(path.c_str(), W_OK | X_OK) == 0;
}

bool writeAll(int fd, const void* data, std::size_t size)
{
    auto bytes = static_cast<const unsigned char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// A temporary file beside the target, removed again unless it was renamed.
//
// Under the folder's lock no other copy of the program writes the fixed
// name, so whatever lies there was left by a writer that was killed midway:
// it is cleared and made afresh. Without the lock, or where the name is
// held by a file this process may not remove (another user's, in a shared
// folder), a name of its own is drawn at random.
class TempFile {
public:
    TempFile(const std::string& folder, const std::string& name, bool locked)
    {
        if (locked && openFixed(folder + "/" + temporaryNameOf(name)))
            return;
        std::random_device seed;
        std::mt19937 random(seed());
        for (int attempt = 0; attempt < MaxTempTries; ++attempt) {
            m_path = folder + "/." + name + "." + std::to_string(random() % 1000000000u) + ".tmp";
            m_fd = open(m_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, NewFileMode);
            m_created = m_fd >= 0;
            if (m_created || errno != EEXIST)
                return;
        }
    }
    ~TempFile()
    {
        if (m_fd >= 0)
            close(m_fd);
        if (m_created && !m_renamed)
            unlink(m_path.c_str());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    const std::string& path() const { return m_path; }

    // Closing can report a deferred write error (on network file systems).
    bool closeFile()
    {
        const int fd = m_fd;
        m_fd = -1;
        return close(fd) == 0;
    }
    void markRenamed() { m_renamed = true; }

private:
    // Never opened through a link or over an existing file: the old one is
    // removed first, so nobody else's file is ever truncated through it.
    bool openFixed(const std::string& path)
    {
        unlink(path.c_str());
        m_path = path;
        m_fd = open(m_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, NewFileMode);
        m_created = m_fd >= 0;
        return m_created;
    }

    std::string m_path;
    int m_fd = -1;
    bool m_created = false;
    bool m_renamed = false;
};

// The replacement takes over the old file's permission bits and, where we
// may, its owner, so replacing a file does not change who can read it.
void keepAttributes(int fd, const struct stat& old)
{
    fchmod(fd, old.st_mode & 07777);
    if (fchown(fd, old.st_uid, old.st_gid) != 0) {
        // Only root may give a file away; others keep their own ownership.
    }
}

// The rename is only durable once the folder entry is on disk too.
void syncFolder(const std::string& folder)
{
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    fsync(fd);
    close(fd);
}

// Copies what is left of from, from its current offset, to out.
bool copyRest(int from, Output& out)
{
    std::vector<unsigned char> chunk(CopyChunk);
    for (;;) {
        const ssize_t n = ::read(from, chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        if (!out.write(chunk.data(), std::size_t(n)))
            return false;
    }
}

// An unnamed file in the system's temporary folder: the content of an
// in-place write is made there first, so the producer can still read the
// old file while it works. Gone with its descriptor, whatever happens.
class SpillFile {
public:
    SpillFile() : m_file(std::tmpfile()) {}
    ~SpillFile()
    {
        if (m_file)
            std::fclose(m_file);
    }
    SpillFile(const SpillFile&) = delete;
    SpillFile& operator=(const SpillFile&) = delete;

    bool isOpen() const { return m_file != nullptr; }
    int fd() const { return fileno(m_file); }

private:
    std::FILE* m_file;
};

// Writes the target in place: emptied, written, flushed. write() fills an
// Output over the target.
template <class Write>
Failure writeInPlace(const std::string& target, Write write)
{
    const int fd = open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return Failure::Create;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return Failure::Create;
    }
    Output out(fd);
    const bool written = ftruncate(fd, 0) == 0 && write(out) && out.flush() && fsync(fd) == 0;
    const bool closed = close(fd) == 0;
    return written && closed ? Failure::None : Failure::Write;
}

// Replaces the file at path with what write() puts into an Output, under
// the folder's lock; inPlace() writes the target in place where no
// temporary file can be made beside it.
template <class Write, class InPlace>
Failure replaceUnderLock(const std::string& path, Write write, InPlace inPlace)
{
    const std::string target = linkTarget(path);
    if (target.empty())
        return Failure::Create;
    const std::string folder = folderOf(target);
    const FolderLock lock(folder, FolderLock::Mode::Exclusive);

    struct stat old {};
    const bool exists = stat(target.c_str(), &old) == 0;
    if (exists && (!S_ISREG(old.st_mode) || !writable(target, old)))
        return Failure::Create;

    struct stat folderStat {};
    if (stat(folder.c_str(), &folderStat) == 0 && folderWritable(folder, folderStat)) {
        TempFile temp(folder, fileNameOf(target), lock.held());
        if (temp.isOpen()) {
            if (exists)
                keepAttributes(temp.fd(), old);
            Output out(temp.fd());
            if (!write(out) || !out.flush() || fsync(temp.fd()) != 0 || !temp.closeFile())
                return Failure::Write;
            if (rename(temp.path().c_str(), target.c_str()) != 0)
                return Failure::Create;
            temp.markRenamed();
            syncFolder(folder);
            return Failure::None;
        }
    }
    if (!exists)
        return Failure::Create;
    return inPlace(target);
}

} // namespace

FolderLock::FolderLock(const std::string& folder, Mode mode, std::chrono::milliseconds patience)
{
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    const int operation = (mode == Mode::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB;
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        if (flock(fd, operation) == 0) {
            m_fd = fd;
            return;
        }
        if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(LockRetry);
    }
    close(fd);
}

FolderLock::~FolderLock()
{
    if (m_fd >= 0)
        close(m_fd); // closing lets the lock go
}

FolderLock::FolderLock(FolderLock&& other) noexcept : m_fd(other.m_fd)
{
    other.m_fd = -1;
}

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            close(m_fd);
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

FolderLock lockFolderOf(const std::string& path, FolderLock::Mode mode)
{
    const std::string target = linkTarget(path);
    if (target.empty())
        return FolderLock();
    return FolderLock(folderOf(target), mode);
}

Output::Output(int fd) : m_fd(fd)
{
    m_buffer.reserve(OutputBufferSize);
}

bool Output::write(const void* data, std::size_t size)
{
    if (m_failed)
        return false;
    if (m_buffer.size() + size > OutputBufferSize) {
        if (!flush())
            return false;
        if (size >= OutputBufferSize) {
            m_failed = !writeAll(m_fd, data, size);
            return !m_failed;
        }
    }
    const auto bytes = static_cast<const unsigned char*>(data);
    m_buffer.insert(m_buffer.end(), bytes, bytes + size);
    return true;
}

bool Output::flush()
{
    if (!m_failed && !m_buffer.empty())
        m_failed = !writeAll(m_fd, m_buffer.data(), m_buffer.size());
    m_buffer.clear();
    return !m_failed;
}

Failure replace(const std::string& path, const void* data, std::size_t size)
{
    // The data is in memory already: in place, it goes straight to the target.
    const auto write = [&](Output& out) { return out.write(data, size); };
    return replaceUnderLock(path, write, [&](const std::string& target) { return writeInPlace(target, write); });
}

Failure replaceWith(const std::string& path, const Producer& produce)
{
    const auto inPlace = [&](const std::string& target) {
        SpillFile spill;
        if (!spill.isOpen())
            return Failure::Create;
        Output toSpill(spill.fd());
        if (!produce(toSpill) || !toSpill.flush() || lseek(spill.fd(), 0, SEEK_SET) != 0)
            return Failure::Write;
        return writeInPlace(target, [&](Output& out) { return copyRest(spill.fd(), out); });
    };
    return replaceUnderLock(path, produce, inPlace);
}

std::string temporaryNameOf(const std::string& target)
{
    return "." + fileNameOf(target) + TempSuffix;
}

bool canCreateFilesIn(const std::string& folder)
{
    struct stat st {};
    return stat(folder.c_str(), &st) == 0 && folderWritable(folder, st);
}

bool canWriteInPlace(const std::string& path)
{
    const std::string target = linkTarget(path);
    struct stat st {};
    return !target.empty() && stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode) && writable(target, st);
}

bool makeFolders(const std::string& folder, mode_t mode)
{
    struct stat st {};
    if (stat(folder.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    const std::string parent = folderOf(folder);
    if (parent != folder && !makeFolders(parent, mode))
        return false;
    // Another process may make the same folder at the same moment.
    if (mkdir(folder.c_str(), mode) == 0)
        return true;
    return errno == EEXIST && stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace safefile
