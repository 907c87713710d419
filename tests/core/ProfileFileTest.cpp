#include "files/ProfileFile.h"

#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include <sys/stat.h>

namespace {

struct ReadCase {
    const char* name;
    const char* content;
    const char* section;
    const char* key;
    std::optional<std::string> value;
};

const ReadCase readCases[] = {
    {"plain", "[SYSTEM]\nTop=114\n", "SYSTEM", "Top", "114"},
    {"CRLF lines", "[SYSTEM]\r\nTop=114\r\nLeft=7\r\n", "SYSTEM", "Left", "7"},
    {"last line without a break", "[SYSTEM]\nTop=114", "SYSTEM", "Top", "114"},
    {"section case", "[system]\nTop=1\n", "SYSTEM", "Top", "1"},
    {"key case", "[SYSTEM]\nTOP=1\n", "SYSTEM", "Top", "1"},
    {"blanks around names and =", "  [ SYSTEM ]  \n\t Top \t=  12 \t\n", "SYSTEM", "Top", "12"},
    {"empty value", "[SYSTEM]\nTop=\n", "SYSTEM", "Top", ""},
    {"value with =", "[S]\nk=a=b\n", "S", "k", "a=b"},
    {"double quotes", "[SYSTEM]\nTop=\"42\"\n", "SYSTEM", "Top", "42"},
    {"single quotes", "[SYSTEM]\nTop='42'\n", "SYSTEM", "Top", "42"},
    {"quotes keep inner blanks", "[S]\nk=\" a \"\n", "S", "k", " a "},
    {"unmatched quotes kept", "[SYSTEM]\nTop=\"42'\n", "SYSTEM", "Top", "\"42'"},
    {"lone quote kept", "[S]\nk=\"\n", "S", "k", "\""},
    {"comment is no key", "[SYSTEM]\n;Top=5\n", "SYSTEM", "Top", std::nullopt},
    {"comment skipped", "[SYSTEM]\n; Top=5\nTop=6\n", "SYSTEM", "Top", "6"},
    {"commented section is no section", ";[SYSTEM]\nTop=5\n", "SYSTEM", "Top", std::nullopt},
    {"first duplicate key wins", "[SYSTEM]\nTop=1\nTop=2\n", "SYSTEM", "Top", "1"},
    {"first duplicate section wins", "[SYSTEM]\nLeft=1\n[SYSTEM]\nTop=2\n", "SYSTEM", "Top",
     std::nullopt},
    {"key of another section", "[OTHER]\nTop=1\n[SYSTEM]\nLeft=2\n", "SYSTEM", "Top", std::nullopt},
    {"key before any section", "Top=1\n[SYSTEM]\n", "SYSTEM", "Top", std::nullopt},
    {"line without =", "[SYSTEM]\nTop\nTop=3\n", "SYSTEM", "Top", "3"},
    {"section prefix only", "[SYSTEMS]\nTop=1\n", "SYSTEM", "Top", std::nullopt},
    {"key prefix only", "[SYSTEM]\nTopX=1\n", "SYSTEM", "Top", std::nullopt},
    {"header without ]", "[SYSTEM\nTop=1\n", "SYSTEM", "Top", std::nullopt},
    {"UTF-8 byte order mark", "\xEF\xBB\xBF[SYSTEM]\nTop=9\n", "SYSTEM", "Top", "9"},
    {"Japanese text", "[設定]\n名前=筆\n", "設定", "名前", "筆"},
    {"empty text", "", "SYSTEM", "Top", std::nullopt},
};

struct WriteCase {
    const char* name;
    const char* before;
    const char* section;
    const char* key;
    const char* value;
    const char* after;
};

const WriteCase writeCases[] = {
    {"empty text", "", "SYSTEM", "Top", "114", "[SYSTEM]\nTop=114\n"},
    {"new key after the last one", "[SYSTEM]\nTop=1\n", "SYSTEM", "Left", "2",
     "[SYSTEM]\nTop=1\nLeft=2\n"},
    {"existing key replaced in place", "[SYSTEM]\nTop=1\nLeft=2\n", "SYSTEM", "Top", "-20",
     "[SYSTEM]\nTop=-20\nLeft=2\n"},
    {"key spelling of the file kept", "[system]\n  TOP = 1 \n", "SYSTEM", "Top", "5",
     "[system]\nTOP=5\n"},
    {"only the first duplicate changes", "[S]\nk=1\nk=2\n", "S", "k", "3", "[S]\nk=3\nk=2\n"},
    {"new key at the end of its section, before the blank line",
     "; settings\n[SYSTEM]\nTop=1\n\n[OTHER]\nx=y\n", "SYSTEM", "Left", "2",
     "; settings\n[SYSTEM]\nTop=1\nLeft=2\n\n[OTHER]\nx=y\n"},
    {"comments and other sections kept", "[A]\n; note\na=1\n[SYSTEM]\n;Top=9\nLeft=3\n[B]\nb=2\n",
     "SYSTEM", "Top", "4", "[A]\n; note\na=1\n[SYSTEM]\n;Top=9\nLeft=3\nTop=4\n[B]\nb=2\n"},
    {"new section at the end of the file", "[A]\na=1\n", "SYSTEM", "Top", "0",
     "[A]\na=1\n\n[SYSTEM]\nTop=0\n"},
    {"new section after a trailing blank line", "[A]\na=1\n\n", "SYSTEM", "Top", "0",
     "[A]\na=1\n\n[SYSTEM]\nTop=0\n"},
    {"CRLF kept for a new key", "[SYSTEM]\r\nTop=1\r\n", "SYSTEM", "Left", "2",
     "[SYSTEM]\r\nTop=1\r\nLeft=2\r\n"},
    {"CRLF kept for a new section", "[A]\r\na=1\r\n", "SYSTEM", "Top", "0",
     "[A]\r\na=1\r\n\r\n[SYSTEM]\r\nTop=0\r\n"},
    {"CRLF kept for a replaced key", "[SYSTEM]\r\nTop=1\r\nLeft=2\r\n", "SYSTEM", "Top", "3",
     "[SYSTEM]\r\nTop=3\r\nLeft=2\r\n"},
    {"last line without a break", "[SYSTEM]\nTop=1", "SYSTEM", "Left", "2",
     "[SYSTEM]\nTop=1\nLeft=2\n"},
    {"empty section gets its first key", "[SYSTEM]\n[B]\n", "SYSTEM", "Top", "1",
     "[SYSTEM]\nTop=1\n[B]\n"},
    {"byte order mark kept", "\xEF\xBB\xBF[SYSTEM]\nTop=1\n", "SYSTEM", "Top", "2",
     "\xEF\xBB\xBF[SYSTEM]\nTop=2\n"},
};

} // namespace

TEST(ProfileFile, ReadsByProfileConventions)
{
    for (const ReadCase& c : readCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(profileValue(c.content, c.section, c.key), c.value);
    }
}

TEST(ProfileFile, WriteChangesOnlyItsKey)
{
    for (const WriteCase& c : writeCases) {
        SCOPED_TRACE(c.name);
        const std::string after = withProfileValue(c.before, c.section, c.key, c.value);
        EXPECT_EQ(after, c.after);
        EXPECT_EQ(profileValue(after, c.section, c.key), std::string(c.value));
    }
}

TEST(ProfileFile, NewFileHoldsTheKeysInTheOrderWritten)
{
    ScratchFolder dir;
    const std::string path = dir.file("Zunpako.INI");
    for (const auto& [key, value] : {std::pair{"Top", "114"}, {"Left", "-3"}, {"Width", "500"},
                                     {"Height", "400"}})
        ASSERT_TRUE(writeProfileString(path, "SYSTEM", key, value));

    EXPECT_EQ(readWholeFile(path), "[SYSTEM]\nTop=114\nLeft=-3\nWidth=500\nHeight=400\n");
    EXPECT_EQ(readProfileString(path, "system", "left"), "-3");
}

TEST(ProfileFile, ReadSeesAtMost2047Characters)
{
    ScratchFolder dir;
    const std::string path = dir.file("long.ini");
    writeWholeFile(path, "[S]\nk=" + std::string(3000, '7') + "\n");

    EXPECT_EQ(readProfileString(path, "S", "k"), std::string(ProfileValueMax, '7'));
}

TEST(ProfileFile, UnreadableFileHasNoValueAndIsNotReplaced)
{
    ScratchFolder dir;
    EXPECT_EQ(readProfileString(dir.file("missing.ini"), "S", "k"), std::nullopt);
    EXPECT_EQ(readProfileString(dir.path(), "S", "k"), std::nullopt);

    // A FIFO in the file's place must neither hang the read nor be replaced.
    const std::string fifo = dir.file("fifo.ini");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    EXPECT_EQ(readProfileString(fifo, "S", "k"), std::nullopt);
    EXPECT_FALSE(writeProfileString(fifo, "S", "k", "1"));
}
