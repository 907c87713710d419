#include "files/IniFile.h"

#include "files/IntegerText.h"
#include "files/ProfileFile.h"
#include "platform/Exception.h"
#include "platform/Messages.h"
#include "platform/ModulePath.h"
#include "platform/SafeFile.h"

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
    return readProfileString(m_fileName, section, ident).value_or(defaultText);
}

void TIniFile::WriteString(const std::string& section, const std::string& ident,
                           const std::string& value)
{
    // A folder that cannot be made shows as the file not being writable.
    if (m_missingFolder == MissingFolder::Make)
        safefile::makeFolders(folderOf(m_fileName), PrivateFolderMode);
    if (!writeProfileString(m_fileName, section, ident, value))
        throw EIniFileException(msg::withText(msg::IniWriteError, m_fileName));
}

int32_t TIniFile::ReadInteger(const std::string& section, const std::string& ident,
                              int32_t defaultValue) const
{
    return integerTextOr(ReadString(section, ident, std::string()), defaultValue);
}

void TIniFile::WriteInteger(const std::string& section, const std::string& ident, int32_t value)
{
    WriteString(section, ident, std::to_string(value));
}
