#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Profile (.INI) files in the Windows conventions: "[section]" lines, then
// "key=value" lines. Section and key names match without regard to case and
// to blanks around them, blanks around "=" do not count, a value in matching
// quotes loses them, lines starting with ";" are comments, and the first of
// two equal sections or keys is the one that counts. CRLF and LF lines both
// read.

// The longest value a read returns; the rest of a longer one is not seen.
inline constexpr std::size_t ProfileValueMax = 2047;

// The value of key in section of the profile text, if the key is there.
std::optional<std::string> profileValue(std::string_view content, std::string_view section,
                                        std::string_view key);

// The profile text with key in section set to value. Everything else stays
// as it was: other sections, keys, comments, their order and the line
// endings. A new key goes to the end of its section, a new section to the
// end of the text.
std::string withProfileValue(std::string_view content, std::string_view section,
                             std::string_view key, std::string_view value);

// Reads a value from a profile file, cut to ProfileValueMax characters.
// A missing or unreadable file, section or key has no value.
std::optional<std::string> readProfileString(const std::string& path, std::string_view section,
                                             std::string_view key);

// Sets a value in a profile file, creating the file, the section or the key
// where missing. The file is replaced as a whole, so it never holds half a
// write. False when the file cannot be read back or written.
bool writeProfileString(const std::string& path, std::string_view section, std::string_view key,
                        std::string_view value);
