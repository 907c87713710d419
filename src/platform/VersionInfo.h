#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The executable's version record and the three calls that read it.
//
// An ELF executable has no version resource, so ours carries the record in a
// section of its own, VersionSectionName, built from resources/version.txt.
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

// Finds the block named by subBlock ("\" for the root's fixed part,
// "\VarFileInfo\Translation", "\StringFileInfo\041103A4\FileVersion"; keys
// compare without regard to ASCII case) in a record of blockSize bytes.
// On success value points at the block's value inside the record and length
// is its wValueLength: bytes for a binary value, UTF-16 units, terminator
// included, for a text value. False when the path is not there or the
// record is malformed on the way to it.
bool VerQueryValue(const void* block, std::size_t blockSize, const std::string& subBlock, const void** value,
                   std::uint32_t* length);

// A text value found by VerQueryValue, up to its terminator, as UTF-8.
// Unpaired surrogates become U+FFFD.
std::string versionText(const void* value, std::uint32_t length);

// The FileVersion text of a record: the first entry of its translation list
// names the string table, whose FileVersion is the answer. Empty when the
// record, the list, the table or the value is missing or malformed.
std::string fileVersionFromRecord(const void* record, std::size_t size);

// The FileVersion text of the executable at exePath; empty when it has none.
std::string fileVersionString(const std::string& exePath);

} // namespace versioninfo
