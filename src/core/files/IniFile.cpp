/*
 * Turns reads and writes of settings into calls on the profile functions, passing the file name
 * each time. Text and integer writes, single or grouped, all go through write(), so the path
 * check, the folder making and the exception sit in one place. Reads answer with the caller's
 * default where a value is missing, and integers travel as text that integerTextOr turns back into
 * numbers.
 */
#include "files/IniFile.h"

#include "files/IntegerText.h"
#include "files/ProfileFile.h"
#include "platform/ModulePath.h"
#include "platform/SafeFile.h"
#include "program/Exception.h"
#include "program/Messages.h"

#include <utility>

namespace {

constexpr mode_t PrivateFolderMode = 0700;

} // namespace

TIniFile::TIniFile(std::string fileName, MissingFolder missingFolder)
    : m_fileName(std::move(fileName)), m_missingFolder(missingFolder)
{
}

std::string TIniFile::ReadString(const std::string& section, const std::string& ident,
                                 const std::string& defaultText) const
{
    if (!hasPlace())
        return defaultText;
    return readProfileString(m_fileName, section, ident).value_or(defaultText);
}

void TIniFile::WriteString(const std::string& section, const std::string& ident, const std::string& value)
{
    write(section, {{ident, value}});
}

// A name that is no full path has no place: the current folder, wherever
// the program happens to be started, is no place for its settings.
bool TIniFile::hasPlace() const
{
    // The empty test must come first, since front() on an empty string is undefined.
    return !m_fileName.empty() && m_fileName.front() == '/';
}

void TIniFile::write(const std::string& section, const ProfileEntries& entries)
{
    // Checked before any folder is made, so a relative name raises without touching the disk.
    if (!hasPlace())
        throw EIniFileException(msg::withText(msg::IniWriteError, m_fileName));
    // A folder that cannot be made shows as the file not being writable.
    if (m_missingFolder == MissingFolder::Make)
        safefile::makeFolders(folderOf(m_fileName), PrivateFolderMode);
    if (!writeProfileStrings(m_fileName, section, entries))
        throw EIniFileException(msg::withText(msg::IniWriteError, m_fileName));
}

std::int32_t TIniFile::ReadInteger(const std::string& section, const std::string& ident,
                                   std::int32_t defaultValue) const
{
    // An empty text parses as no integer, so a missing key and a malformed value both end in
    // defaultValue.
    return integerTextOr(ReadString(section, ident, std::string()), defaultValue);
}

void TIniFile::WriteInteger(const std::string& section, const std::string& ident, std::int32_t value)
{
    WriteString(section, ident, std::to_string(value));
}

std::vector<std::int32_t> TIniFile::ReadIntegers(const std::string& section, const Integers& defaults) const
{
    std::vector<std::int32_t> values;
    // Without a place the defaults are returned in the order given, so the result has one value
    // per key on either path.
    if (!hasPlace()) {
        for (const auto& key : defaults)
            values.push_back(key.second);
        return values;
    }
    std::vector<std::string> idents;
    for (const auto& key : defaults)
        idents.push_back(key.first);
    const auto texts = readProfileStrings(m_fileName, section, idents);
    // Texts are matched to defaults by index, so idents must keep the order of defaults. A bad or
    // missing value falls back to its own default and leaves the others as read.
    for (std::size_t i = 0; i < defaults.size(); ++i)
        values.push_back(integerTextOr(texts[i].value_or(std::string()), defaults[i].second));
    return values;
}

void TIniFile::WriteIntegers(const std::string& section, const Integers& values)
{
    ProfileEntries entries;
    for (const auto& [ident, value] : values)
        entries.emplace_back(ident, std::to_string(value));
    write(section, entries);
}
