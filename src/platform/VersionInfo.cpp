#include "platform/VersionInfo.h"

#include "platform/Ascii.h"
#include "platform/InputFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace versioninfo {

namespace {

// The parts of the ELF64 layout that finding a section needs.
namespace elf {
constexpr std::size_t HeaderSize = 64;
constexpr std::size_t SectionHeaderSize = 64;
constexpr unsigned char Class64 = 2;
constexpr unsigned char LittleEndian = 1;
constexpr std::size_t ClassAt = 4, DataAt = 5;
constexpr std::size_t SectionTableAt = 0x28, SectionEntrySizeAt = 0x3A, SectionCountAt = 0x3C, NamesIndexAt = 0x3E;
constexpr std::size_t NameAt = 0, TypeAt = 4, OffsetAt = 24, SizeAt = 32, LinkAt = 40;
constexpr std::uint32_t NoBits = 8;          // SHT_NOBITS: the section takes no room in the file
constexpr std::uint16_t ExtendedIndex = 0xFFFF; // SHN_XINDEX: the real index is in section 0
} // namespace elf

constexpr std::size_t BlockHeaderSize = 6; // wLength, wValueLength, wType
constexpr std::uint16_t TextValue = 1;
constexpr std::uint32_t MaxRecordSize = 0xFFFF; // the root's wLength is 16 bits wide
constexpr const char* RootKey = "VS_VERSION_INFO";
constexpr const char* TranslationPath = "\\VarFileInfo\\Translation";

std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t le32(const std::uint8_t* p) { return le16(p) | static_cast<std::uint32_t>(le16(p + 2)) << 16; }
std::uint64_t le64(const std::uint8_t* p) { return le32(p) | static_cast<std::uint64_t>(le32(p + 4)) << 32; }

std::size_t align4(std::size_t offset) { return (offset + 3) & ~std::size_t{3}; }

// True when [offset, offset + length) lies inside a file of fileSize bytes.
bool fits(std::uint64_t offset, std::uint64_t length, std::uint64_t fileSize)
{
    return offset <= fileSize && length <= fileSize - offset;
}

// The length bytes at offset of the file, checked against its size before
// anything is allocated; false when they are not all there.
bool readPart(const InputFile& file, std::uint64_t offset, std::uint64_t length, std::vector<std::uint8_t>& out)
{
    if (!fits(offset, length, file.size()))
        return false;
    out.resize(static_cast<std::size_t>(length));
    return file.readAt(offset, out.data(), out.size());
}

struct Section {
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
};

// Finds the version section through the section headers; false when the
// file is no little-endian ELF64 file or has no such section.
bool findVersionSection(const InputFile& file, Section& found)
{
    std::vector<std::uint8_t> header;
    if (!readPart(file, 0, elf::HeaderSize, header))
        return false;
    if (std::memcmp(header.data(), "\x7F" "ELF", 4) != 0 || header[elf::ClassAt] != elf::Class64 ||
        header[elf::DataAt] != elf::LittleEndian)
        return false;
    const std::uint64_t tableAt = le64(&header[elf::SectionTableAt]);
    const std::uint16_t entrySize = le16(&header[elf::SectionEntrySizeAt]);
    if (tableAt == 0 || entrySize < elf::SectionHeaderSize)
        return false;

    std::vector<std::uint8_t> first;
    if (!readPart(file, tableAt, elf::SectionHeaderSize, first))
        return false;
    // With many sections the count and the names' index move into section 0.
    std::uint64_t count = le16(&header[elf::SectionCountAt]);
    if (count == 0)
        count = le64(&first[elf::SizeAt]);
    std::uint64_t namesIndex = le16(&header[elf::NamesIndexAt]);
    if (namesIndex == elf::ExtendedIndex)
        namesIndex = le32(&first[elf::LinkAt]);
    if (namesIndex >= count || count > file.size() / entrySize)
        return false;

    std::vector<std::uint8_t> table;
    if (!readPart(file, tableAt, static_cast<std::size_t>(count * entrySize), table))
        return false;
    const std::uint8_t* names = &table[namesIndex * entrySize];
    std::vector<std::uint8_t> nameTable;
    if (!readPart(file, le64(names + elf::OffsetAt), static_cast<std::size_t>(le64(names + elf::SizeAt)), nameTable))
        return false;

    const std::size_t wantedLength = std::strlen(VersionSectionName) + 1;
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint8_t* entry = &table[i * entrySize];
        const std::uint32_t nameAt = le32(entry + elf::NameAt);
        if (!fits(nameAt, wantedLength, nameTable.size()) ||
            std::memcmp(&nameTable[nameAt], VersionSectionName, wantedLength) != 0)
            continue;
        if (le32(entry + elf::TypeAt) == elf::NoBits)
            return false;
        found.offset = le64(entry + elf::OffsetAt);
        found.size = le64(entry + elf::SizeAt);
        return found.size > 0 && found.size <= MaxRecordSize && fits(found.offset, found.size, file.size());
    }
    return false;
}

// One block of the record, its parts located and checked against the end of
// its parent.
struct Block {
    std::size_t start = 0;
    std::size_t end = 0;        // start + wLength
    std::size_t keyAt = 0;      // UTF-16 units up to the terminator
    std::size_t keyLength = 0;  // in units, without the terminator
    std::size_t valueAt = 0;
    std::uint16_t valueLength = 0; // as the block says: bytes or UTF-16 units
    std::uint16_t type = 0;
    std::size_t childrenAt = 0;
};

class RecordReader {
public:
    explicit RecordReader(const std::uint8_t* data) : m_data(data) {}

    // The block at start, which must end by limit. False for a block whose
    // lengths reach past limit or whose key has no terminator.
    bool block(std::size_t start, std::size_t limit, Block& out) const
    {
        if (start > limit || limit - start < BlockHeaderSize)
            return false;
        const std::uint16_t length = le16(m_data + start);
        if (length < BlockHeaderSize || length > limit - start)
            return false;
        out.start = start;
        out.end = start + length;
        out.valueLength = le16(m_data + start + 2);
        out.type = le16(m_data + start + 4);
        out.keyAt = start + BlockHeaderSize;

        std::size_t at = out.keyAt;
        while (true) {
            if (out.end - at < 2)
                return false; // the key runs off the block
            if (le16(m_data + at) == 0)
                break;
            at += 2;
        }
        out.keyLength = (at - out.keyAt) / 2;
        out.valueAt = align4(at + 2);
        const std::size_t valueBytes = out.type == TextValue ? std::size_t{out.valueLength} * 2 : out.valueLength;
        if (out.valueAt > out.end || valueBytes > out.end - out.valueAt) {
            if (valueBytes != 0)
                return false;
            out.valueAt = out.end;
        }
        out.childrenAt = align4(out.valueAt + valueBytes);
        return true;
    }

    bool keyIs(const Block& block, const std::string& name) const
    {
        if (block.keyLength != name.size())
            return false;
        for (std::size_t i = 0; i < name.size(); ++i) {
            const std::uint16_t unit = le16(m_data + block.keyAt + 2 * i);
            if (unit > 0x7F || asciiLower(static_cast<char>(unit)) != asciiLower(name[i]))
                return false;
        }
        return true;
    }

    // The child of parent whose key is name.
    bool child(const Block& parent, const std::string& name, Block& out) const
    {
        std::size_t at = parent.childrenAt;
        while (at < parent.end) {
            if (!block(at, parent.end, out))
                return false;
            if (keyIs(out, name))
                return true;
            at = align4(out.end);
        }
        return false;
    }

    // A text value must end in its terminator within the length it claims.
    bool textTerminated(const Block& block) const
    {
        for (std::size_t i = 0; i < block.valueLength; ++i) {
            if (le16(m_data + block.valueAt + 2 * i) == 0)
                return true;
        }
        return block.valueLength == 0;
    }

    const std::uint8_t* at(std::size_t offset) const { return m_data + offset; }

private:
    const std::uint8_t* m_data;
};

std::vector<std::string> splitPath(const std::string& path)
{
    std::vector<std::string> parts;
    std::string part;
    for (char c : path) {
        if (c == '\\') {
            if (!part.empty())
                parts.push_back(part);
            part.clear();
        } else {
            part.push_back(c);
        }
    }
    if (!part.empty())
        parts.push_back(part);
    return parts;
}

void appendUtf8(std::string& out, char32_t code)
{
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | code >> 6));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | code >> 12));
        out.push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | code >> 18));
        out.push_back(static_cast<char>(0x80 | (code >> 12 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

} // namespace

std::uint32_t GetFileVersionInfoSize(const std::string& path, std::uint32_t* handle)
{
    if (handle)
        *handle = 0;
    const InputFile file(path);
    Section section;
    if (!findVersionSection(file, section))
        return 0;
    return static_cast<std::uint32_t>(section.size);
}

bool GetFileVersionInfo(const std::string& path, std::uint32_t /*handle*/, std::uint32_t size, void* data)
{
    if (size == 0 || data == nullptr)
        return false;
    const InputFile file(path);
    Section section;
    std::vector<std::uint8_t> bytes;
    if (!findVersionSection(file, section) || !readPart(file, section.offset, static_cast<std::size_t>(section.size), bytes))
        return false;
    // A record that grew since its size was asked for arrives cut short, and
    // its root's length then tells the lookup that it is incomplete.
    std::memset(data, 0, size);
    std::memcpy(data, bytes.data(), std::min<std::size_t>(size, bytes.size()));
    return true;
}

namespace {

// The block named by subBlock, as VerQueryValue finds it.
bool findBlock(const RecordReader& reader, std::size_t blockSize, const std::string& subBlock, Block& found)
{
    Block current;
    if (!reader.block(0, blockSize, current) || !reader.keyIs(current, RootKey))
        return false;
    for (const std::string& name : splitPath(subBlock)) {
        Block next;
        if (!reader.child(current, name, next))
            return false;
        current = next;
    }
    if (current.type == TextValue && !reader.textTerminated(current))
        return false;
    found = current;
    return true;
}

} // namespace

bool VerQueryValue(const void* block, std::size_t blockSize, const std::string& subBlock, const void** value,
                   std::uint32_t* length)
{
    if (block == nullptr || value == nullptr || length == nullptr)
        return false;
    const RecordReader reader(static_cast<const std::uint8_t*>(block));
    Block found;
    if (!findBlock(reader, blockSize, subBlock, found))
        return false;
    *value = reader.at(found.valueAt);
    *length = found.valueLength;
    return true;
}

std::string versionText(const void* value, std::uint32_t length)
{
    const auto* units = static_cast<const std::uint8_t*>(value);
    std::string text;
    for (std::uint32_t i = 0; i < length; ++i) {
        char32_t code = le16(units + 2 * i);
        if (code == 0)
            break;
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < length) {
            const char32_t low = le16(units + 2 * (i + 1));
            if (low >= 0xDC00 && low <= 0xDFFF) {
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        if (code >= 0xD800 && code <= 0xDFFF)
            code = 0xFFFD;
        appendUtf8(text, code);
    }
    return text;
}

std::string fileVersionFromRecord(const void* record, std::size_t size)
{
    const void* list = nullptr;
    std::uint32_t listLength = 0;
    // An entry is 32 bits; a shorter list has no whole first entry.
    if (!VerQueryValue(record, size, TranslationPath, &list, &listLength) || listLength < 4)
        return {};
    const std::uint32_t first = le32(static_cast<const std::uint8_t*>(list));
    const unsigned language = first & 0xFFFF;
    const unsigned codePage = first >> 16;

    char path[128];
    std::snprintf(path, sizeof path, "\\StringFileInfo\\%04X%04X\\FileVersion", language, codePage);
    // Only a text value counts: a binary one's length is in bytes, and read
    // as UTF-16 units it would run past the value.
    const RecordReader reader(static_cast<const std::uint8_t*>(record));
    Block found;
    if (!findBlock(reader, size, path, found) || found.type != TextValue)
        return {};
    return versionText(reader.at(found.valueAt), found.valueLength);
}

std::string fileVersionString(const std::string& exePath)
{
    std::uint32_t handle = 0;
    const std::uint32_t size = GetFileVersionInfoSize(exePath, &handle);
    std::vector<std::uint8_t> record(size);
    if (!GetFileVersionInfo(exePath, handle, size, record.data()))
        return {};
    return fileVersionFromRecord(record.data(), record.size());
}

} // namespace versioninfo
