#pragma once

#include <cstddef>
#include <string>

#include <sys/types.h>

namespace safefile {

// Which step of a whole-file replacement failed.
enum class Failure {
    None,
    Create, // the file could not be created: missing or read-only folder, read-only file
    Write   // the data could not be written completely or flushed (the disk is full)
};

// Replaces the whole content of the file at path with data, so that the
// file holds either the old content or all of the new one, never a part.
// The data goes to a temporary file beside the target (beside the link's
// target when path is a symbolic link), is flushed, and is renamed over the
// target, which keeps the old file's permissions. An existing file that is
// not writable counts as a create failure, also for root. A failure leaves
// the old file as it was and no temporary file behind.
Failure replace(const std::string& path, const void* data, std::size_t size);

// True when this process can make and replace files in folder, by the same
// rule replace() applies: the folder exists and may be written and searched.
// Root passes every permission check, so for root a folder without any
// write bit counts as not writable.
bool canCreateFilesIn(const std::string& folder);

// Makes folder and each missing folder above it, every new one with mode
// (narrowed by the umask). True when folder is a folder at the end.
bool makeFolders(const std::string& folder, mode_t mode);

} // namespace safefile
