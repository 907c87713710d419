#include "platform/ModulePath.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

#include <sys/stat.h>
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

namespace {

// The system's own default search path, as a shell uses without PATH.
std::string defaultSearchPath()
{
    const std::size_t size = confstr(_CS_PATH, nullptr, 0);
    if (size == 0)
        return "/bin:/usr/bin";
    std::string path(size, '\0');
    confstr(_CS_PATH, path.data(), path.size());
    path.resize(size - 1);
    return path;
}

bool isExecutableFile(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The full path with every link resolved; empty when it names nothing.
std::string resolved(const std::string& path)
{
    const std::unique_ptr<char, decltype(&std::free)> real(realpath(path.c_str(), nullptr), &std::free);
    return real ? std::string(real.get()) : std::string();
}

std::string currentFolder()
{
    std::string folder(PATH_MAX, '\0');
    if (!getcwd(folder.data(), folder.size()))
        return {};
    folder.resize(folder.find('\0'));
    return folder;
}

std::string findExecutable()
{
    const std::string found = readExecutablePath();
    if (!found.empty())
        return found;
    const char* path = std::getenv("PATH");
    return executableFromCommand(program_invocation_name ? program_invocation_name : "",
                                 path ? std::optional<std::string>(path) : std::nullopt, currentFolder());
}

} // namespace

std::string executableFromCommand(const std::string& command, const std::optional<std::string>& path,
                                  const std::string& currentFolder)
{
    if (command.empty())
        return {};
    // A relative folder lies in the current one; without that, it is nowhere.
    const auto inFolder = [&](const std::string& folder) {
        std::string base = folder.empty() || folder == "." ? currentFolder : folder;
        if (!base.empty() && base.front() != '/')
            base = currentFolder.empty() ? std::string() : currentFolder + "/" + base;
        return base.empty() ? std::string() : base + "/" + command;
    };
    if (command.find('/') != std::string::npos) {
        const std::string file = command.front() == '/' ? command : inFolder(".");
        return isExecutableFile(file) ? resolved(file) : std::string();
    }
    const std::string folders = path ? *path : defaultSearchPath();
    std::size_t at = 0;
    for (;;) {
        const std::size_t colon = folders.find(':', at);
        const std::string file =
            inFolder(folders.substr(at, colon == std::string::npos ? std::string::npos : colon - at));
        if (!file.empty() && isExecutableFile(file))
            return resolved(file);
        if (colon == std::string::npos)
            return {};
        at = colon + 1;
    }
}

std::string ParamStr0()
{
    static const std::string path = findExecutable();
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
