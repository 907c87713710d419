// libFuzzer target: the version-record walker. An input that starts like an
// ELF file is read as an executable, section headers first; anything else is
// taken as the record itself.
#include "files/VersionInfo.h"

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

using namespace versioninfo;

namespace {

const char* const Paths[] = {"\\", "\\VarFileInfo\\Translation", "\\StringFileInfo\\041103A4\\FileVersion",
                             "\\StringFileInfo\\040904B0\\ProductName"};

void walkRecord(const std::uint8_t* data, std::size_t size)
{
    // A copy of exactly the record's size, so that a read past its end is a
    // sanitizer report rather than a read of the fuzzer's own buffer.
    const std::vector<std::uint8_t> record(data, data + size);
    for (const char* path : Paths) {
        const std::optional<VersionValue> value = VerQueryValue(record.data(), record.size(), path);
        if (!value)
            continue;
        // The value lies inside the record, whatever its type.
        if (value->data < record.data() || value->size > std::size_t(record.data() + record.size() - value->data))
            std::abort();
        versionText(*value);
    }
    fileVersionFromRecord(record.data(), record.size());
}

void readExecutable(const std::uint8_t* data, std::size_t size)
{
    const int fd = memfd_create("executable", MFD_CLOEXEC);
    if (fd < 0 || write(fd, data, size) != ssize_t(size))
        std::abort();
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    std::uint32_t handle = 0;
    const std::uint32_t recordSize = GetFileVersionInfoSize(path, &handle);
    if (recordSize > size)
        std::abort();
    fileVersionString(path);
    close(fd);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size >= 4 && std::memcmp(data,
                                 "\x7F"
                                 "ELF",
                                 4) == 0)
        readExecutable(data, size);
    else
        walkRecord(data, size);
    return 0;
}
