#include "platform/ModulePath.h"

#include <unistd.h>

namespace {

constexpr std::size_t InitialPathBuffer = 256;
constexpr std::size_t MaxPathBuffer = 1 << 16;
constexpr const char* SelfLink = "/proc/self/exe";
constexpr const char* DeletedMark = " (deleted)";

} // namespace

std::string withoutDeletedMark(std::string path)
{
    const std::string mark = DeletedMark;
    if (path.size() > mark.size() && path.compare(path.size() - mark.size(), mark.size(), mark) == 0)
        path.resize(path.size() - mark.size());
    return path;
}

std::string readExecutablePath()
{
    // readlink does not say whether it cut the path short; a result that
    // fills the whole buffer may have been, so try again with a larger one.
    for (std::size_t size = InitialPathBuffer; size <= MaxPathBuffer; size *= 2) {
        std::string path(size, '\0');
        const ssize_t n = readlink(SelfLink, path.data(), path.size());
        if (n < 0)
            return {};
        if (static_cast<std::size_t>(n) < size) {
            path.resize(static_cast<std::size_t>(n));
            return withoutDeletedMark(path);
        }
    }
    return {};
}

std::string ParamStr0()
{
    static const std::string path = readExecutablePath();
    return path;
}

std::string runningImagePath()
{
    // The link opens the file the program was started from, even when
    // another file now has its name or it has no name at all.
    if (access(SelfLink, R_OK) == 0)
        return SelfLink;
    return ParamStr0();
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

std::string folderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string fileNameOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
