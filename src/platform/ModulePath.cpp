#include "platform/ModulePath.h"

#include <unistd.h>

namespace {

constexpr std::size_t InitialPathBuffer = 256;
constexpr std::size_t MaxPathBuffer = 1 << 16;
constexpr const char* SettingsExtension = ".INI";

} // namespace

std::string ParamStr0()
{
    // readlink does not say whether it cut the path short; a result that
    // fills the whole buffer may have been, so try again with a larger one.
    for (std::size_t size = InitialPathBuffer; size <= MaxPathBuffer; size *= 2) {
        std::string path(size, '\0');
        const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
        if (n < 0)
            return {};
        if (static_cast<std::size_t>(n) < size) {
            path.resize(static_cast<std::size_t>(n));
            return path;
        }
    }
    return {};
}

std::string ChangeFileExt(const std::string& path, const std::string& ext)
{
    // Bytes of a multi-byte UTF-8 character are all 0x80 or above, so they
    // can never be taken for "." or "/".
    const auto at = path.find_last_of("./");
    if (at != std::string::npos && path[at] == '.')
        return path.substr(0, at) + ext;
    return path + ext;
}

std::string settingsFileName()
{
    return ChangeFileExt(ParamStr0(), SettingsExtension);
}
