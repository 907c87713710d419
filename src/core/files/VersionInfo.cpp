#include "files/VersionInfo.h"

#include "files/ByteReader.h"
#include "platform/Ascii.h"
#include "platform/InputFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

// The labels around the record in the program's own section; weak, so a
// program without the section links, and finds them null.
extern "C" {
extern const std::uint8_t zunpako_version_record_begin[] __attribute__((weak));
extern const std::uint8_t zunpako_version_record_end[] __attribute__((weak));
}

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
constexpr std::uint32_t NoBits = 8;             // SHT_NOBITS: the section takes no room in the file
constexpr std::uint16_t ExtendedIndex = 0xFFFF; // SHN_XINDEX: the real index is in section 0
} // namespace elf

constexpr std::size_t BlockHeaderSize = 6; // wLength, wValueLength, wType
constexpr std::uint16_t TextValue = 1;
constexpr std::uint32_t MaxRecordSize = 0xFFFF; // the root's wLength is 16 bits wide
constexpr const char* RootKey = "VS_VERSION_INFO";
constexpr const char* TranslationPath = "\\VarFileInfo\\Translation";

std::size_t align4(std::size_t offset)
{
    return (offset + 3) & ~std::size_t{3};
}

// Every read of the file's and the record's bytes goes through ByteReader,
// which throws EReadError rather than step outside them. Such bytes are
// malformed, and the walk over them finds nothing: false, or no value.
template <class Walk>
auto guarded(Walk walk) -> decltype(walk())
{
    try {
        return walk();
    } catch (const EReadError&) {
        return {};
    }
}

[[noreturn]] void malformed()
{
    throw EReadError(msg::ReadError);
}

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
    std::vector<std::uint8_t> headerBytes;
    if (!readPart(file, 0, elf::HeaderSize, headerBytes))
        return false;
    ByteReader header(headerBytes.data(), headerBytes.size());
    if (std::memcmp(header.take(4),
                    "\x7F"
                    "ELF",
                    4) != 0 ||
        header.at(elf::ClassAt).u8() != elf::Class64 || header.at(elf::DataAt).u8() != elf::LittleEndian)
        return false;
    const std::uint64_t tableAt = header.at(elf::SectionTableAt).u64();
    const std::uint16_t entrySize = header.at(elf::SectionEntrySizeAt).u16();
    if (tableAt == 0 || entrySize < elf::SectionHeaderSize)
        return false;

    std::vector<std::uint8_t> firstBytes;
    if (!readPart(file, tableAt, elf::SectionHeaderSize, firstBytes))
        return false;
    ByteReader first(firstBytes.data(), firstBytes.size());
    // With many sections the count and the names' index move into section 0.
    std::uint64_t count = header.at(elf::SectionCountAt).u16();
    if (count == 0)
        count = first.at(elf::SizeAt).u64();
    std::uint64_t namesIndex = header.at(elf::NamesIndexAt).u16();
    if (namesIndex == elf::ExtendedIndex)
        namesIndex = first.at(elf::LinkAt).u32();
    if (namesIndex >= count || count > file.size() / entrySize)
        return false;

    std::vector<std::uint8_t> tableBytes;
    if (!readPart(file, tableAt, count * entrySize, tableBytes))
        return false;
    ByteReader table(tableBytes.data(), tableBytes.size());
    const std::size_t namesEntry = static_cast<std::size_t>(namesIndex * entrySize);
    const std::uint64_t namesAt = table.at(namesEntry + elf::OffsetAt).u64();
    const std::uint64_t namesSize = table.at(namesEntry + elf::SizeAt).u64();
    std::vector<std::uint8_t> nameBytes;
    if (!readPart(file, namesAt, namesSize, nameBytes))
        return false;
    ByteReader names(nameBytes.data(), nameBytes.size());

    const std::size_t wantedLength = std::strlen(VersionSectionName) + 1;
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::size_t entry = static_cast<std::size_t>(i * entrySize);
        const std::uint32_t nameAt = table.at(entry + elf::NameAt).u32();
        if (!fits(nameAt, wantedLength, names.size()) ||
            std::memcmp(names.at(nameAt).take(wantedLength), VersionSectionName, wantedLength) != 0)
            continue;
        if (table.at(entry + elf::TypeAt).u32() == elf::NoBits)
            return false;
        found.offset = table.at(entry + elf::OffsetAt).u64();
        found.size = table.at(entry + elf::SizeAt).u64();
        return found.size > 0 && found.size <= MaxRecordSize && fits(found.offset, found.size, file.size());
    }
    return false;
}

// One block of the record, its parts located and checked against the end of
// its parent.
struct Block {
    std::size_t start = 0;
    std::size_t end = 0;       // start + wLength
    std::size_t keyAt = 0;     // UTF-16 units up to the terminator
    std::size_t keyLength = 0; // in units, without the terminator
    std::size_t valueAt = 0;
    std::uint16_t valueLength = 0; // as the block says: bytes or UTF-16 units
    std::size_t valueBytes = 0;    // the same in bytes
    std::uint16_t type = 0;
    std::size_t childrenAt = 0;
};

// The blocks of a record. A block whose lengths reach past its parent, or
// whose key has no terminator, is malformed: its reads throw EReadError.
class RecordReader {
public:
    RecordReader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    Block root() const { return block(0, m_size); }

    // The block at start, which must end by limit (at most the record's end).
    Block block(std::size_t start, std::size_t limit) const
    {
        ByteReader parent(m_data, limit);
        const std::uint16_t length = parent.at(start).u16();
        if (length < BlockHeaderSize || length > limit - start)
            malformed();
        Block out;
        out.start = start;
        out.end = start + length;
        ByteReader in(m_data, out.end);
        in.seek(start + 2);
        out.valueLength = in.u16();
        out.type = in.u16();
        out.keyAt = in.position();
        while (in.u16() != 0) {
        }
        out.keyLength = (in.position() - 2 - out.keyAt) / 2;
        out.valueAt = align4(in.position());
        out.valueBytes = out.type == TextValue ? std::size_t{out.valueLength} * 2 : out.valueLength;
        if (out.valueAt > out.end || out.valueBytes > out.end - out.valueAt) {
            if (out.valueBytes != 0)
                malformed();
            out.valueAt = out.end;
        }
        out.childrenAt = align4(out.valueAt + out.valueBytes);
        return out;
    }

    bool keyIs(const Block& block, const std::string& name) const
    {
        if (block.keyLength != name.size())
            return false;
        ByteReader key(m_data + block.keyAt, 2 * block.keyLength);
        for (const char c : name) {
            const std::uint16_t unit = key.u16();
            if (unit > 0x7F || asciiLower(static_cast<char>(unit)) != asciiLower(c))
                return false;
        }
        return true;
    }

    // The child of parent whose key is name.
    std::optional<Block> child(const Block& parent, const std::string& name) const
    {
        for (std::size_t at = parent.childrenAt; at < parent.end;) {
            const Block next = block(at, parent.end);
            if (keyIs(next, name))
                return next;
            at = align4(next.end);
        }
        return std::nullopt;
    }

    // A text value must end in its terminator within the length it claims.
    bool textTerminated(const Block& block) const
    {
        ByteReader text(m_data + block.valueAt, block.valueBytes);
        for (std::size_t i = 0; i < block.valueLength; ++i) {
            if (text.u16() == 0)
                return true;
        }
        return block.valueLength == 0;
    }

    VersionValue value(const Block& block) const
    {
        const auto type = block.type == TextValue ? VersionValue::Type::Text : VersionValue::Type::Binary;
        return VersionValue{type, m_data + block.valueAt, block.valueBytes};
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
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
    if (!guarded([&] { return findVersionSection(file, section); }))
        return 0;
    return static_cast<std::uint32_t>(section.size);
}

bool GetFileVersionInfo(const std::string& path, [[maybe_unused]] std::uint32_t handle, std::uint32_t size, void* data)
{
    if (size == 0 || data == nullptr)
        return false;
    const InputFile file(path);
    Section section;
    std::vector<std::uint8_t> bytes;
    if (!guarded([&] { return findVersionSection(file, section); }) ||
        !readPart(file, section.offset, section.size, bytes))
        return false;
    // A record that grew since its size was asked for arrives cut short, and
    // its root's length then tells the lookup that it is incomplete.
    std::memset(data, 0, size);
    std::memcpy(data, bytes.data(), std::min<std::size_t>(size, bytes.size()));
    return true;
}

std::optional<VersionValue> VerQueryValue(const void* block, std::size_t blockSize, const std::string& subBlock)
{
    if (block == nullptr)
        return std::nullopt;
    const RecordReader reader(static_cast<const std::uint8_t*>(block), blockSize);
    return guarded([&]() -> std::optional<VersionValue> {
        Block current = reader.root();
        if (!reader.keyIs(current, RootKey))
            return std::nullopt;
        for (const std::string& name : splitPath(subBlock)) {
            const std::optional<Block> next = reader.child(current, name);
            if (!next)
                return std::nullopt;
            current = *next;
        }
        if (current.type == TextValue && !reader.textTerminated(current))
            return std::nullopt;
        return reader.value(current);
    });
}

std::optional<std::string> versionText(const VersionValue& value)
{
    if (value.type != VersionValue::Type::Text)
        return std::nullopt;
    ByteReader units(value.data, value.size);
    std::string text;
    while (units.has(2)) {
        char32_t code = units.u16();
        if (code == 0)
            break;
        if (code >= 0xD800 && code <= 0xDBFF && units.has(2)) {
            ByteReader next = units;
            const char32_t low = next.u16();
            if (low >= 0xDC00 && low <= 0xDFFF) {
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                units = next;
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
    // The list is binary, an entry 32 bits; a shorter list has no whole first entry.
    const std::optional<VersionValue> list = VerQueryValue(record, size, TranslationPath);
    if (!list || list->type != VersionValue::Type::Binary || list->size < 4)
        return {};
    const std::uint32_t first = ByteReader(list->data, list->size).u32();
    const unsigned language = first & 0xFFFF;
    const unsigned codePage = first >> 16;

    char path[128];
    std::snprintf(path, sizeof path, "\\StringFileInfo\\%04X%04X\\FileVersion", language, codePage);
    const std::optional<VersionValue> value = VerQueryValue(record, size, path);
    if (!value)
        return {};
    return versionText(*value).value_or(std::string());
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

namespace versioninfo {

LinkedRecord linkedRecord()
{
    const std::uint8_t* begin = zunpako_version_record_begin;
    const std::uint8_t* end = zunpako_version_record_end;
    if (begin == nullptr || end == nullptr || end <= begin)
        return {};
    return {begin, static_cast<std::size_t>(end - begin)};
}

std::string ownFileVersionString(const std::string& runningImage)
{
    const LinkedRecord record = linkedRecord();
    if (record.data == nullptr)
        return fileVersionString(runningImage);
    return fileVersionFromRecord(record.data, std::min<std::size_t>(record.size, MaxRecordSize));
}

} // namespace versioninfo
