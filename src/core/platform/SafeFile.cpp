#include "platform/SafeFile.h"

#include "platform/ModulePath.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <random>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace safefile {

namespace {

constexpr int MaxLinkHops = 40; // as the kernel's own limit for path lookup
constexpr int MaxTempTries = 100;
constexpr mode_t NewFileMode = 0666; // narrowed by the umask, as any new file
constexpr mode_t AnyWriteBit = S_IWUSR | S_IWGRP | S_IWOTH;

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

// An open temporary file that is removed again unless it was renamed.
class TempFile {
public:
    explicit TempFile(const std::string& folder, const std::string& name)
    {
        std::random_device seed;
        std::mt19937 random(seed());
        for (int attempt = 0; attempt < MaxTempTries; ++attempt) {
            m_path = folder + "/." + name + "." + std::to_string(random() % 1000000000u) + ".tmp";
            m_fd = open(m_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, NewFileMode);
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
    std::string m_path;
    int m_fd = -1;
    bool m_created = false;
    bool m_renamed = false;
};

bool writeAll(int fd, const void* data, std::size_t size)
{
    auto bytes = static_cast<const unsigned char*>(data);
    while (size > 0) {
        const ssize_t n = write(fd, bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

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

} // namespace

Failure replace(const std::string& path, const void* data, std::size_t size)
{
    const std::string target = linkTarget(path);
    if (target.empty())
        return Failure::Create;
    const std::string folder = folderOf(target);

    struct stat folderStat {};
    if (stat(folder.c_str(), &folderStat) != 0 || !folderWritable(folder, folderStat))
        return Failure::Create;

    struct stat old {};
    const bool exists = stat(target.c_str(), &old) == 0;
    if (exists && (!S_ISREG(old.st_mode) || !writable(target, old)))
        return Failure::Create;

    TempFile temp(folder, fileNameOf(target));
    if (!temp.isOpen())
        return Failure::Create;
    if (exists)
        keepAttributes(temp.fd(), old);

    if (!writeAll(temp.fd(), data, size) || fsync(temp.fd()) != 0 || !temp.closeFile())
        return Failure::Write;
    if (rename(temp.path().c_str(), target.c_str()) != 0)
        return Failure::Create;
    temp.markRenamed();
    syncFolder(folder);
    return Failure::None;
}

bool canCreateFilesIn(const std::string& folder)
{
    struct stat st {};
    return stat(folder.c_str(), &st) == 0 && folderWritable(folder, st);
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
