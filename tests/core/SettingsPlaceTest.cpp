#include "files/SettingsPlace.h"

#include "platform/ModulePath.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

// Sets an environment variable for one scope and puts the old value back.
class ScopedVariable {
public:
    // A null value removes the variable for the scope, which is not the same as setting it to an
    // empty text.
    ScopedVariable(const char* name, const char* value) : m_name(name)
    {
        // The old text is copied before the change, because setenv and unsetenv may invalidate the
        // pointer that getenv returned.
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedVariable()
    {
        // A variable that did not exist before is removed again, not left behind empty.
        if (m_old)
            setenv(m_name, m_old->c_str(), 1);
        else
            unsetenv(m_name);
    }
    // A copy would restore the variable a second time, at the end of some other scope.
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char* m_name;
    // Holds no value if the variable was unset, and an empty string if it was set to nothing.
    std::optional<std::string> m_old;
};

using Text = std::optional<std::string>;
const Text unset;

// An executable's place and environment, and where its settings file goes.
struct PlaceCase {
    const char* executable;
    Text xdgConfigHome;
    Text home;
    const char* accountHome;
    const char* fileName;
    bool inConfig;
};

} // namespace

TEST(SettingsPlace, WritableProgramFolderKeepsTheFileBesideTheExecutable)
{
    struct Case {
        const char* executable;
        const char* fileName;
    };
    const Case cases[] = {
        {"/srv/zunpako/Zunpako", "/srv/zunpako/Zunpako.INI"},
        {"/home/u/bin/pad.old.exe", "/home/u/bin/pad.old.INI"},
        {"/home/u/書道/筆", "/home/u/書道/筆.INI"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.executable);
        // Whatever the environment says, a writable folder wins.
        const SettingsPlace place =
            chooseSettingsPlace({c.executable, true, "/home/u/cfg", "/home/u", "/home/account"});
        EXPECT_EQ(place.fileName, c.fileName);
        EXPECT_FALSE(place.makeFolderOnWrite);
    }
}

TEST(SettingsPlace, UnwritableProgramFolderUsesTheUsersConfigurationFolder)
{
    struct Case {
        const char* name;
        PlaceCase place;
    };
    const Case cases[] = {
        {"XDG_CONFIG_HOME set",
         {"/usr/bin/Zunpako", Text("/home/u/cfg"), Text("/home/u"), "", "/home/u/cfg/Zunpako/Zunpako.INI", true}},
        {"XDG_CONFIG_HOME with a trailing slash",
         {"/usr/bin/Zunpako", Text("/home/u/cfg/"), Text("/home/u"), "", "/home/u/cfg/Zunpako/Zunpako.INI", true}},
        {"XDG_CONFIG_HOME without HOME",
         {"/usr/bin/Zunpako", Text("/srv/cfg"), unset, "", "/srv/cfg/Zunpako/Zunpako.INI", true}},
        {"XDG_CONFIG_HOME unset",
         {"/usr/bin/Zunpako", unset, Text("/home/u"), "/home/account", "/home/u/.config/Zunpako/Zunpako.INI", true}},
        {"XDG_CONFIG_HOME empty",
         {"/usr/bin/Zunpako", Text(""), Text("/home/u"), "", "/home/u/.config/Zunpako/Zunpako.INI", true}},
        {"XDG_CONFIG_HOME relative",
         {"/usr/bin/Zunpako", Text("cfg"), Text("/home/u"), "", "/home/u/.config/Zunpako/Zunpako.INI", true}},
        {"XDG_CONFIG_HOME relative with a dot",
         {"/usr/bin/Zunpako", Text("./cfg"), Text("/home/u/"), "", "/home/u/.config/Zunpako/Zunpako.INI", true}},
        {"HOME is the root", {"/usr/bin/Zunpako", unset, Text("/"), "", "/.config/Zunpako/Zunpako.INI", true}},
        {"HOME unset: the account's home",
         {"/usr/bin/Zunpako", unset, unset, "/var/lib/u", "/var/lib/u/.config/Zunpako/Zunpako.INI", true}},
        {"HOME empty: the account's home",
         {"/usr/bin/Zunpako", Text(""), Text(""), "/var/lib/u", "/var/lib/u/.config/Zunpako/Zunpako.INI", true}},
        {"HOME relative: the account's home",
         {"/usr/bin/Zunpako", unset, Text("home/u"), "/var/lib/u", "/var/lib/u/.config/Zunpako/Zunpako.INI", true}},
        {"the file is named after the executable",
         {"/usr/bin/pad.old.exe", Text("/home/u/cfg"), unset, "", "/home/u/cfg/Zunpako/pad.old.INI", true}},
        {"no home folder at all: beside the executable",
         {"/srv/bin/Zunpako", unset, unset, "", "/srv/bin/Zunpako.INI", false}},
        {"a relative account home is no home",
         {"/srv/bin/Zunpako", Text("cfg"), Text("u"), "u", "/srv/bin/Zunpako.INI", false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PlaceCase& p = c.place;
        const SettingsPlace place = chooseSettingsPlace({p.executable, false, p.xdgConfigHome, p.home, p.accountHome});
        EXPECT_EQ(place.fileName, p.fileName);
        EXPECT_EQ(place.makeFolderOnWrite, p.inConfig);
    }
}

// An executable where packages put programs keeps its settings in the
// user's configuration folder even where it may write its own folder and a
// file beside it (root may write /usr/bin): it never writes beside itself.
// A folder that only looks like one of those keeps the rule for copies.
TEST(SettingsPlace, InstalledProgramNeverKeepsItsFileBesideItself)
{
    const PlaceCase cases[] = {
        {"/usr/bin/Zunpako", unset, Text("/root"), "", "/root/.config/Zunpako/Zunpako.INI", true},
        {"/usr/bin/Zunpako", Text("/root/cfg"), Text("/root"), "", "/root/cfg/Zunpako/Zunpako.INI", true},
        {"/usr/bin/Zunpako", unset, unset, "/root", "/root/.config/Zunpako/Zunpako.INI", true},
        {"/usr/local/bin/Zunpako", unset, Text("/home/u"), "", "/home/u/.config/Zunpako/Zunpako.INI", true},
        {"/usr/games/pad.old", unset, Text("/home/u"), "", "/home/u/.config/Zunpako/pad.INI", true},
        {"/opt/zunpako/bin/Zunpako", Text("/home/u/cfg"), unset, "", "/home/u/cfg/Zunpako/Zunpako.INI", true},
        // No home at all: a bare name, which is never written, rather than beside the program.
        {"/usr/bin/Zunpako", unset, unset, "", "Zunpako.INI", false},
        {"/opt/zunpako/Zunpako", Text("cfg"), Text("u"), "u", "Zunpako.INI", false},
        // Look-alikes keep the rule for copies: a writable folder keeps the file beside the executable.
        {"/usrlocal/bin/Zunpako", unset, Text("/home/u"), "", "/usrlocal/bin/Zunpako.INI", false},
        {"/opt2/Zunpako", unset, Text("/home/u"), "", "/opt2/Zunpako.INI", false},
        {"/home/u/usr/bin/Zunpako", unset, Text("/home/u"), "", "/home/u/usr/bin/Zunpako.INI", false},
        {"/usr", unset, Text("/home/u"), "", "/usr.INI", false},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.executable);
        for (const bool fileBeside : {false, true}) {
            const SettingsPlace place =
                chooseSettingsPlace({c.executable, true, c.xdgConfigHome, c.home, c.accountHome, fileBeside});
            EXPECT_EQ(place.fileName, c.fileName);
            EXPECT_EQ(place.makeFolderOnWrite, c.inConfig);
        }
    }
}

// The check on settingsFileName adds .INI to the whole path, which holds as long as the test
// executable's name has no extension to replace.
TEST(SettingsPlace, ContextComesFromThisProcess)
{
    {
        // Both variables last for this block only, so the two checks after the blocks run with the
        // environment the test started with.
        const ScopedVariable xdg("XDG_CONFIG_HOME", "/tmp/zunpako-config");
        const ScopedVariable home("HOME", "/tmp/zunpako-home");
        const SettingsContext context = currentSettingsContext();
        EXPECT_EQ(context.executable, ParamStr0());
        // The tests run from the build folder, which the builder can write.
        EXPECT_TRUE(context.executableFolderWritable);
        EXPECT_EQ(context.xdgConfigHome, std::optional<std::string>("/tmp/zunpako-config"));
        EXPECT_EQ(context.home, std::optional<std::string>("/tmp/zunpako-home"));
        // With a usable HOME the account's home is expected to stay empty; the next block expects
        // it filled once HOME is gone.
        EXPECT_EQ(context.accountHome, "");
    }
    {
        const ScopedVariable xdg("XDG_CONFIG_HOME", nullptr);
        const ScopedVariable home("HOME", nullptr);
        const SettingsContext context = currentSettingsContext();
        EXPECT_EQ(context.xdgConfigHome, std::nullopt);
        EXPECT_EQ(context.home, std::nullopt);
        // Calling front() on an empty string is undefined, so the test has to stop here in that
        // case.
        ASSERT_FALSE(context.accountHome.empty());
        EXPECT_EQ(context.accountHome.front(), '/');
    }
    // This run's choice: the build folder is writable, so beside the executable.
    EXPECT_EQ(settingsFileName(), ParamStr0() + ".INI");
    EXPECT_FALSE(settingsPlace().makeFolderOnWrite);
}

// A settings file the user may write, beside an executable in a folder that
// is not theirs, is the one used (written in place); an executable whose
// path is not known leaves the file in the configuration folder, named after
// the program, and never in the current folder without a stem.
TEST(SettingsPlace, FileBesideAndUnknownExecutable)
{
    struct Case {
        const char* name;
        SettingsContext context;
        const char* fileName;
        bool inConfig;
    };
    const Case cases[] = {
        {"a writable file beside, folder not writable",
         {"/srv/zunpako/Zunpako", false, Text("/home/u/cfg"), Text("/home/u"), "", true},
         "/srv/zunpako/Zunpako.INI",
         false},
        {"no file beside, folder not writable",
         {"/srv/zunpako/Zunpako", false, Text("/home/u/cfg"), Text("/home/u"), "", false},
         "/home/u/cfg/Zunpako/Zunpako.INI",
         true},
        {"executable unknown",
         {"", false, Text("/home/u/cfg"), Text("/home/u"), "", false},
         "/home/u/cfg/Zunpako/Zunpako.INI",
         true},
        {"executable unknown, even if the current folder is writable",
         {"", true, Text(), Text("/home/u"), "", true},
         "/home/u/.config/Zunpako/Zunpako.INI",
         true},
        {"executable unknown, the account's home",
         {"", false, Text(), Text(), "/var/lib/u", false},
         "/var/lib/u/.config/Zunpako/Zunpako.INI",
         true},
        {"executable and home unknown: a name with a stem that is never used",
         {"", false, Text(), Text(), "", false},
         "Zunpako.INI",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SettingsPlace place = chooseSettingsPlace(c.context);
        EXPECT_EQ(place.fileName, c.fileName);
        EXPECT_EQ(place.makeFolderOnWrite, c.inConfig);
    }
}
