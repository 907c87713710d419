#include "platform/SafeFile.h"

#include "platform/ModulePath.h"

#include <algorithm>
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
// name is taken from the folder dirFd (AT_FDCWD: name is a path).
bool writable(int dirFd, const std::string& name, const struct stat& st)
{
    if (geteuid() == 0)
        return (st.st_mode & AnyWriteBit) != 0;
    return faccessat(dirFd, name.c_str(), W_OK, 0) == 0;
}

// Why the folder at path takes no new file: 0 when it takes them, else the
// error number that says why not. A file is made in a folder the process
// may write and search; for root the write bits decide as above, and a
// read-only file system still says no.
int folderRefusal(const std::string& path, const struct stat& st)
{
    if (!S_ISDIR(st.st_mode))
        return ENOTDIR;
    if (geteuid() == 0 && (st.st_mode & AnyWriteBit) == 0)
        return EACCES;
    const int mode = geteuid() == 0 ? W_OK : W_OK | X_OK;
    return access(path.c_str(), mode) == 0 ? 0 : errno;
}

bool folderWritable(const std::string& path, const struct stat& st)
{
    return folderRefusal(path, st) == 0;
}

// The errors with which a folder itself refuses new files: only then may
// the target be written in place. A full disk, a missing inode, a name the
// system cannot take or a failing device say nothing of the kind, and an
// in-place write there would only empty the old file.
bool refusesNewFiles(int error)
{
    return error == EACCES || error == EPERM || error == EROFS;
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

// FNV-1a, 64 bits: a short tag that follows the whole of a long name.
constexpr std::uint64_t FnvOffsetBasis = 14695981039346656037ull;
constexpr std::uint64_t FnvPrime = 1099511628211ull;

std::uint64_t nameHash(const std::string& name)
{
    std::uint64_t hash = FnvOffsetBasis;
    for (const char c : name) {
        hash ^= static_cast<unsigned char>(c);
        hash *= FnvPrime;
    }
    return hash;
}

std::string hexOf(std::uint64_t value)
{
    constexpr std::size_t HexDigits = 16;
    char text[HexDigits + 1];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

// A byte inside a UTF-8 character, not at its start (10xxxxxx).
bool isContinuationByte(char c)
{
    constexpr unsigned char TopTwoBits = 0xC0;
    constexpr unsigned char Continuation = 0x80;
    return (static_cast<unsigned char>(c) & TopTwoBits) == Continuation;
}

// "." + name + "~" + tag + ".zunpako.tmp", the name cut short (never inside
// a character) so that the whole fits nameMax; a folder whose names are
// too short even for the tag gets the start of it.
std::string taggedName(const std::string& name, const std::string& tag, std::size_t nameMax)
{
    const std::string tail = "~" + tag + TempSuffix;
    if (nameMax < 1 + tail.size())
        return ("." + tag).substr(0, nameMax);
    std::size_t cut = std::min(name.size(), nameMax - 1 - tail.size());
    while (cut > 0 && cut < name.size() && isContinuationByte(name[cut]))
        --cut; // the character starts earlier
    return "." + name.substr(0, cut) + tail;
}

// The one temporary name of a target, as temporaryNameOf() tells it.
std::string fixedTemporaryName(const std::string& name, std::size_t nameMax)
{
    const std::string plain = "." + name + TempSuffix;
    if (plain.size() <= nameMax)
        return plain;
    return taggedName(name, hexOf(nameHash(name)), nameMax);
}

// The longest file name the folder takes.
std::size_t longestNameIn(int dirFd)
{
    const long longest = fpathconf(dirFd, _PC_NAME_MAX);
    return longest > 0 ? std::size_t(longest) : std::size_t(NAME_MAX);
}

// The folder a replacement works in, open for the whole of it: every file
// is made, renamed and written relative to it, so that the only path the
// system must take whole is the folder's own, never a longer one.
class Folder {
public:
    explicit Folder(const std::string& path)
    {
        m_fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_fd < 0) // a folder that may be searched but not read
            m_fd = open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    }
    ~Folder()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    // The rename is only durable once the folder entry is on disk too.
    void sync() const { fsync(m_fd); }

private:
    int m_fd = -1;
};

// A temporary file beside the target, removed again unless it was renamed.
//
// Under the folder's lock no other copy of the program writes the fixed
// name, so whatever lies there was left by a writer that was killed midway:
// it is cleared and made afresh. Without the lock, or where the name is
// held by a file this process may not remove (another user's, in a shared
// folder), a name of its own is drawn at random. Either name fits the
// folder whatever the target's length (see taggedName).
class TempFile {
public:
    TempFile(int dirFd, const std::string& target, bool locked) : m_dirFd(dirFd)
    {
        const std::size_t nameMax = longestNameIn(dirFd);
        if (locked && openFixed(fixedTemporaryName(target, nameMax)))
            return;
        std::random_device seed;
        std::mt19937_64 random(seed());
        for (int attempt = 0; attempt < MaxTempTries; ++attempt) {
            if (create(taggedName(target, hexOf(random()), nameMax)) || m_error != EEXIST)
                return;
        }
    }
    ~TempFile()
    {
        if (m_fd >= 0)
            close(m_fd);
        if (m_created && !m_renamed)
            unlinkat(m_dirFd, m_name.c_str(), 0);
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    const std::string& name() const { return m_name; }
    // Why the file could not be made.
    int error() const { return m_error; }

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
    bool openFixed(const std::string& name)
    {
        unlinkat(m_dirFd, name.c_str(), 0);
        return create(name);
    }

    bool create(const std::string& name)
    {
        m_name = name;
        m_fd = openat(m_dirFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, NewFileMode);
        m_created = m_fd >= 0;
        m_error = m_created ? 0 : errno;
        return m_created;
    }

    int m_dirFd;
    std::string m_name;
    int m_fd = -1;
    int m_error = 0;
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
// Output over the target. Once the target is emptied, a failure leaves it
// cut short, which the answer tells apart from a write that failed before.
template <class Write>
Failure writeInPlace(const Folder& folder, const std::string& name, Write write)
{
    const int fd = openat(folder.fd(), name.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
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
    return written && closed ? Failure::None : Failure::WriteInPlace;
}

// Replaces the file at path with what write() puts into an Output, under
// the folder's lock; inPlace() writes the target in place where the folder
// refuses a temporary file beside it.
template <class Write, class InPlace>
Failure replaceUnderLock(const std::string& path, Write write, InPlace inPlace)
{
    const std::string target = linkTarget(path);
    // The folder's descriptor could reach a target whose whole path is too
    // long for the system; such a file could not be opened again by its name.
    if (target.empty() || target.size() >= std::size_t(PATH_MAX))
        return Failure::Create;
    const std::string folderPath = folderOf(target);
    const std::string name = fileNameOf(target);
    const FolderLock lock(folderPath, FolderLock::Mode::Exclusive);
    const Folder folder(folderPath);
    if (!folder.isOpen())
        return Failure::Create;

    struct stat old {};
    const bool exists = fstatat(folder.fd(), name.c_str(), &old, 0) == 0;
    if (exists && (!S_ISREG(old.st_mode) || !writable(folder.fd(), name, old)))
        return Failure::Create;

    struct stat folderStat {};
    if (fstat(folder.fd(), &folderStat) != 0)
        return Failure::Create;
    int refusal = folderRefusal(folderPath, folderStat);
    if (refusal == 0) {
        TempFile temp(folder.fd(), name, lock.held());
        if (temp.isOpen()) {
            if (exists)
                keepAttributes(temp.fd(), old);
            Output out(temp.fd());
            if (!write(out) || !out.flush() || fsync(temp.fd()) != 0 || !temp.closeFile())
                return Failure::Write;
            if (renameat(folder.fd(), temp.name().c_str(), folder.fd(), name.c_str()) != 0)
                return Failure::Create;
            temp.markRenamed();
            folder.sync();
            return Failure::None;
        }
        refusal = temp.error();
    }
    if (!exists || !refusesNewFiles(refusal))
        return Failure::Create;
    return inPlace(folder, name);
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
    return replaceUnderLock(
        path, write, [&](const Folder& folder, const std::string& name) { return writeInPlace(folder, name, write); });
}

Failure replaceWith(const std::string& path, const Producer& produce)
{
    const auto inPlace = [&](const Folder& folder, const std::string& name) {
        SpillFile spill;
        if (!spill.isOpen())
            return Failure::Create;
        Output toSpill(spill.fd());
        if (!produce(toSpill) || !toSpill.flush() || lseek(spill.fd(), 0, SEEK_SET) != 0)
            return Failure::Write;
        return writeInPlace(folder, name, [&](Output& out) { return copyRest(spill.fd(), out); });
    };
    return replaceUnderLock(path, produce, inPlace);
}

std::string temporaryNameOf(const std::string& target)
{
    const Folder folder(folderOf(target));
    const std::size_t nameMax = folder.isOpen() ? longestNameIn(folder.fd()) : std::size_t(NAME_MAX);
    return fixedTemporaryName(fileNameOf(target), nameMax);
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
    return !target.empty() && stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode) && writable(AT_FDCWD, target, st);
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
