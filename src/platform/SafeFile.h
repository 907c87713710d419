#pragma once

#include <cstddef>
#include <string>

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

} // namespace safefile
