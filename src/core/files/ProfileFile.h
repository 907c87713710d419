#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Profile (.INI) files in the Windows conventions: "[section]" lines, then
// "key=value" lines. Section and key names match without regard to case and
// to blanks around them, blanks around "=" do not count, a value in matching
// quotes loses them, lines starting with ";" are comments, and the first of
// two equal sections or keys is the one that counts. CRLF and LF lines both
// read.
//
// A file is read in one pass through a small buffer, never whole: what is
// kept of a line is what the rules look at (a name as long as the one
// sought, the first ProfileValueMax + 2 bytes of a value), so memory stays
// the same whatever the file's size or its longest line, and the time grows
// with the file's size alone. The reading stops where the section sought
// ends.

// The longest value a read returns; the rest of a longer one is not seen.
inline constexpr std::size_t ProfileValueMax = 2047;

// The value of key in section of the profile text, if the key is there.
std::optional<std::string> profileValue(std::string_view content, std::string_view section, std::string_view key);

// The profile text with key in section set to value. Everything else stays
// as it was: other sections, keys, comments, their order and the line
// endings. A new key goes to the end of its section, a new section to the
// end of the text.
std::string withProfileValue(std::string_view content, std::string_view section, std::string_view key,
                             std::string_view value);

// The text with the keys in section set to their values, as the same
// withProfileValue() one key after another would leave it. The keys are
// distinct.
using ProfileEntries = std::vector<std::pair<std::string, std::string>>;
std::string withProfileValues(std::string_view content, std::string_view section, const ProfileEntries& entries);

// Reads a value from a profile file, cut to ProfileValueMax characters.
// A missing or unreadable file, section or key has no value.
std::optional<std::string> readProfileString(const std::string& path, std::string_view section, std::string_view key);

// Sets a value in a profile file, creating the file, the section or the key
// where missing. The file is replaced as a whole, so it never holds half a
// write. False when the file cannot be read back or written.
bool writeProfileString(const std::string& path, std::string_view section, std::string_view key,
                        std::string_view value);

// The values of several keys of one section, in one reading of the file,
// under its folder's shared lock (safefile::FolderLock), each as
// readProfileString() gives it.
std::vector<std::optional<std::string>> readProfileStrings(const std::string& path, std::string_view section,
                                                           const std::vector<std::string>& keys);

// Sets several keys of one section in one pass: the old file is streamed
// into its replacement with the keys changed, under its folder's exclusive
// lock, so other copies of the program see either all of the new values or
// none. The keys are distinct. False when the file cannot be read back or
// written; the file then holds what it held before (or, written in place,
// see safefile::replace).
bool writeProfileStrings(const std::string& path, std::string_view section, const ProfileEntries& entries);
