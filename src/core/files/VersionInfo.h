#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// The executable's version record and the three calls that read it.
//
// An ELF executable has no version resource, so ours carries the record in a
// section of its own, VersionSectionName, built from resources/version.txt.in.
// The record has the standard version-resource block layout: each block is
// wLength, wValueLength, wType, a zero-terminated UTF-16LE key, padding to a
// 32-bit boundary, the value, padding, then its child blocks. Text values
// are UTF-16LE too; versionText() turns one into UTF-8.
//
// Every length in the record is checked against the buffer it sits in: a
// record whose lengths lie makes a lookup fail, never read past its end.
namespace versioninfo {

inline constexpr const char* VersionSectionName = ".zunpako_version";

// The size of the version record in the file at path, 0 when the file has
// none or cannot be read. handle is set to 0; GetFileVersionInfo takes it back.
std::uint32_t GetFileVersionInfoSize(const std::string& path, std::uint32_t* handle);

// Copies the file's version record into data, at most size bytes. False when
// the file has no record or size is 0.
bool GetFileVersionInfo(const std::string& path, std::uint32_t handle, std::uint32_t size, void* data);

// A value found in a record. Its length is in bytes whatever its type; only
// a text value reads as text.
struct VersionValue {
    enum class Type { Binary, Text };
    Type type = Type::Binary;
    const std::uint8_t* data = nullptr; // inside the record
    std::size_t size = 0;               // bytes; a text's terminator included
};

// Finds the block named by subBlock ("\" for the root's fixed part,
// "\VarFileInfo\Translation", "\StringFileInfo\041103A4\FileVersion"; keys
// compare without regard to ASCII case) in a record of blockSize bytes and
// gives its value, whose bytes all lie inside the record; a text value ends
// in its terminator. Nothing when the path is not there or the record is
// malformed on the way to it.
std::optional<VersionValue> VerQueryValue(const void* block, std::size_t blockSize, const std::string& subBlock);

// A text value, up to its terminator, as UTF-8; unpaired surrogates become
// U+FFFD. Nothing for a binary value.
std::optional<std::string> versionText(const VersionValue& value);

// The FileVersion text of a record: the first entry of its translation list
// names the string table, whose FileVersion is the answer. Empty when the
// record, the list, the table or the value is missing or malformed.
std::string fileVersionFromRecord(const void* record, std::size_t size);

// The FileVersion text of the executable at exePath; empty when it has none.
std::string fileVersionString(const std::string& exePath);

// The version record linked into this program, as it lies in its loaded
// image (src/VersionSection.cpp puts it there); nothing in a program built
// without one.
struct LinkedRecord {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
};
LinkedRecord linkedRecord();

// The FileVersion text of the running program: from its loaded image, so
// no file and no /proc is needed; in a program built without a record, from
// the file at runningImage.
std::string ownFileVersionString(const std::string& runningImage);

} // namespace versioninfo
