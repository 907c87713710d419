#include "platform/ModulePath.h"

#include <gtest/gtest.h>

#include <string>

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

TEST(ModulePath, SettingsFileLiesBesideTheRunningExecutable)
{
    const std::string exe = ParamStr0();
    ASSERT_FALSE(exe.empty());
    EXPECT_EQ(exe.front(), '/');
    EXPECT_EQ(exe.substr(exe.rfind('/') + 1), "core_tests");
    EXPECT_EQ(settingsFileName(), exe + ".INI");
}
