/*
 * Checks the path functions that find the running program and derive names from its path. Most
 * tests feed a table of strings to one or two functions. ParamStr0 is checked against the file
 * system for the test program itself, and the command search runs against a scratch folder with
 * real files, modes and a symbolic link. Paths are treated as bytes, so Japanese names appear
 * beside plain ones.
 */
#include "platform/ModulePath.h"

#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include <sys/stat.h>

TEST(ModulePath, ChangeFileExtReplacesOnlyTheFileNamesExtension)
{
    struct Case {
        const char* path;
        const char* expected;
    };
    // Only a dot after the last slash starts an extension, so the dots in my.tools and v1.2 stay.
    // Only the last dot counts: pad.old.exe keeps .old. A name without a dot, or an empty one,
    // simply gets the new extension added.
    const Case cases[] = {
        {"/opt/zunpako/Zunpako", "/opt/zunpako/Zunpako.INI"},
        {"/opt/zunpako/pad.exe", "/opt/zunpako/pad.INI"},
        {"/opt/zunpako/pad.old.exe", "/opt/zunpako/pad.old.INI"},
        {"/opt/zunpako/pad.ini", "/opt/zunpako/pad.INI"},
        {"/opt/zunpako/pad.", "/opt/zunpako/pad.INI"},
        {"/home/u/my.tools/Zunpako", "/home/u/my.tools/Zunpako.INI"},
        {"/home/u/v1.2/pad.bin", "/home/u/v1.2/pad.INI"},
        {"/home/u/.config/app", "/home/u/.config/app.INI"},
        {"/home/u/dir/", "/home/u/dir/.INI"},
        {"Zunpako", "Zunpako.INI"},
        {"", ".INI"},
        {"/ホーム/書道/筆.exe", "/ホーム/書道/筆.INI"},
        {"/ホーム/書.道/筆", "/ホーム/書.道/筆.INI"},
        {"/tmp/\xE3\x80\x82", "/tmp/\xE3\x80\x82.INI"}, // "。" holds no "." byte
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ChangeFileExt(c.path, ".INI"), c.expected);
    }
}

// The system names a running executable whose file was replaced or removed
// "<path> (deleted)"; only that trailing mark goes.
TEST(ModulePath, DeletedMarkIsNeverPartOfThePath)
{
    struct Case {
        const char* reported;
        const char* path;
    };
    // The mark must be at the very end and include its leading space. It is taken off once, so a
    // file whose own name ends in " (deleted)" keeps that part. A text that is nothing but the
    // mark stays whole, as removing it would leave an empty path.
    const Case cases[] = {
        {"/usr/bin/Zunpako (deleted)", "/usr/bin/Zunpako"},
        {"/opt/書道/Zunpako (deleted)", "/opt/書道/Zunpako"},
        {"/opt/a (deleted)/Zunpako", "/opt/a (deleted)/Zunpako"},
        {"/usr/bin/Zunpako", "/usr/bin/Zunpako"},
        {"/usr/bin/Zunpako(deleted)", "/usr/bin/Zunpako(deleted)"},
        {"/usr/bin/Zunpako (deleted) (deleted)", "/usr/bin/Zunpako (deleted)"},
        {" (deleted)", " (deleted)"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reported);
        EXPECT_EQ(withoutDeletedMark(c.reported), c.path);
    }
}

TEST(ModulePath, ExecutablePathIsTheRunningFile)
{
    const std::string exe = ParamStr0();
    ASSERT_FALSE(exe.empty());
    EXPECT_EQ(exe.front(), '/');
    // This is the name of the test executable, so renaming the build target means changing it here
    // too.
    EXPECT_EQ(fileNameOf(exe), "core_tests");
    EXPECT_EQ(readExecutablePath(), exe);

    // The running image reads as the same file as the path.
    struct stat byPath {};
    struct stat byImage {};
    ASSERT_EQ(stat(exe.c_str(), &byPath), 0);
    ASSERT_EQ(stat(runningImagePath().c_str(), &byImage), 0);
    // Inode numbers are unique only within one file system, so the device is compared as well.
    EXPECT_EQ(byPath.st_ino, byImage.st_ino);
    EXPECT_EQ(byPath.st_dev, byImage.st_dev);
}

TEST(ModulePath, FolderAndFileNameSplitAtTheLastSlash)
{
    struct Case {
        const char* path;
        const char* folder;
        const char* name;
    };
    // The slash belongs to neither part, except that a file directly under the root has the folder
    // "/". A bare name lies in ".", and a path ending in a slash has an empty file name.
    const Case cases[] = {
        {"/usr/bin/Zunpako", "/usr/bin", "Zunpako"},
        {"/Zunpako", "/", "Zunpako"},
        {"Zunpako", ".", "Zunpako"},
        {"/opt/my.tools/pad.exe", "/opt/my.tools", "pad.exe"},
        {"/usr/bin/", "/usr/bin", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(folderOf(c.path), c.folder);
        EXPECT_EQ(fileNameOf(c.path), c.name);
    }
}

// Without /proc the executable is found as the shell found the command.
TEST(ModulePath, CommandIsFollowedAsTheShellFoundIt)
{
    ScratchFolder dir;
    // The mode is set with chmod after writing, so the umask has no influence on whether a file
    // counts as executable.
    const auto makeFile = [&](const std::string& name, mode_t mode) {
        writeWholeFile(dir.file(name), "#!/bin/sh\n");
        chmod(dir.file(name).c_str(), mode);
    };
    mkdir(dir.file("plain").c_str(), 0755);
    mkdir(dir.file("bin").c_str(), 0755);
    mkdir(dir.file("bin/sub").c_str(), 0755);
    mkdir(dir.file("書道").c_str(), 0755);
    makeFile("plain/Zunpako", 0644); // not executable: the search goes on
    makeFile("bin/Zunpako", 0755);
    makeFile("bin/sub/Zunpako", 0755);
    makeFile("書道/筆", 0755);
    mkdir(dir.file("bin/folder").c_str(), 0755);
    // The link's target is relative and is resolved from the folder that holds the link, not from
    // the current folder.
    symlink("bin/Zunpako", dir.file("linked").c_str());
    const std::string real = dir.file("bin/Zunpako");

    struct Case {
        const char* name;
        std::string command;
        // nullopt means that PATH is not set, which differs from a PATH that is set but empty. In
        // the same way an empty current means that the current folder is unknown, and an empty
        // found that no executable was found.
        std::optional<std::string> path;
        std::string current;
        std::string found;
    };
    const std::optional<std::string> none;
    // A command containing a slash is never looked up in PATH: bin/Zunpako is found from the
    // current folder although PATH names only /nowhere. A bare name is looked up only in PATH, so
    // it is not found even when the current folder holds it.
    const Case cases[] = {
        {"a bare name through PATH", "Zunpako", dir.file("plain") + ":" + dir.file("bin"), "/", real},
        {"the first folder that has it", "Zunpako", dir.file("bin/sub") + ":" + dir.file("bin"), "/",
         dir.file("bin/sub/Zunpako")},
        {"an empty PATH entry is the current folder", "Zunpako", "/nowhere::/else", dir.file("bin"), real},
        {"a relative PATH entry lies in the current folder", "Zunpako", "sub", dir.file("bin"),
         dir.file("bin/sub/Zunpako")},
        {"a name with a slash from the current folder", "bin/Zunpako", std::string("/nowhere"), dir.path(), real},
        {"./ the same", "./Zunpako", none, dir.file("bin"), real},
        {"an absolute name", real, std::string(""), "/", real},
        {"a link is resolved", "linked", dir.path(), "/", real},
        {"a link named with its folder", dir.file("linked"), none, "/", real},
        {"Japanese names", "筆", dir.file("書道"), "/", dir.file("書道/筆")},
        {"not in PATH", "Zunpako", dir.file("plain"), dir.file("bin"), ""},
        {"a folder is no executable", "folder", dir.file("bin"), "/", ""},
        {"a missing file", dir.file("bin/none"), none, "/", ""},
        {"no command", "", dir.file("bin"), "/", ""},
        {"no current folder for a relative name", "bin/Zunpako", none, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(executableFromCommand(c.command, c.path, c.current), c.found);
    }
    // Without PATH the system's default path is searched, as by a shell.
    EXPECT_EQ(executableFromCommand("sh", std::nullopt, "/"), executableFromCommand("/bin/sh", std::nullopt, "/"));
    // Two empty results would also be equal, so the comparison above needs this check. It compares
    // with /bin/sh and not with a fixed text because sh is often a link whose resolved name
    // differs between systems.
    EXPECT_FALSE(executableFromCommand("sh", std::nullopt, "/").empty());
}
