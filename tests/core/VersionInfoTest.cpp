/*
 * Checks how a version record is read from three sources: bytes composed here, the built Zunpako
 * executable, and the record linked into memory. Node trees describe a record, build lays them out
 * as bytes, and patched damages one header field of an otherwise intact record. fileVersionOf
 * passes such bytes to fileVersionFromRecord, where a record that is damaged or lacks the wanted
 * entry has to give empty text. The tests on the real file need the executable to be built first,
 * and compare it with the same ProgramFixed and programversion values that the composed records
 * use.
 */
#include "files/VersionInfo.h"

#include "ProgramVersion.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

using namespace versioninfo;

namespace {

using Bytes = std::vector<std::uint8_t>;

// The macro has to be a string literal, since it is joined to the file name at compile time.
const std::string Executable = ZUNPAKO_BINARY_DIR "/Zunpako";

// One block of a version record, written in the standard block layout.
struct Node {
    std::u16string key;
    std::uint16_t type = 0; // 0 binary, 1 text
    // The bytes exactly as they go into the block, for a text including its terminator.
    Bytes value;
    // Written as given and not derived from value, because its unit depends on the type:
    // characters for a text, bytes for binary data.
    std::uint16_t valueLength = 0;
    std::vector<Node> children;
};

// Stores the low byte first whatever the host's byte order, as the record format requires.
void put16(Bytes& out, std::uint16_t v)
{
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put32(Bytes& out, std::uint32_t v)
{
    put16(out, static_cast<std::uint16_t>(v));
    put16(out, static_cast<std::uint16_t>(v >> 16));
}

// Alignment is counted from the start of out, so out must hold the record from its very first
// byte.
void pad(Bytes& out)
{
    while (out.size() % 4)
        out.push_back(0);
}

// Writes a block and, by recursion, its children. Each block starts on a four-byte boundary, and
// so does its value. For FileVersion with the text "7", the header takes 6 bytes and the key with
// its terminator 24; padding brings that to 32, and the 4 value bytes make the length 36.
void write(Bytes& out, const Node& node)
{
    pad(out);
    const std::size_t start = out.size();
    // The length covers the children too, so it is zero for now and filled in once they are
    // written.
    put16(out, 0);
    put16(out, node.valueLength);
    put16(out, node.type);
    for (char16_t c : node.key)
        put16(out, c);
    put16(out, 0);
    pad(out);
    out.insert(out.end(), node.value.begin(), node.value.end());
    for (const Node& child : node.children)
        write(out, child);
    // The padding before this block is not part of its own length, since start is taken after it,
    // but a parent's length includes it.
    const std::size_t length = out.size() - start;
    // The field has 16 bits, so a block must stay below 65536 bytes.
    out[start] = static_cast<std::uint8_t>(length);
    out[start + 1] = static_cast<std::uint8_t>(length >> 8);
}

Bytes build(const Node& root)
{
    Bytes out;
    write(out, root);
    return out;
}

// The value length counts UTF-16 units with the terminator: "7" gives 2 for four bytes, and an
// empty text gives 1.
Node text(const std::u16string& key, const std::u16string& value)
{
    Node node{key, 1, {}, static_cast<std::uint16_t>(value.size() + 1), {}};
    for (char16_t c : value)
        put16(node.value, c);
    put16(node.value, 0);
    return node;
}

Node table(const std::u16string& key, std::vector<Node> strings)
{
    return {key, 1, {}, 0, std::move(strings)};
}

// The list is binary, so its value length is in bytes, four for each entry. Without entries the
// Translation block is still there, with an empty value.
Node translations(const std::vector<std::uint32_t>& entries)
{
    Node var{u"Translation", 0, {}, static_cast<std::uint16_t>(entries.size() * 4), {}};
    for (std::uint32_t e : entries)
        put32(var.value, e);
    return {u"VarFileInfo", 1, {}, 0, {var}};
}

// Language in the low half, code page in the high half. The table's key names them the other way
// round: 0x03A40411 belongs to the key 041103A4.
constexpr std::uint32_t Japanese = 0x03A40411;

// The fixed part as the program's record has it: signature, structure
// version, file and product version, flags mask, flags, 32-bit Windows, an
// application, no subtype, no date.
constexpr std::uint32_t ProgramFixed[13] = {0xFEEF04BD,
                                            0x00010000,
                                            programversion::HighWord,
                                            programversion::LowWord,
                                            programversion::HighWord,
                                            programversion::LowWord,
                                            0x3F,
                                            0,
                                            4,
                                            1,
                                            0,
                                            0,
                                            0};
// Belongs to the table key 040904B0 by the same swap of halves.
constexpr std::uint32_t English = 0x04B00409;

Node record(std::vector<Node> tables, std::vector<Node> rest)
{
    // The value length of 52 is the 13 words of ProgramFixed at four bytes each.
    Node fixed{u"VS_VERSION_INFO", 0, {}, 52, {}};
    for (std::uint32_t v : ProgramFixed)
        put32(fixed.value, v);
    fixed.children.push_back({u"StringFileInfo", 1, {}, 0, std::move(tables)});
    for (Node& node : rest)
        fixed.children.push_back(std::move(node));
    return fixed;
}

// CompanyName stands before FileVersion, so a search that steps from block to block by length has
// to get past it first; the damaged records below make use of that.
Node programRecord()
{
    return record(
        {table(u"041103A4", {text(u"CompanyName", u""), text(u"FileDescription", u"Zunpako"),
                             text(u"FileVersion", programversion::Text16), text(u"InternalName", u"Zunpako")})},
        {translations({Japanese})});
}

// Where a key's block starts: the key sits right after the six header bytes.
std::size_t blockOf(const Bytes& bytes, const std::u16string& key)
{
    // The terminator belongs to the pattern, so a key is not found at the start of a longer one.
    Bytes pattern;
    for (char16_t c : key)
        put16(pattern, c);
    put16(pattern, 0);
    // Keys consist of 16-bit units at even offsets, hence the step of two. The first possible key
    // is the root's, at byte 6.
    for (std::size_t at = 6; at + pattern.size() <= bytes.size(); at += 2) {
        if (std::memcmp(&bytes[at], pattern.data(), pattern.size()) == 0)
            return at - 6;
    }
    // The test is marked as failed but goes on; offset 0 keeps a caller's patch inside the buffer.
    ADD_FAILURE() << "no block for the key";
    return 0;
}

void set16(Bytes& bytes, std::size_t at, std::uint16_t v)
{
    bytes[at] = static_cast<std::uint8_t>(v);
    bytes[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// The field is changed after building, so the lengths of the surrounding blocks stay as they were
// and only one thing is wrong.
Bytes patched(const Node& root, const std::u16string& key, std::size_t field, std::uint16_t value)
{
    Bytes bytes = build(root);
    set16(bytes, blockOf(bytes, key) + field, value);
    return bytes;
}

// Offsets from the start of a block, in the order in which write puts the header words.
constexpr std::size_t LengthField = 0;
constexpr std::size_t ValueLengthField = 2;
constexpr std::size_t TypeField = 4;

struct RecordCase {
    const char* name;
    Bytes bytes;
    std::string expected;
};

std::string fileVersionOf(const Bytes& bytes)
{
    // An exact-size copy, so that a read past the end is a read past the heap block.
    const Bytes copy(bytes);
    // data() of an empty vector need not be null, so the case of no record passes null explicitly.
    return fileVersionFromRecord(copy.empty() ? nullptr : copy.data(), copy.size());
}

TEST(VersionInfoTest, FileVersionFollowsTheFirstTranslation)
{
    const Node japaneseWithout = table(u"041103A4", {text(u"ProductVersion", programversion::Text16)});
    const Node englishWith = table(u"040904B0", {text(u"FileVersion", u"9.9.9.9")});
    // The first translation alone picks the table, and there is no falling back to another one
    // that has a FileVersion. In the short list, the two bytes 11 04 are followed by two zero
    // bytes of padding before the Next block; reading a full entry there would give the key
    // 04110000, whose table exists and would wrongly yield 1.0.
    const RecordCase cases[] = {
        {"the program's own record", build(programRecord()), programversion::Text},
        {"no record at all", {}, ""},
        {"no translation list", build(record({englishWith}, {})), ""},
        {"an empty translation list", build(record({englishWith}, {translations({})})), ""},
        {"a list shorter than one entry",
         build(record({table(u"04110000", {text(u"FileVersion", u"1.0")})},
                      {Node{u"VarFileInfo", 1, {}, 0, {Node{u"Translation", 0, {0x11, 0x04}, 2, {}}}},
                       Node{u"Next", 1, {}, 0, {}}})),
         ""},
        {"FileVersion only in the second translation's table",
         build(record({japaneseWithout, englishWith}, {translations({Japanese, English})})), ""},
        {"the first translation's table without FileVersion",
         build(record({japaneseWithout}, {translations({Japanese})})), ""},
        {"the first translation has no table", build(record({englishWith}, {translations({Japanese})})), ""},
        {"both tables have it: the first translation's wins",
         build(record({table(u"041103A4", {text(u"FileVersion", u"2.0.0.1")}), englishWith},
                      {translations({Japanese, English})})),
         "2.0.0.1"},
        {"keys compare without regard to case",
         build(record({table(u"041103a4", {text(u"fileversion", u"3.1")})}, {translations({Japanese})})), "3.1"},
        {"an empty FileVersion",
         build(record({table(u"041103A4", {text(u"FileVersion", u"")})}, {translations({Japanese})})), ""},
        {"a text beyond ASCII comes as UTF-8",
         build(record({table(u"041103A4", {text(u"FileVersion", u"第1版 \U0001D7D8")})}, {translations({Japanese})})),
         "第1版 \U0001D7D8"},
    };
    for (const RecordCase& c : cases)
        EXPECT_EQ(fileVersionOf(c.bytes), c.expected) << c.name;
}

TEST(VersionInfoTest, MalformedRecordsGiveEmptyText)
{
    const Node program = programRecord();
    const std::size_t size = build(program).size();
    // The record ends inside the root's key.
    Bytes unterminatedKey;
    // 36 is the 6 header bytes plus 15 letters of two bytes each, so the block ends where the
    // key's terminator should be.
    put16(unterminatedKey, 36);
    put16(unterminatedKey, 0);
    put16(unterminatedKey, 0);
    for (char16_t c : std::u16string(u"VS_VERSION_INFO"))
        put16(unterminatedKey, c);
    Bytes unterminatedText = build(program);
    // FileVersion's value starts after the header and the padded key, 32 bytes
    // in; its terminator follows the version's characters.
    const std::size_t terminator = 32 + std::u16string(programversion::Text16).size() * 2;
    // The value keeps its stated length, but its last character is now a letter where the zero
    // was.
    set16(unterminatedText, blockOf(unterminatedText, u"FileVersion") + terminator, u'X');

    Bytes renamedRoot = build(program);
    // Byte 34 is the fifteenth and last letter of the root's key, after 6 header bytes and 14
    // letters.
    set16(renamedRoot, 6 + 14 * 2, u'X'); // VS_VERSION_INFO becomes VS_VERSION_INFX

    // Damage to CompanyName must empty the result even though FileVersion itself is intact; a
    // length of zero would also keep a walk by length from moving on. A length of 6 + 11 * 2 = 28
    // covers FileVersion's header and letters but not its terminator.
    const RecordCase cases[] = {
        {"the root claims more than the buffer", patched(program, u"VS_VERSION_INFO", LengthField, size + 4), ""},
        {"a value block reaches past its table", patched(program, u"FileVersion", LengthField, 0x200), ""},
        {"a block of length zero", patched(program, u"CompanyName", LengthField, 0), ""},
        {"a block shorter than its header", patched(program, u"CompanyName", LengthField, 4), ""},
        {"a text longer than its block", patched(program, u"FileVersion", ValueLengthField, 0x80), ""},
        {"the translation list longer than its block", patched(program, u"Translation", ValueLengthField, 0x40), ""},
        {"a key that runs off its block", patched(program, u"FileVersion", LengthField, 6 + 11 * 2), ""},
        {"a record that ends inside a key", unterminatedKey, ""},
        {"a text without its terminator", unterminatedText, ""},
        {"FileVersion marked binary", patched(program, u"FileVersion", TypeField, 0), ""},
        {"a root that is not VS_VERSION_INFO", renamedRoot, ""},
    };
    for (const RecordCase& c : cases)
        EXPECT_EQ(fileVersionOf(c.bytes), c.expected) << c.name;
}

// A value's length counts bytes whatever the block's type, and only a text
// value reads as text: the same four bytes are two characters in a text block
// and no text at all in a binary one.
TEST(VersionInfoTest, OnlyATextValueReadsAsText)
{
    Node version = text(u"FileVersion", u"7");
    Node binary = version;
    // A key of its own lets both blocks sit in one table and be looked up separately.
    binary.key = u"Binary";
    binary.type = 0;
    // Counted in bytes this is 4, where the text block's header says 2 for the same value.
    binary.valueLength = static_cast<std::uint16_t>(binary.value.size());
    const Bytes bytes = build(record({table(u"041103A4", {version, binary})}, {translations({Japanese})}));

    const std::optional<VersionValue> asText =
        VerQueryValue(bytes.data(), bytes.size(), "\\StringFileInfo\\041103A4\\FileVersion");
    ASSERT_TRUE(asText);
    EXPECT_EQ(asText->type, VersionValue::Type::Text);
    // The header counts 2 characters, but the size handed out is in bytes.
    EXPECT_EQ(asText->size, 4u);
    EXPECT_EQ(versionText(*asText), std::optional<std::string>("7"));

    const std::optional<VersionValue> asBinary =
        VerQueryValue(bytes.data(), bytes.size(), "\\StringFileInfo\\041103A4\\Binary");
    ASSERT_TRUE(asBinary);
    EXPECT_EQ(asBinary->type, VersionValue::Type::Binary);
    EXPECT_EQ(asBinary->size, 4u);
    EXPECT_EQ(0, std::memcmp(asBinary->data, asText->data, 4));
    EXPECT_EQ(versionText(*asBinary), std::nullopt);
}

TEST(VersionInfoTest, EveryCutShortRecordGivesEmptyText)
{
    // From two bytes on, each cut record still begins with the whole record's length, so it claims
    // more than the buffer holds.
    const Bytes whole = build(programRecord());
    for (std::size_t size = 0; size < whole.size(); ++size)
        EXPECT_EQ(fileVersionOf(Bytes(whole.begin(), whole.begin() + size)), "") << "cut at " << size;
}

// A path that is missing or not text fails the test and gives an empty string, so callers need no
// check of their own. The address stored in where points into record and is good only as long as
// record is unchanged; it is left alone if the path is missing.
std::string textAt(const Bytes& record, const std::string& path, const void** where = nullptr)
{
    const std::optional<VersionValue> value = VerQueryValue(record.data(), record.size(), path);
    if (!value) {
        ADD_FAILURE() << path << " is missing";
        return {};
    }
    if (where)
        *where = value->data;
    const std::optional<std::string> text = versionText(*value);
    if (!text) {
        ADD_FAILURE() << path << " is not text";
        return {};
    }
    return *text;
}

Bytes executableRecord()
{
    // Starts at 1 so that the check for 0 proves the call has written it.
    std::uint32_t handle = 1;
    const std::uint32_t size = GetFileVersionInfoSize(Executable, &handle);
    EXPECT_EQ(handle, 0u);
    Bytes bytes(size);
    // gtest's ASSERT macros return without a value, so a function that returns Bytes has to use
    // EXPECT.
    EXPECT_TRUE(GetFileVersionInfo(Executable, handle, size, bytes.data()));
    return bytes;
}

TEST(VersionInfoTest, TheExecutableCarriesItsRecord)
{
    EXPECT_EQ(fileVersionString(Executable), programversion::Text);

    const Bytes bytes = executableRecord();
    ASSERT_FALSE(bytes.empty());
    // A lone backslash asks for the root's own value, the fixed part.
    const std::optional<VersionValue> root = VerQueryValue(bytes.data(), bytes.size(), "\\");
    ASSERT_TRUE(root);
    ASSERT_EQ(root->type, VersionValue::Type::Binary);
    // The copy below takes 52 bytes, so any other size has to end the test first.
    ASSERT_EQ(root->size, 52u);
    std::uint32_t fixed[13];
    // The record stores its words low byte first, so comparing them as integers relies on a
    // little-endian host.
    std::memcpy(fixed, root->data, sizeof fixed);
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ(fixed[i], ProgramFixed[i]) << "word " << i << " of the fixed part";

    const std::optional<VersionValue> list = VerQueryValue(bytes.data(), bytes.size(), "\\VarFileInfo\\Translation");
    ASSERT_TRUE(list);
    ASSERT_EQ(list->type, VersionValue::Type::Binary);
    ASSERT_EQ(list->size, 4u);
    std::uint32_t translation = 0;
    std::memcpy(&translation, list->data, 4);
    EXPECT_EQ(translation, Japanese);

    // The ten values, in this order in the record.
    const struct {
        const char* key;
        const char* value; // null: any non-empty text
    } strings[] = {
        {"CompanyName", ""},
        {"FileDescription", "Zunpako"},
        {"FileVersion", programversion::Text},
        {"InternalName", "Zunpako"},
        {"LegalCopyright", nullptr},
        {"LegalTrademarks", ""},
        {"OriginalFilename", "Zunpako.exe"},
        {"ProductName", "Zunpako"},
        {"ProductVersion", programversion::Text},
        {"Comments", nullptr},
    };
    // Null lets the first string pass the order check, as nothing comes before it.
    const void* previous = nullptr;
    for (const auto& s : strings) {
        const void* where = nullptr;
        const std::string found = textAt(bytes, std::string("\\StringFileInfo\\041103A4\\") + s.key, &where);
        if (s.value)
            EXPECT_EQ(found, s.value) << s.key;
        else
            EXPECT_FALSE(found.empty()) << s.key;
        // All these addresses lie in the one buffer, so a rising address means the order within
        // the record.
        EXPECT_LT(previous, where) << s.key << " is out of order";
        previous = where;
    }
    EXPECT_NE(textAt(bytes, "\\StringFileInfo\\041103A4\\Comments").find("書道"), std::string::npos);
}

TEST(VersionInfoTest, FilesWithoutARecordGiveEmptyText)
{
    // A folder of its own: other test processes, this same test in another
    // build among them, write beside it in the shared temporary folder.
    const ScratchFolder scratch;
    // The path is empty if the folder could not be created, and the files would then be written to
    // the root folder.
    ASSERT_FALSE(scratch.path().empty());
    const std::string& folder = scratch.path();
    // Opened at its end, so that tellg gives the file's size; the position goes back to the start
    // before reading.
    std::ifstream in(Executable, std::ios::binary | std::ios::ate);
    Bytes program(static_cast<std::size_t>(in.tellg()));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(program.data()), static_cast<std::streamsize>(program.size()));
    // The patches below reach up to offset 0x3F, the 64th byte.
    ASSERT_GT(program.size(), 64u);
    auto writeFile = [&](const std::string& name, const Bytes& bytes) {
        const std::string path = folder + "/" + name;
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before its path is returned.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return path;
    };
    // The section headers sit at the end of the file.
    const std::string truncated =
        writeFile("version-truncated", Bytes(program.begin(), program.begin() + program.size() / 2));
    Bytes farTable = program;
    // Eight bytes of 0x7F make an offset far beyond the file that is still positive as a signed
    // 64-bit number.
    std::memset(&farTable[0x28], 0x7F, 8); // the section header table's offset
    const std::string lyingTable = writeFile("version-far-table", farTable);
    Bytes noNames = program;
    // Low byte first, the two bytes give the index 0xFFFE, or 65534.
    noNames[0x3E] = 0xFE; // the section names' index, past the table
    noNames[0x3F] = 0xFF;
    const std::string lyingNames = writeFile("version-no-names", noNames);
    const std::string plain = writeFile("version-text", Bytes{'V', 'e', 'r', 's', 'i', 'o', 'n', '\n'});

    for (const std::string& path :
         {std::string("/bin/ls"), folder + "/no-such-file", folder, truncated, lyingTable, lyingNames, plain}) {
        // Again 1 at first, so that the zero is shown to be written on failure too.
        std::uint32_t handle = 1;
        EXPECT_EQ(GetFileVersionInfoSize(path, &handle), 0u) << path;
        EXPECT_EQ(handle, 0u) << path;
        EXPECT_EQ(fileVersionString(path), "") << path;
    }
    // Two refusals: a file without a record although the buffer has room, and the real executable
    // with a stated size of zero.
    Bytes buffer(16);
    EXPECT_FALSE(GetFileVersionInfo("/bin/ls", 0, 16, buffer.data()));
    EXPECT_FALSE(GetFileVersionInfo(Executable, 0, 0, buffer.data()));
}

} // namespace

// The record the program links is read from its own memory: the same bytes
// as its file holds, found without a path and without /proc.
TEST(VersionInfoTest, TheLinkedRecordIsReadFromMemory)
{
    const LinkedRecord record = linkedRecord();
    ASSERT_NE(record.data, nullptr);
    ASSERT_GT(record.size, 0u);
    // Blocks are aligned relative to the record's start, so their addresses are aligned only if
    // the start is.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(record.data) % 4, 0u);

    const Bytes file = executableRecord();
    EXPECT_EQ(Bytes(record.data, record.data + record.size), file);
    // The path names no file, so the version can only have come from the linked record.
    EXPECT_EQ(ownFileVersionString("/no/such/file"), programversion::Text);
}
