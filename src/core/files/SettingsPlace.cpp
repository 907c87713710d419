#include "files/SettingsPlace.h"

#include "platform/ModulePath.h"
#include "platform/SafeFile.h"

#include <cstdlib>
#include <string>

#include <pwd.h>
#include <unistd.h>

namespace {

constexpr const char* SettingsExtension = ".INI";
constexpr const char* DefaultConfigFolder = ".config";
// Where packages put programs: what lies there belongs to the system,
// whoever may write it (root may write /usr/bin, and apt would leave a
// settings file there behind).
constexpr const char* InstalledFolders[] = {"/usr/", "/opt/"};

bool isInstalled(const std::string& executable)
{
    for (const char* folder : InstalledFolders) {
        if (executable.compare(0, std::char_traits<char>::length(folder), folder) == 0)
            return true;
    }
    return false;
}

// The order of the tests matters: front() needs a string that is there and not empty.
bool isAbsolute(const std::optional<std::string>& path)
{
    return path && !path->empty() && path->front() == '/';
}

// folder + "/" + name, without doubling the "/" of a folder that ends in one.
std::string joined(std::string folder, const std::string& name)
{
    // A folder of "/" is stripped to nothing, so "/" and ".config" still give "/.config".
    while (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    return folder + "/" + name;
}

std::optional<std::string> environment(const char* name)
{
    const char* value = std::getenv(name);
    if (!value)
        return std::nullopt;
    return std::string(value);
}

std::string accountHome()
{
    // getpwuid() returns null for a user without an entry, and its storage may be overwritten by
    // the next lookup, hence the copy into a string.
    const passwd* account = getpwuid(geteuid());
    return account && account->pw_dir ? account->pw_dir : "";
}

// The user's configuration folder, or nothing when no home folder is known.
std::optional<std::string> configFolder(const SettingsContext& context)
{
    if (isAbsolute(context.xdgConfigHome))
        return *context.xdgConfigHome;
    if (isAbsolute(context.home))
        return joined(*context.home, DefaultConfigFolder);
    if (isAbsolute(std::optional<std::string>(context.accountHome)))
        return joined(context.accountHome, DefaultConfigFolder);
    return std::nullopt;
}

} // namespace

SettingsPlace chooseSettingsPlace(const SettingsContext& context)
{
    const std::optional<std::string> config = configFolder(context);
    // Where the executable cannot be found, its name is not known either:
    // the file is named after the program, in the configuration folder.
    if (context.executable.empty()) {
        const std::string name = std::string(SettingsFolderName) + SettingsExtension;
        if (!config)
            return {name, false};
        return {joined(joined(*config, SettingsFolderName), name), true};
    }
    const std::string besideExecutable = ChangeFileExt(context.executable, SettingsExtension);
    const std::string inConfig = fileNameOf(besideExecutable);
    if (isInstalled(context.executable)) {
        // Never beside an installed program: without a home folder there
        // is no place at all, and the name alone is never written.
        if (!config)
            return {inConfig, false};
        return {joined(joined(*config, SettingsFolderName), inConfig), true};
    }
    if (context.executableFolderWritable || context.fileBesideWritable)
        return {besideExecutable, false};
    if (!config)
        return {besideExecutable, false};
    return {joined(joined(*config, SettingsFolderName), inConfig), true};
}

SettingsContext currentSettingsContext()
{
    SettingsContext context;
    context.executable = ParamStr0();
    if (!context.executable.empty()) {
        context.executableFolderWritable = safefile::canCreateFilesIn(folderOf(context.executable));
        context.fileBesideWritable = safefile::canWriteInPlace(ChangeFileExt(context.executable, SettingsExtension));
    }
    context.xdgConfigHome = environment("XDG_CONFIG_HOME");
    context.home = environment("HOME");
    // configFolder() looks at accountHome only after rejecting home, by this same test, so the two
    // must stay in step.
    if (!isAbsolute(context.home))
        context.accountHome = accountHome();
    return context;
}

const SettingsPlace& settingsPlace()
{
    // Initialised on the first call only; later changes to HOME or to folder permissions do not
    // move the file.
    static const SettingsPlace place = chooseSettingsPlace(currentSettingsContext());
    return place;
}

std::string settingsFileName()
{
    return settingsPlace().fileName;
}
