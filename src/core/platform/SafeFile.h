#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace safefile {

// Which step of a whole-file replacement failed.
enum class Failure {
    None,
    Create, // the file could not be created: missing or read-only folder, read-only file
    Write,  // the data could not be made, written completely or flushed (the disk is full)
    // The target was being written in place (its folder refuses new files)
    // when the data could not all be written: it now holds only a part.
    WriteInPlace
};

// An advisory lock (flock) on a folder, held while the object lives. Every
// reader and writer of a file takes it on the folder the file really lies in
// (lockFolderOf), shared to read, exclusive to write, so that a reader never
// sees half of a write and two writers take turns. It leaves nothing behind
// in the folder. A lock that cannot be had within the patience given (a
// folder that cannot be opened, a file system without locks, a holder that
// does not let go) is not held, and the caller goes on without it.
class FolderLock {
public:
    enum class Mode { Shared, Exclusive };
    static constexpr std::chrono::milliseconds DefaultPatience{10000};

    FolderLock() = default;
    FolderLock(const std::string& folder, Mode mode, std::chrono::milliseconds patience = DefaultPatience);
    ~FolderLock();
    FolderLock(FolderLock&& other) noexcept;
    FolderLock& operator=(FolderLock&& other) noexcept;
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    bool held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// The lock of the folder that holds the file a write to path lands in (the
// end of its chain of symbolic links), as replace() takes it.
FolderLock lockFolderOf(const std::string& path, FolderLock::Mode mode);

// Where a producer writes the new content of a file: an open file behind a
// buffer. A failed write is remembered; the replacement then fails.
class Output {
public:
    explicit Output(int fd);
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    bool write(const void* data, std::size_t size);
    bool write(const std::string& text) { return write(text.data(), text.size()); }
    // Writes what the buffer holds; false when any write so far failed.
    bool flush();

private:
    int m_fd;
    bool m_failed = false;
    std::vector<unsigned char> m_buffer;
};

// Writes the whole new content into out; false when it cannot be made.
using Producer = std::function<bool(Output& out)>;

// Replaces the whole content of the file at path with data, so that the
// file holds either the old content or all of the new one, never a part.
// Under the exclusive lock of its folder, the data goes to a temporary file
// beside the target (beside the link's target when path is a symbolic link),
// which is flushed and renamed over the target, keeping the old file's
// permissions. The temporary file is made and renamed relative to the open
// folder, so a target whose own path the system takes always has room for
// it; its name is temporaryNameOf(target). A temporary file that a killed
// writer left under that name is cleared by the next replacement. An
// existing file that is not writable counts as a create failure, also for
// root. A failure leaves the old file as it was and no temporary file behind.
//
// Only where the folder itself refuses new files (it is not the user's, or
// lies on a read-only file system: EACCES, EPERM, EROFS) but the target
// itself may be written, it is written in place: emptied, written and
// flushed, as a program that opens it create-always does. Such a write is
// not atomic; a failure then leaves the bytes written so far and answers
// WriteInPlace. A temporary file that cannot be made for any other reason
// (a full disk, no inode left, a failing device) fails the replacement and
// leaves the target untouched.
Failure replace(const std::string& path, const void* data, std::size_t size);

// The same with the content made by produce, which runs under the lock and
// may read the old file at path: the new content is never written over the
// old one while produce still reads it. A produce that returns false fails
// the replacement as a write failure, the old file untouched.
Failure replaceWith(const std::string& path, const Producer& produce);

// The name of the temporary file a replacement of the file at target uses,
// in target's folder: ".<name>.zunpako.tmp" where that fits the longest name
// the folder takes (NAME_MAX); for a longer name, its start (cut between
// characters) + "~" + 16 hex digits of a 64-bit FNV-1a hash of the whole
// name + ".zunpako.tmp". So it always fits, and each target keeps the same
// one from one write to the next.
std::string temporaryNameOf(const std::string& target);

// True when this process can make and replace files in folder, by the same
// rule replace() applies: the folder exists and may be written and searched.
// Root passes every permission check, so for root a folder without any
// write bit counts as not writable.
bool canCreateFilesIn(const std::string& folder);

// True when path names an existing plain file that replace() may write in
// place: the process may write it (for root: it has a write bit).
bool canWriteInPlace(const std::string& path);

// Makes folder and each missing folder above it, every new one with mode
// (narrowed by the umask). True when folder is a folder at the end.
bool makeFolders(const std::string& folder, mode_t mode);

} // namespace safefile
