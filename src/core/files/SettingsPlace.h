#pragma once

#include <optional>
#include <string>

// Where the settings file lives. An installed program (an executable under
// /usr/ or /opt/, where packages put programs) keeps it in the user's own
// configuration folder, whoever runs it, root included:
//   $XDG_CONFIG_HOME/Zunpako/<executable's name>.INI, or, when that variable
//   is unset, empty or not an absolute path,
//   $HOME/.config/Zunpako/<executable's name>.INI, HOME falling back to the
//   home folder of the user's account.
// Any other copy (a portable one, the build folder) keeps the file beside
// the executable, named after it with the extension ".INI", when the user
// may write that folder, or when the folder is not the user's but holds
// such a file the user may write (it is then written in place); otherwise
// it too uses the configuration folder.
// The place is chosen once per run, so the read at start and the write at
// close meet the same file. When the executable's path is not known at
// all, the file is Zunpako.INI in the configuration folder, never a name
// without a stem in the current folder.

// What the choice depends on, gathered from the system at start-up.
struct SettingsContext {
    std::string executable; // the executable's full path
    bool executableFolderWritable = false;
    std::optional<std::string> xdgConfigHome; // XDG_CONFIG_HOME, if set
    std::optional<std::string> home;          // HOME, if set
    std::string accountHome;                  // the account's home folder; only looked up when HOME is no absolute path
    bool fileBesideWritable = false;          // the settings file beside the executable exists and may be written
};

struct SettingsPlace {
    std::string fileName;
    // The file is in the user's configuration folder, which the first write
    // makes where missing; the folder beside the executable is never made.
    bool makeFolderOnWrite = false;
};

// The folder, under the configuration folder, that holds the settings file.
inline constexpr const char* SettingsFolderName = "Zunpako";

// The rule above, for the given context. Without any usable home folder the
// file of a copy that is not installed stays beside the executable, where a
// write then reports its error; an installed copy, or one whose executable
// is not known, then gets the bare file name, which a write refuses by name.
SettingsPlace chooseSettingsPlace(const SettingsContext& context);

// The context of this process: its executable, whether that folder is
// writable, and its environment.
SettingsContext currentSettingsContext();

// The place chosen for this run, on the first call; main() asks first
// thing, together with the executable's path.
const SettingsPlace& settingsPlace();

// The settings file of this run: settingsPlace().fileName.
std::string settingsFileName();
