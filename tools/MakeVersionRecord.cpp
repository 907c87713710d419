// Builds the executable's version record from its text form, which the build
// makes from resources/version.txt.in with the version filled in.
//
//   MakeVersionRecord <version.txt> <record.bin>
//
// The record has the standard version-resource block layout: every block is
// wLength, wValueLength, wType, a zero-terminated UTF-16LE key, padding to a
// 32-bit boundary, the value, padding, then the child blocks, each starting
// on a 32-bit boundary. The root block VS_VERSION_INFO holds the fixed file
// information, then StringFileInfo (one child per string table) and
// VarFileInfo with the Translation list.

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// The first two words of the fixed information. They come from here and not from the text form;
// buildRecord writes them ahead of the parsed fields.
constexpr std::uint32_t FixedInfoSignature = 0xFEEF04BD;
constexpr std::uint32_t FixedInfoStrucVersion = 0x00010000;
// Values of wType. The type also settles the unit of wValueLength: binaryValue counts bytes,
// textValue counts UTF-16 units.
constexpr std::uint16_t BinaryValue = 0;
constexpr std::uint16_t TextValue = 1;
// wLength and wValueLength are 16-bit fields, so a larger size has to be refused before the cast
// cuts it down.
constexpr std::size_t MaxBlockLength = 0xFFFF;

// The one exception type main catches. Helpers turn errors in the input into it, and readRecord
// puts the line number in front.
struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A field the text form does not set stays zero and is still written, so the block keeps its size
// of 13 words with the two constants.
struct FixedInfo {
    std::uint32_t fileVersionMS = 0, fileVersionLS = 0;
    std::uint32_t productVersionMS = 0, productVersionLS = 0;
    std::uint32_t flagsMask = 0, flags = 0, os = 0, type = 0, subtype = 0;
    std::uint32_t dateMS = 0, dateLS = 0;
};

// A vector of pairs and not a map: the strings reach the record in the order of the text form, and
// a repeated key is kept twice.
struct StringTable {
    std::string key;
    std::vector<std::pair<std::string, std::string>> values;
};

struct Record {
    FixedInfo fixed;
    std::vector<StringTable> tables;
    std::vector<std::uint32_t> translations;
};

// Blank text gives an empty string. "\r" counts as blank, so a text form with CRLF line ends reads
// the same as one with LF.
std::string trim(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

std::uint32_t parseNumber(const std::string& text, std::uint32_t max)
{
    std::size_t used = 0;
    unsigned long value = 0;
    try {
        // Base 0 lets the prefix choose: "0x10" is 16, "010" is octal 8, "10" is ten. Empty text,
        // text without a leading number and overflow make stoul throw, which becomes a Failure
        // below.
        value = std::stoul(text, &used, 0);
    } catch (const std::exception&) {
        throw Failure("not a number: \"" + text + "\"");
    }
    // stoul stops quietly at the first character it cannot use, so "12ab" gives 12 with used at 2;
    // comparing with the full size refuses it.
    if (used != text.size() || value > max)
        throw Failure("not a number in range: \"" + text + "\"");
    return static_cast<std::uint32_t>(value);
}

// "a.b.c.d" into the two 32-bit halves of a fixed-part version.
std::pair<std::uint32_t, std::uint32_t> parseVersion(const std::string& text)
{
    std::uint32_t parts[4];
    std::istringstream in(text);
    std::string part;
    int count = 0;
    while (std::getline(in, part, '.')) {
        // Checked before the store, since a fifth part would be written past the end of parts.
        if (count == 4)
            throw Failure("a version has four parts: \"" + text + "\"");
        parts[count++] = parseNumber(trim(part), 0xFFFF);
    }
    if (count != 4)
        throw Failure("a version has four parts: \"" + text + "\"");
    return {parts[0] << 16 | parts[1], parts[2] << 16 | parts[3]};
}

void setFixed(FixedInfo& fixed, const std::string& key, const std::string& value)
{
    if (key == "FileVersion") {
        std::tie(fixed.fileVersionMS, fixed.fileVersionLS) = parseVersion(value);
    } else if (key == "ProductVersion") {
        std::tie(fixed.productVersionMS, fixed.productVersionLS) = parseVersion(value);
    } else if (key == "FileFlagsMask") {
        fixed.flagsMask = parseNumber(value, 0xFFFFFFFF);
    } else if (key == "FileFlags") {
        fixed.flags = parseNumber(value, 0xFFFFFFFF);
    } else if (key == "FileOS") {
        fixed.os = parseNumber(value, 0xFFFFFFFF);
    } else if (key == "FileType") {
        fixed.type = parseNumber(value, 0xFFFFFFFF);
    } else if (key == "FileSubtype") {
        fixed.subtype = parseNumber(value, 0xFFFFFFFF);
    } else if (key == "FileDate") {
        // The date is given as a single 32-bit number, which fills the low half; the high half is
        // zero.
        fixed.dateMS = 0;
        fixed.dateLS = parseNumber(value, 0xFFFFFFFF);
    } else {
        throw Failure("unknown fixed-part key \"" + key + "\"");
    }
}

// "0x0411 0x03A4" pairs of language and code page.
std::vector<std::uint32_t> parseTranslations(const std::string& value)
{
    std::istringstream in(value);
    std::vector<std::uint32_t> list;
    std::string language, codePage;
    while (in >> language) {
        if (!(in >> codePage))
            throw Failure("a translation is a language and a code page");
        // The language goes into the low half because words are written low byte first: "0x0411
        // 0x03A4" becomes 0x03A40411, stored as 11 04 A4 03, language before code page. An empty
        // value gives an empty list.
        list.push_back(parseNumber(codePage, 0xFFFF) << 16 | parseNumber(language, 0xFFFF));
    }
    return list;
}

// Eight hexadecimal digits, as in "041103A4". The key is stored as text, so its letter case is
// kept.
bool isTableKey(const std::string& key)
{
    if (key.size() != 8)
        return false;
    for (char c : key) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    }
    return true;
}

// Reads line by line, with part remembering which section the following "Key = Value" lines belong
// to. A section may be opened again: fixed values then overwrite earlier ones, while each
// StringFileInfo heading adds a table of its own.
Record readRecord(std::istream& in)
{
    enum class Part { None, Fixed, Table, Var } part = Part::None;
    Record record;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        try {
            line = trim(line);
            if (line.empty() || line[0] == '#')
                continue;
            if (line.front() == '[') {
                if (line.back() != ']')
                    throw Failure("unclosed section name");
                // A lone "[" has already failed the test for "]", so the line has at least two
                // characters here and size() - 2 cannot wrap round.
                const std::string name = trim(line.substr(1, line.size() - 2));
                if (name == "FixedFileInfo") {
                    part = Part::Fixed;
                } else if (name == "VarFileInfo") {
                    part = Part::Var;
                } else if (name.rfind("StringFileInfo ", 0) == 0 && isTableKey(trim(name.substr(15)))) {
                    part = Part::Table;
                    // 15 is the length of "StringFileInfo " with its space. The table is added at
                    // the heading, so tables.back() exists for the values that follow, and a
                    // section without values still gives an empty table.
                    record.tables.push_back({trim(name.substr(15)), {}});
                } else {
                    throw Failure("unknown section \"" + name + "\"");
                }
                continue;
            }
            // Split at the first equals sign, so a value may contain more of them. It may also be
            // empty, but the key may not.
            const auto equals = line.find('=');
            if (equals == std::string::npos)
                throw Failure("expected \"Key = Value\"");
            const std::string key = trim(line.substr(0, equals));
            const std::string value = trim(line.substr(equals + 1));
            if (key.empty())
                throw Failure("empty key");
            switch (part) {
            case Part::None:
                throw Failure("a value outside any section");
            case Part::Fixed:
                setFixed(record.fixed, key, value);
                break;
            case Part::Table:
                record.tables.back().values.emplace_back(key, value);
                break;
            case Part::Var:
                if (key != "Translation")
                    throw Failure("VarFileInfo holds only Translation");
                // Assigned, not appended: a second Translation line replaces the list of the
                // first.
                record.translations = parseTranslations(value);
                break;
            }
        } catch (const Failure& failure) {
            throw Failure("line " + std::to_string(number) + ": " + failure.what());
        }
    }
    return record;
}

// Decodes UTF-8 strictly and throws at the first malformed sequence, so no replacement characters
// slip into the record.
std::u16string toUtf16(const std::string& text)
{
    std::u16string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte's high bits tell how many continuation bytes follow; -1 marks a byte that
        // cannot start a character.
        const int extra = lead < 0x80           ? 0
                          : (lead >> 5) == 0x6  ? 1
                          : (lead >> 4) == 0xE  ? 2
                          : (lead >> 3) == 0x1E ? 3
                                                : -1;
        if (extra < 0 || i + extra >= text.size())
            throw Failure("not UTF-8: \"" + text + "\"");
        // The mask keeps the lead byte's payload: five bits for one extra byte, four for two,
        // three for three. C2 A9 gives 2, then 2 << 6 | 0x29 = 0xA9.
        char32_t code = extra == 0 ? lead : lead & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                throw Failure("not UTF-8: \"" + text + "\"");
            code = code << 6 | (next & 0x3F);
        }
        i += extra + 1;
        // The smallest code that needs each length. C0 80 decodes to 0, below 0x80, and is refused
        // as overlong; surrogates and codes above 0x10FFFF are refused too.
        static constexpr char32_t shortest[] = {0, 0x80, 0x800, 0x10000};
        if (code < shortest[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            throw Failure("not UTF-8: \"" + text + "\"");
        if (code >= 0x10000) {
            // Codes beyond 16 bits become a surrogate pair: 0x1F600 leaves 0xF600, whose upper
            // bits 0x3D give D83D and whose lower ten bits 0x200 give DE00.
            code -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(code));
        }
    }
    return out;
}

// Appends nested blocks to one buffer. For each block call begin(), then at most one value, then
// the children, then end(). Blocks are known by offset and not by pointer, because the buffer
// moves as it grows.
class BlockWriter {
public:
    // Starts a block and returns its offset, for end().
    std::size_t begin(const std::string& key, std::uint16_t type)
    {
        align();
        const std::size_t start = m_bytes.size();
        put16(0); // wLength, set by end()
        put16(0); // wValueLength, set by the value
        put16(type);
        for (char16_t unit : toUtf16(key))
            put16(unit);
        put16(0);
        // Pads up to the value or first child. "VS_VERSION_INFO" takes 6 header bytes and 32 for
        // the key with its terminator, 38 in all, so its value starts at 40.
        align();
        return start;
    }

    void binaryValue(std::size_t start, const std::vector<std::uint32_t>& words)
    {
        setValueLength(start, words.size() * 4);
        for (std::uint32_t word : words)
            put32(word);
    }

    void textValue(std::size_t start, const std::string& text)
    {
        const std::u16string units = toUtf16(text);
        setValueLength(start, units.size() + 1); // counted in characters, terminator included
        for (char16_t unit : units)
            put16(unit);
        put16(0);
    }

    // The length runs from the block's start to the present end of the buffer, so call this after
    // the last child and before the next sibling begins. Padding after a block is added by the
    // next begin() and counts only towards the enclosing blocks.
    void end(std::size_t start)
    {
        const std::size_t length = m_bytes.size() - start;
        if (length > MaxBlockLength)
            throw Failure("the record is larger than a block can say");
        set16(start, static_cast<std::uint16_t>(length));
    }

    const std::vector<std::uint8_t>& bytes() const { return m_bytes; }

private:
    // Offsets are measured from the start of the whole buffer, which is also where the root block
    // starts.
    void align()
    {
        while (m_bytes.size() % 4 != 0)
            m_bytes.push_back(0);
    }
    void put16(std::uint16_t value)
    {
        m_bytes.push_back(static_cast<std::uint8_t>(value));
        m_bytes.push_back(static_cast<std::uint8_t>(value >> 8));
    }
    void put32(std::uint32_t value)
    {
        put16(static_cast<std::uint16_t>(value));
        put16(static_cast<std::uint16_t>(value >> 16));
    }
    void set16(std::size_t at, std::uint16_t value)
    {
        m_bytes[at] = static_cast<std::uint8_t>(value);
        m_bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
    }
    void setValueLength(std::size_t start, std::size_t length)
    {
        if (length > MaxBlockLength)
            throw Failure("a value is longer than a block can say");
        // wValueLength is the second 16-bit field, two bytes into the block. Blocks without a
        // value keep the zero from begin().
        set16(start + 2, static_cast<std::uint16_t>(length));
    }

    std::vector<std::uint8_t> m_bytes;
};

// Both child blocks are written even when the record has no tables or translations. As the root's
// length spans everything, the whole record must fit in 0xFFFF bytes.
std::vector<std::uint8_t> buildRecord(const Record& record)
{
    BlockWriter out;
    const std::size_t root = out.begin("VS_VERSION_INFO", BinaryValue);
    const FixedInfo& f = record.fixed;
    out.binaryValue(root,
                    {FixedInfoSignature, FixedInfoStrucVersion, f.fileVersionMS, f.fileVersionLS, f.productVersionMS,
                     f.productVersionLS, f.flagsMask, f.flags, f.os, f.type, f.subtype, f.dateMS, f.dateLS});

    const std::size_t strings = out.begin("StringFileInfo", TextValue);
    for (const StringTable& table : record.tables) {
        const std::size_t tableStart = out.begin(table.key, TextValue);
        for (const auto& [key, value] : table.values) {
            const std::size_t valueStart = out.begin(key, TextValue);
            out.textValue(valueStart, value);
            out.end(valueStart);
        }
        out.end(tableStart);
    }
    out.end(strings);

    const std::size_t vars = out.begin("VarFileInfo", TextValue);
    const std::size_t translation = out.begin("Translation", BinaryValue);
    out.binaryValue(translation, record.translations);
    // Inner blocks are closed first, so that each enclosing length takes in its finished children.
    out.end(translation);
    out.end(vars);

    out.end(root);
    return out.bytes();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: MakeVersionRecord <version.txt> <record.bin>\n";
        return 2;
    }
    try {
        std::ifstream in(argv[1]);
        if (!in)
            throw Failure(std::string("cannot open ") + argv[1]);
        // The record is complete in memory before the output is opened, so an error in the text
        // form is found before anything is written.
        const std::vector<std::uint8_t> bytes = buildRecord(readRecord(in));
        std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Closing flushes the buffer, and the stream keeps any earlier error, so the one check
        // below covers opening, writing and closing.
        out.close();
        if (!out)
            throw Failure(std::string("cannot write ") + argv[2]);
    } catch (const Failure& failure) {
        std::cerr << argv[1] << ": " << failure.what() << "\n";
        // A failed run leaves no partial record behind; a record from an earlier run at the same
        // path is removed as well.
        std::remove(argv[2]);
        return 1;
    }
    return 0;
}
