#include "files/IniFile.h"

#include "ScratchFolder.h"
#include "program/Exception.h"
#include "program/Messages.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

void writeGeometry(TIniFile& ini, std::int32_t top, std::int32_t left, std::int32_t width, std::int32_t height)
{
    ini.WriteInteger("SYSTEM", "Top", top);
    ini.WriteInteger("SYSTEM", "Left", left);
    ini.WriteInteger("SYSTEM", "Width", width);
    ini.WriteInteger("SYSTEM", "Height", height);
}

} // namespace

TEST(IniFile, MissingFileGivesDefaultsAndStaysMissing)
{
    ScratchFolder dir;
    const TIniFile ini(dir.file("Zunpako.INI"));

    EXPECT_EQ(ini.ReadInteger("SYSTEM", "Top", 0), 0);
    EXPECT_EQ(ini.ReadInteger("SYSTEM", "Width", 500), 500);
    EXPECT_EQ(ini.ReadString("SYSTEM", "Top", "none"), "none");
    EXPECT_TRUE(dir.names().empty());
}

TEST(IniFile, ReadIntegerAppliesTheTextRuleKeyByKey)
{
    ScratchFolder dir;
    const std::string path = dir.file("Zunpako.INI");
    writeWholeFile(path, "[SYSTEM]\r\nTop=0x20\r\nLeft=$FFFFFFFF\r\nWidth=abc\r\nHeight=0450\r\n");
    const TIniFile ini(path);

    EXPECT_EQ(ini.ReadInteger("SYSTEM", "Top", 0), 32);
    EXPECT_EQ(ini.ReadInteger("SYSTEM", "Left", 0), -1);
    EXPECT_EQ(ini.ReadInteger("SYSTEM", "Width", 500), 500);
    EXPECT_EQ(ini.ReadInteger("SYSTEM", "Height", 400), 450);
    EXPECT_EQ(ini.ReadInteger("OTHER", "Height", 400), 400);
}

TEST(IniFile, WriteThenReadRoundTrips)
{
    ScratchFolder dir;
    const std::string path = dir.file("Zunpako.INI");
    TIniFile ini(path);

    writeGeometry(ini, -20, INT32_MIN, 700, INT32_MAX);
    writeGeometry(ini, 114, -5, 800, 600);

    EXPECT_EQ(readWholeFile(path), "[SYSTEM]\nTop=114\nLeft=-5\nWidth=800\nHeight=600\n");
    EXPECT_EQ(ini.ReadInteger("SYSTEM", "Left", 0), -5);
    writeGeometry(ini, -20, INT32_MIN, 700, INT32_MAX);
    EXPECT_EQ(ini.ReadInteger("SYSTEM", "Top", 0), -20);
    EXPECT_EQ(ini.ReadInteger("SYSTEM", "Left", 0), INT32_MIN);
    EXPECT_EQ(ini.ReadInteger("SYSTEM", "Height", 0), INT32_MAX);
}

// A read-only file: one key or several, the write raises with the file's
// path and leaves the file, and the folder, as they were.
TEST(IniFile, UnwritableFileRaisesWithItsPathAndKeepsTheFile)
{
    const struct {
        const char* what;
        std::function<void(TIniFile&)> write;
    } writes[] = {
        {"one key", [](TIniFile& ini) { ini.WriteInteger("SYSTEM", "Top", 2); }},
        {"several keys",
         [](TIniFile& ini) {
             ini.WriteIntegers("SYSTEM", {{"Top", 2}, {"Left", 3}});
         }},
    };
    for (const auto& w : writes) {
        SCOPED_TRACE(w.what);
        ScratchFolder dir;
        const std::string path = dir.file("Zunpako.INI");
        const std::string content = "[SYSTEM]\nTop=1\n";
        writeWholeFile(path, content);
        chmod(path.c_str(), 0444);
        TIniFile ini(path);

        try {
            w.write(ini);
            ADD_FAILURE() << "a read-only file was written";
        } catch (const EIniFileException& e) {
            EXPECT_EQ(e.message(), msg::withText(msg::IniWriteError, path));
        }
        EXPECT_EQ(readWholeFile(path), content);
        EXPECT_EQ(dir.names(), std::vector<std::string>{"Zunpako.INI"});
    }
}

TEST(IniFile, MissingFolderRaises)
{
    ScratchFolder dir;
    TIniFile ini(dir.file("gone/Zunpako.INI"));

    EXPECT_THROW(ini.WriteInteger("SYSTEM", "Top", 2), EIniFileException);
}

// The user's configuration folder is made by the first write, private to
// the user; reading a file that is not there yet makes nothing.
TEST(IniFile, MissingFolderIsMadeOnWriteWhenAsked)
{
    ScratchFolder dir;
    mkdir(dir.file("home").c_str(), 0755);
    const std::string path = dir.file("home/.config/Zunpako/Zunpako.INI");
    TIniFile ini(path, TIniFile::MissingFolder::Make);

    EXPECT_EQ(ini.ReadInteger("SYSTEM", "Width", 500), 500);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"home"});

    writeGeometry(ini, 114, -5, 800, 600);

    EXPECT_EQ(readWholeFile(path), "[SYSTEM]\nTop=114\nLeft=-5\nWidth=800\nHeight=600\n");
    EXPECT_EQ(permissionsOf(dir.file("home/.config")), 0700u);
    EXPECT_EQ(permissionsOf(dir.file("home/.config/Zunpako")), 0700u);
    EXPECT_EQ(permissionsOf(dir.file("home")), 0755u);
}

TEST(IniFile, FolderThatCannotBeMadeRaisesWithTheFilesPath)
{
    ScratchFolder dir;
    // A file where the folder should be stops root as well as anyone.
    writeWholeFile(dir.file(".config"), "not a folder");
    const std::string path = dir.file(".config/Zunpako/Zunpako.INI");
    TIniFile ini(path, TIniFile::MissingFolder::Make);

    try {
        ini.WriteInteger("SYSTEM", "Top", 2);
        FAIL() << "a write went through a file in the folder's place";
    } catch (const EIniFileException& e) {
        EXPECT_EQ(e.message(), msg::withText(msg::IniWriteError, path));
    }
    EXPECT_EQ(dir.names(), std::vector<std::string>{".config"});
}

TEST(IniFile, SeveralKeysAreReadAndWrittenAtOnce)
{
    ScratchFolder dir;
    const std::string path = dir.file("Zunpako.INI");
    TIniFile ini(path);
    const TIniFile::Integers defaults = {{"Top", 0}, {"Left", 0}, {"Width", 500}, {"Height", 400}};

    EXPECT_EQ(ini.ReadIntegers("SYSTEM", defaults), (std::vector<std::int32_t>{0, 0, 500, 400}));
    EXPECT_TRUE(dir.names().empty());

    writeWholeFile(path, "[SYSTEM]\r\nTop=0x20\r\nLeft=$FFFFFFFF\r\nWidth=abc\r\n[OTHER]\r\nHeight=450\r\n");
    EXPECT_EQ(ini.ReadIntegers("SYSTEM", defaults), (std::vector<std::int32_t>{32, -1, 500, 400}));

    ini.WriteIntegers("SYSTEM", {{"Top", 114}, {"Left", -5}, {"Width", 800}, {"Height", 600}});
    EXPECT_EQ(readWholeFile(path),
              "[SYSTEM]\r\nTop=114\r\nLeft=-5\r\nWidth=800\r\nHeight=600\r\n[OTHER]\r\nHeight=450\r\n");
    EXPECT_EQ(ini.ReadIntegers("SYSTEM", defaults), (std::vector<std::int32_t>{114, -5, 800, 600}));
    EXPECT_EQ(dir.names(), std::vector<std::string>{"Zunpako.INI"});
}

// A name without a folder would put the settings wherever the program was
// started: it is never read and never written.
TEST(IniFile, NameWithoutAFolderIsNeverReadNorWritten)
{
    ScratchFolder dir;
    writeWholeFile(dir.file("Zunpako.INI"), "[SYSTEM]\nTop=5\n");
    const std::string here = std::filesystem::current_path().string();
    std::filesystem::current_path(dir.path());
    TIniFile ini("Zunpako.INI");

    EXPECT_EQ(ini.ReadInteger("SYSTEM", "Top", 0), 0);
    EXPECT_EQ(ini.ReadIntegers("SYSTEM", {{"Top", 1}}), std::vector<std::int32_t>{1});
    try {
        ini.WriteIntegers("SYSTEM", {{"Top", 2}});
        ADD_FAILURE() << "a file without a folder was written";
    } catch (const EIniFileException& e) {
        EXPECT_EQ(e.message(), msg::withText(msg::IniWriteError, "Zunpako.INI"));
    }
    std::filesystem::current_path(here);
    EXPECT_EQ(readWholeFile(dir.file("Zunpako.INI")), "[SYSTEM]\nTop=5\n");
}
