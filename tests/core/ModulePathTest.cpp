#include "platform/ModulePath.h"

#include <gtest/gtest.h>

#include <string>

#include <sys/stat.h>

TEST(ModulePath, ChangeFileExtReplacesOnlyTheFileNamesExtension)
{
    struct Case {
        const char* path;
        const char* expected;
    };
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
    EXPECT_EQ(fileNameOf(exe), "core_tests");
    EXPECT_EQ(readExecutablePath(), exe);

    // The running image reads as the same file as the path.
    struct stat byPath {};
    struct stat byImage {};
    ASSERT_EQ(stat(exe.c_str(), &byPath), 0);
    ASSERT_EQ(stat(runningImagePath().c_str(), &byImage), 0);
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
