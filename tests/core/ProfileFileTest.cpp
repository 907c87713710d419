#include "files/ProfileFile.h"

#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// One lookup and its expected answer. The value tells two cases apart: an empty string means the
// key is there with nothing after the equals sign, while nullopt means no such key was found.
struct ReadCase {
    const char* name;
    const char* content;
    const char* section;
    const char* key;
    std::optional<std::string> value;
};

// The names double as the statement of each rule, shown by SCOPED_TRACE on failure. The same rows
// also check referenceValue further down, so a row added here tests both readers.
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
    {"first duplicate section wins", "[SYSTEM]\nLeft=1\n[SYSTEM]\nTop=2\n", "SYSTEM", "Top", std::nullopt},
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

// One write: the text before, the key to set, and the whole text expected after. Comparing the
// full text is what shows that comments, blank lines, other sections and line breaks were left
// alone.
struct WriteCase {
    const char* name;
    const char* before;
    const char* section;
    const char* key;
    const char* value;
    const char* after;
};

// A replaced line is written anew as name, equals sign and value, so "  TOP = 1 " set to 5 becomes
// "TOP=5": the file's spelling stays, the blanks go. A new key goes after the last non-blank line
// of its section, and a new section is set off by one blank line unless the text already ends with
// one. Added lines take the line break the text uses.
const WriteCase writeCases[] = {
    {"empty text", "", "SYSTEM", "Top", "114", "[SYSTEM]\nTop=114\n"},
    {"new key after the last one", "[SYSTEM]\nTop=1\n", "SYSTEM", "Left", "2", "[SYSTEM]\nTop=1\nLeft=2\n"},
    {"existing key replaced in place", "[SYSTEM]\nTop=1\nLeft=2\n", "SYSTEM", "Top", "-20",
     "[SYSTEM]\nTop=-20\nLeft=2\n"},
    {"key spelling of the file kept", "[system]\n  TOP = 1 \n", "SYSTEM", "Top", "5", "[system]\nTOP=5\n"},
    {"only the first duplicate changes", "[S]\nk=1\nk=2\n", "S", "k", "3", "[S]\nk=3\nk=2\n"},
    {"new key at the end of its section, before the blank line", "; settings\n[SYSTEM]\nTop=1\n\n[OTHER]\nx=y\n",
     "SYSTEM", "Left", "2", "; settings\n[SYSTEM]\nTop=1\nLeft=2\n\n[OTHER]\nx=y\n"},
    {"comments and other sections kept", "[A]\n; note\na=1\n[SYSTEM]\n;Top=9\nLeft=3\n[B]\nb=2\n", "SYSTEM", "Top", "4",
     "[A]\n; note\na=1\n[SYSTEM]\n;Top=9\nLeft=3\nTop=4\n[B]\nb=2\n"},
    {"new section at the end of the file", "[A]\na=1\n", "SYSTEM", "Top", "0", "[A]\na=1\n\n[SYSTEM]\nTop=0\n"},
    {"new section after a trailing blank line", "[A]\na=1\n\n", "SYSTEM", "Top", "0", "[A]\na=1\n\n[SYSTEM]\nTop=0\n"},
    {"CRLF kept for a new key", "[SYSTEM]\r\nTop=1\r\n", "SYSTEM", "Left", "2", "[SYSTEM]\r\nTop=1\r\nLeft=2\r\n"},
    {"CRLF kept for a new section", "[A]\r\na=1\r\n", "SYSTEM", "Top", "0", "[A]\r\na=1\r\n\r\n[SYSTEM]\r\nTop=0\r\n"},
    {"CRLF kept for a replaced key", "[SYSTEM]\r\nTop=1\r\nLeft=2\r\n", "SYSTEM", "Top", "3",
     "[SYSTEM]\r\nTop=3\r\nLeft=2\r\n"},
    {"last line without a break", "[SYSTEM]\nTop=1", "SYSTEM", "Left", "2", "[SYSTEM]\nTop=1\nLeft=2\n"},
    {"empty section gets its first key", "[SYSTEM]\n[B]\n", "SYSTEM", "Top", "1", "[SYSTEM]\nTop=1\n[B]\n"},
    {"byte order mark kept", "\xEF\xBB\xBF[SYSTEM]\nTop=1\n", "SYSTEM", "Top", "2", "\xEF\xBB\xBF[SYSTEM]\nTop=2\n"},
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
        // Reading back through the other function shows that both agree on which line is the
        // key's, also where a duplicate follows it.
        EXPECT_EQ(profileValue(after, c.section, c.key), std::string(c.value));
    }
}

TEST(ProfileFile, NewFileHoldsTheKeysInTheOrderWritten)
{
    ScratchFolder dir;
    const std::string path = dir.file("Zunpako.INI");
    // The first element is spelt as a pair to fix the type that the bare braces after it take. The
    // file does not exist yet, so the first write creates it along with the section.
    for (const auto& [key, value] : {std::pair{"Top", "114"}, {"Left", "-3"}, {"Width", "500"}, {"Height", "400"}})
        ASSERT_TRUE(writeProfileString(path, "SYSTEM", key, value));

    EXPECT_EQ(readWholeFile(path), "[SYSTEM]\nTop=114\nLeft=-3\nWidth=500\nHeight=400\n");
    // Section and key are asked for in lower case here, so the file functions must ignore case as
    // the text functions do.
    EXPECT_EQ(readProfileString(path, "system", "left"), "-3");
}

TEST(ProfileFile, ReadSeesAtMost2047Characters)
{
    ScratchFolder dir;
    const std::string path = dir.file("long.ini");
    // The value is longer than the limit, and the result must be its first ProfileValueMax
    // characters: the value is cut, not refused.
    writeWholeFile(path, "[S]\nk=" + std::string(3000, '7') + "\n");

    EXPECT_EQ(readProfileString(path, "S", "k"), std::string(ProfileValueMax, '7'));
}

TEST(ProfileFile, UnreadableFileHasNoValueAndIsNotReplaced)
{
    ScratchFolder dir;
    EXPECT_EQ(readProfileString(dir.file("missing.ini"), "S", "k"), std::nullopt);
    // Here the path is an existing folder, which must count as having no value just like a missing
    // file.
    EXPECT_EQ(readProfileString(dir.path(), "S", "k"), std::nullopt);

    // A FIFO in the file's place must neither hang the read nor be replaced.
    const std::string fifo = dir.file("fifo.ini");
    // Nobody ever opens the other end of this FIFO, so an ordinary blocking open for reading would
    // wait without end.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    EXPECT_EQ(readProfileString(fifo, "S", "k"), std::nullopt);
    EXPECT_FALSE(writeProfileString(fifo, "S", "k", "1"));
}

namespace {

// The profile rules read plainly, as a reference: the whole text split into
// lines, each trimmed and looked at whole.
std::string_view trimBlanks(std::string_view text)
{
    // The carriage return counts as a blank, which is how lines ending in CRLF come out the same
    // as lines ending in LF. A text of blanks alone has no first character to keep and gives an
    // empty view, so the subtraction below never runs on npos.
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// Lengths are compared first, so the loop can index both texts. The casts matter because tolower
// is undefined for negative values, and the bytes of Japanese names are negative where char is
// signed.
bool sameIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// Walks the text line by line and keeps one piece of state, whether the current line lies in the
// wanted section. It favours being easy to check over speed: every line is trimmed whole, however
// long, and no limit is put on the value. Callers that compare with a read from a file must pass
// the result through cutForFile.
std::optional<std::string> referenceValue(std::string_view content, std::string_view section, std::string_view key)
{
    // Only the complete three-byte mark is dropped. With two of its bytes before "[SYSTEM]" the
    // line does not begin with a bracket, so it opens no section and the keys below it are not
    // found.
    if (content.substr(0, 3) == "\xEF\xBB\xBF")
        content.remove_prefix(3);
    bool inSection = false;
    while (!content.empty()) {
        const auto lf = content.find('\n');
        const std::string_view line = trimBlanks(content.substr(0, lf));
        // Moves past the line and its break. A last line without a break has no LF to find, so the
        // rest of the text is dropped and the loop ends.
        content.remove_prefix(lf == std::string_view::npos ? content.size() : lf + 1);
        if (line.empty() || line.front() == ';')
            continue;
        if (line.front() == '[') {
            // A header without its closing bracket is skipped like a comment and leaves the state
            // as it was, so a key after it still belongs to the section before it.
            const auto close = line.find(']');
            if (close == std::string_view::npos)
                continue;
            // Any complete header ends the wanted section, even one with the same name, which is
            // why a key in a second [SYSTEM] is not found.
            if (inSection)
                return std::nullopt;
            inSection = sameIgnoringCase(trimBlanks(line.substr(1, close - 1)), section);
            continue;
        }
        // The first equals sign splits the line, so "k=a=b" has the name k and the value a=b.
        // Leaving the function at the first match makes the first of two duplicate keys win.
        const auto equals = line.find('=');
        if (!inSection || equals == std::string_view::npos ||
            !sameIgnoringCase(trimBlanks(line.substr(0, equals)), key))
            continue;
        std::string_view value = trimBlanks(line.substr(equals + 1));
        // Blanks were trimmed before the quotes come off, so blanks inside the quotes survive. Two
        // characters are required because a lone quote is its own first and last character and
        // would otherwise be taken for a pair.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        return std::string(value);
    }
    return std::nullopt;
}

// What a read of the file sees of a value: at most ProfileValueMax bytes,
// never half a UTF-8 character.
std::optional<std::string> cutForFile(std::optional<std::string> value)
{
    if (!value || value->size() <= ProfileValueMax)
        return value;
    // Starts at the first byte past the limit, which exists because the value is longer, and steps
    // back while that byte is the middle of a UTF-8 character. With 1000 characters of three
    // bytes, byte 2047 is the second byte of a character begun at 2046, so 2046 bytes are kept.
    // With one letter in front, a character begins exactly at 2047 and all 2047 bytes stay.
    std::size_t size = ProfileValueMax;
    while (size > 0 && (static_cast<unsigned char>((*value)[size]) & 0xC0) == 0x80)
        --size;
    return value->substr(0, size);
}

// Repeats a whole string, needed because the Japanese characters take several bytes and
// std::string's own repeating constructor takes a single char.
std::string repeated(const std::string& piece, std::size_t times)
{
    std::string text;
    for (std::size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

// Texts whose lines are longer than anything the reader keeps, or cross
// the pieces it reads a file in (64 KiB), with what the rules must still see.
std::vector<std::pair<std::string, std::string>> longLineTexts()
{
    const std::string blanks(70000, ' ');
    const std::string tabs(70000, '\t');
    const std::string pad = "; " + std::string(65533, 'x') + "\n"; // 65536 bytes: the next line starts a new piece
    return {
        {"blanks before the section and after it", blanks + "[SYSTEM]" + tabs + "\nTop=1\nLeft=2\n"},
        {"blanks inside the brackets", "[" + blanks + "SYSTEM" + blanks + "]\nTop=3\n"},
        {"blanks around the name, = and the value",
         "[SYSTEM]\n" + blanks + "Top" + tabs + "=" + blanks + "4" + std::string(70000, '\r') + "\nLeft=5\r\n"},
        {"a long quoted value",
         "[SYSTEM]\nTop=\"" + std::string(3000, '5') + "\"\nLeft='" + std::string(2047, '6') + "'\n"},
        {"values about the limit",
         "[SYSTEM]\nTop=" + std::string(2047, '7') + "\nLeft=" + std::string(2048, '8') + "\n"},
        {"a quoted value of the limit and one more",
         "[SYSTEM]\nTop=\"" + std::string(2048, '9') + "\"\nLeft=\"" + std::string(2047, '9') + "'\n"},
        {"Japanese across the cut", "[SYSTEM]\nTop=" + repeated("筆", 1000) + "\nLeft=a" + repeated("墨", 1000) + "\n"},
        {"inner blanks of a long value",
         "[SYSTEM]\nTop=a" + std::string(5000, ' ') + "b\nLeft=\"" + std::string(5000, '\t') + "\"\n"},
        {"a name longer than any sought",
         "[SYSTEM]\n" + std::string(100000, 'T') + "=1\nTop=10\nTop " + blanks + "x=2\nLeft=11\n"},
        {"a section name longer than the one sought", "[SYSTEM" + blanks + "X]\nTop=1\n[SYSTEM]\nLeft=12\n"},
        {"lines across the pieces",
         "\xEF\xBB\xBF" + pad + pad + "[SYSTEM]\r\n" + pad + "Top=13\r\n" + pad + pad + "Left=14"},
        {"a byte order mark alone", "\xEF\xBB\xBF"},
        {"two bytes of a byte order mark", "\xEF\xBB[SYSTEM]\nTop=15\n"},
        {"the section ends at a long header", "[SYSTEM]\nTop=16\n" + blanks + "[" + blanks + "]\nLeft=17\n"},
        {"a long comment in the section", "[SYSTEM]\n;" + blanks + "\nTop=18\n"},
        {"a long line without =", "[SYSTEM]\n" + std::string(100000, 'L') + "\nLeft=19\n"},
        {"a long header without ]", "[SYSTEM]\n[" + blanks + "\nTop=20\n"},
        // Runs of empty lines, LF and CRLF, mixed and across the pieces: the
        // run after the odd-sized start puts a CR at a piece's end and its LF
        // at the next one's start; "\r\r\n" is a blank line but not an empty one.
        {"CRLF empty lines across the pieces", "[SYSTEM]\r\n\n" + repeated("\r\n", 40000) + "\r\r\nTop=21\r\n" +
                                                   repeated("\n\r\n", 30000) + "Left=22\r\n" + repeated("\r\n", 9)},
        {"CRLF empty lines before the next section",
         "[SYSTEM]\r\nTop=23\r\n" + repeated("\r\n", 40001) + "[B]\r\nLeft=24\r\n"},
        {"CRLF empty lines to the end, the section missing", "[A]\r\na=1" + repeated("\r\n", 40000)},
        {"CR before the empty lines", "[A]\r\na=1\r" + repeated("\r\n", 40000) + "\r"},
    };
}

// The texts a write of the four keys must treat as four single writes would.
const char* const writeTexts[] = {
    "",
    "[SYSTEM]\nTop=1\n",
    "[SYSTEM]\r\nTop=1\r\nLeft=2\r\nWidth=3\r\nHeight=4\r\n",
    "[system]\n  TOP = 1 \n",
    "; settings\n[SYSTEM]\nTop=1\n\n[OTHER]\nx=y\n",
    "[A]\n; note\na=1\n[SYSTEM]\n;Top=9\nLeft=3\n[B]\nb=2\n",
    "[A]\na=1\n",
    "[A]\na=1\n\n",
    "[A]\r\na=1\r\n",
    "[SYSTEM]\nTop=1",
    "[SYSTEM]\nHeight=1\nWidth=2",
    "[SYSTEM]",
    "[SYSTEM]\r",
    "[A]\r",
    "x",
    "\n",
    "   \n",
    "\xEF\xBB\xBF",
    "\xEF\xBB\xBF[SYSTEM]\nTop=1\n",
    "[SYSTEM]\n[B]\n",
    "[SYSTEM]\nLeft=1\n[SYSTEM]\nTop=2\n",
    "Top=1\n[SYSTEM]\n\n\n",
    "[SYSTEM]\nwidth=5\n\n; end\n\n[B]\n",
    // A key on a last line that ends in a carriage return: a key added
    // before it gives that line a CRLF break, and the return becomes part
    // of its text (found by the profile fuzz target).
    "[SYSTEM]\r\nWidth=501\r\nHeight=600\r\r",
    "[SYSTEM]\r\nHeight=600\r",
    "[SYSTEM]\nHeight=600\r",
    "[SYSTEM]\r\nTop=1\r\nLeft=2\r\nWidth=3\r\nHeight=4\r",
};

// The order counts: keys the text lacks are added in this order, both by the single writes and by
// the combined one. Top and Left have new lengths compared with many of the texts, so the bytes
// after them have to move.
const ProfileEntries geometry = {{"Top", "114"}, {"Left", "-3"}, {"Width", "640"}, {"Height", "480"}};

} // namespace

TEST(ProfileFile, ReadFollowsTheRulesWhateverTheLineLengths)
{
    ScratchFolder dir;
    const std::string path = dir.file("long.ini");
    for (const auto& [name, text] : longLineTexts()) {
        SCOPED_TRACE(name);
        writeWholeFile(path, text);
        // Both keys are asked for in one call, and the answers come back in the order of the
        // request, one entry per key even where nothing was found.
        const auto values = readProfileStrings(path, "SYSTEM", {"Top", "Left"});
        ASSERT_EQ(values.size(), 2u);
        EXPECT_EQ(values[0], cutForFile(referenceValue(text, "SYSTEM", "Top")));
        EXPECT_EQ(values[1], cutForFile(referenceValue(text, "SYSTEM", "Left")));
        // The text function has no limit on the value, so the reference is compared uncut here,
        // unlike the two lines above that read from the file.
        EXPECT_EQ(profileValue(text, "SYSTEM", "Top"), referenceValue(text, "SYSTEM", "Top"));
        EXPECT_EQ(profileValue(text, "SYSTEM", "Left"), referenceValue(text, "SYSTEM", "Left"));
    }
    // Ties the reference reader to the hand-written answers; without this a mistake in it could
    // pass as a rule in the comparisons above.
    for (const ReadCase& c : readCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(referenceValue(c.content, c.section, c.key), c.value);
    }
}

TEST(ProfileFile, OneWriteOfFourKeysLeavesWhatFourWritesLeave)
{
    // Starts from the short texts and adds the long ones, whose keys may lie beyond the piece of
    // the file being read when a write has to place its own.
    std::vector<std::string> texts(std::begin(writeTexts), std::end(writeTexts));
    for (const auto& [name, text] : longLineTexts())
        texts.push_back(text);
    ScratchFolder dir;
    const std::string path = dir.file("Zunpako.INI");
    for (const std::string& before : texts) {
        // Some texts run to hundreds of thousands of bytes, so the trace shows just the beginning.
        SCOPED_TRACE(before.substr(0, 40));
        // Each step works on the result of the one before, so a key added first can change where,
        // and with which line break, the next one lands. The combined write has to reproduce that,
        // byte for byte.
        std::string oneByOne = before;
        for (const auto& [key, value] : geometry)
            oneByOne = withProfileValue(oneByOne, "SYSTEM", key, value);

        EXPECT_EQ(withProfileValues(before, "SYSTEM", geometry), oneByOne);

        writeWholeFile(path, before);
        // The same comparison through a file, where the text is not handed over in memory. The
        // file is rewritten with the starting text in each round, so no round depends on an
        // earlier one.
        ASSERT_TRUE(writeProfileStrings(path, "SYSTEM", geometry));
        EXPECT_EQ(readWholeFile(path), oneByOne);
        const auto values = readProfileStrings(path, "SYSTEM", {"Top", "Left", "Width", "Height"});
        EXPECT_EQ(values, (std::vector<std::optional<std::string>>{"114", "-3", "640", "480"}));
    }
}

namespace {

// The process's resident memory in KiB as /proc/self/status gives it:
// VmRSS now, or VmHWM, the most it has held.
long residentKiB(const char* field)
{
    // The field is passed with its colon, as in "VmRSS:", and must stand at the start of the line.
    // The number follows after blanks, which stol skips, and stol stops at the unit. A result of
    // -1 means the file or the field was not found.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(std::string(field).size() + 1));
    }
    return -1;
}

// Holds plain numbers and a flag, so the child can send it through the pipe as raw bytes and the
// parent can read it straight into its own copy. A default one has ok false, which makes it the
// answer for any failure on the way.
struct Cost {
    double seconds = 0;
    long peakGrowthKiB = 0; // the most resident memory grew over what it was before
    bool ok = false;
};

// Runs work in a child process, whose memory peak starts where its
// memory is, and tells how long it took and how much memory it took on top.
template <class Work>
Cost costOf(Work work)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        close(pipeFds[0]);
        const long before = residentKiB("VmRSS:");
        // The clock starts after the first memory reading, so reading /proc is not counted as
        // work.
        const auto start = std::chrono::steady_clock::now();
        Cost cost;
        cost.ok = work();
        cost.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The peak never falls back, so memory that the work took and freed again before this
        // point is still counted.
        cost.peakGrowthKiB = residentKiB("VmHWM:") - before;
        const bool sent = write(pipeFds[1], &cost, sizeof cost) == ssize_t(sizeof cost);
        // _exit leaves without running exit handlers or flushing output buffers copied from the
        // parent, which would otherwise print the test runner's pending text a second time.
        _exit(sent ? 0 : 1);
    }
    // Closing the parent's copy of the write end must come before the read: if the child dies
    // without sending, the read then sees the end of the pipe and returns, where an open copy
    // would keep it waiting forever.
    close(pipeFds[1]);
    Cost cost;
    // If fork failed, child is -1 and nothing is read or waited for. A shorter read counts as a
    // failure, so a half-filled Cost is never returned.
    const bool received = child > 0 && read(pipeFds[0], &cost, sizeof cost) == ssize_t(sizeof cost);
    close(pipeFds[0]);
    int status = 0;
    if (child > 0)
        waitpid(child, &status, 0);
    if (!received || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    return cost;
}

} // namespace

// A settings file of any size is read and written in one pass through a
// small buffer. The figures below are bounds, not benchmarks (bench/ has
// those): generous for a slow, loaded machine or a sanitizer build, yet a
// reader that holds the whole file, or an object for each of its lines,
// misses them by far (about 1.8 GB and minutes for the blank lines).
TEST(ProfileFile, LargeFilesAreReadAndWrittenInBoundedTimeAndMemory)
{
    constexpr double SecondsBound = 60.0;
    constexpr long MemoryBoundKiB = 32 * 1024;
    // 20 times 1048576, or 20971520 bytes, each of them a line of its own.
    constexpr std::size_t BlankBytes = 20u << 20;
    // At 100 bytes a line this makes 200 MB, about six times the memory bound, so holding the
    // whole text can't go unnoticed.
    constexpr std::size_t LongLines = 2000000;
    constexpr std::size_t LineBytes = 100;

    ScratchFolder dir;
    const std::string path = dir.file("Zunpako.INI");
    const std::string keys = "Top=1\nLeft=2\nWidth=600\nHeight=450\n";
    // The expected size is stated next to the function that makes the file, and the test compares
    // the two before measuring. The functions are plain pointers, so the lambdas capture nothing
    // and get the path and the keys as arguments.
    struct Case {
        const char* name;
        std::uint64_t size;
        void (*make)(const std::string& path, const std::string& keys);
    };
    // The 9 in both sizes is the length of "[SYSTEM]" with its line break. In the first case the
    // keys come early and the rest must still be copied on a write; in the second they come last,
    // so the whole section has to be searched.
    const Case cases[] = {
        {"a section followed by 20 MB of blank lines", keys.size() + 9 + BlankBytes,
         [](const std::string& p, const std::string& k) {
             std::ofstream out(p, std::ios::binary);
             out << "[SYSTEM]\n" << k;
             // Written in blocks of 1 MiB, 20 of them, to keep the making of the file quick and
             // small.
             const std::string blank(1 << 20, '\n');
             for (std::size_t i = 0; i < BlankBytes / blank.size(); ++i)
                 out << blank;
         }},
        {"2 million lines of 100 bytes in the section, then the keys", 9 + LongLines * LineBytes + keys.size(),
         [](const std::string& p, const std::string& k) {
             std::FILE* out = std::fopen(p.c_str(), "wb");
             std::fputs("[SYSTEM]\n", out);
             // Each line is 3 letters, 7 digits, the equals sign, 88 digits and the break: 100
             // bytes in all. The 88 is LineBytes less the 12 others, and the highest number,
             // 1999999, still fits in 7 digits.
             for (std::size_t i = 0; i < LongLines; ++i)
                 std::fprintf(out, "Key%07zu=%0*zu\n", i, int(LineBytes - 12), i);
             std::fputs(k.c_str(), out);
             std::fclose(out);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.make(path, keys);
        struct stat st {};
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        ASSERT_EQ(std::uint64_t(st.st_size), c.size);

        // The child compares the values itself and sends back the verdict, because a failed
        // expectation inside the child would not reach the test running in the parent.
        const Cost read = costOf([&] {
            const auto values = readProfileStrings(path, "SYSTEM", {"Top", "Left", "Width", "Height"});
            return values == std::vector<std::optional<std::string>>{"1", "2", "600", "450"};
        });
        ASSERT_TRUE(read.ok);
        EXPECT_LT(read.seconds, SecondsBound);
        EXPECT_LT(read.peakGrowthKiB, MemoryBoundKiB);

        // A second child, so the peak left by the read is not counted against the write. The
        // change to the file outlives the child and is checked below by the parent.
        const Cost written = costOf([&] {
            return writeProfileStrings(path, "SYSTEM",
                                       {{"Top", "-20"}, {"Left", "7"}, {"Width", "1024"}, {"Height", "768"}});
        });
        ASSERT_TRUE(written.ok);
        EXPECT_LT(written.seconds, SecondsBound);
        EXPECT_LT(written.peakGrowthKiB, MemoryBoundKiB);

        // Only the four values changed, each as long as before plus what its text adds.
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        // From "1" to "-20" adds 2 bytes, "2" to "7" none, "600" to "1024" one and "450" to "768"
        // none: 3 bytes more in total.
        EXPECT_EQ(std::uint64_t(st.st_size), c.size + 2 + 0 + 1 + 0);
        EXPECT_EQ(readProfileStrings(path, "SYSTEM", {"Top", "Left", "Width", "Height"}),
                  (std::vector<std::optional<std::string>>{"-20", "7", "1024", "768"}));
        // The write may use a temporary file on the way, but none may remain in the folder.
        EXPECT_EQ(dir.names(), std::vector<std::string>{"Zunpako.INI"});
        std::printf("%s: read %.2f s, +%ld KiB; write %.2f s, +%ld KiB\n", c.name, read.seconds, read.peakGrowthKiB,
                    written.seconds, written.peakGrowthKiB);
    }
}
