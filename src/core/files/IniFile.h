#pragma once

#include <cstdint>
#include <string>

// A settings file in the profile format, read and written key by key.
// Making one only records the file name; every read and write goes to the
// file itself, so there is nothing to flush when it is released.
class TIniFile {
public:
    // What a write does when the file's folder is missing.
    enum class MissingFolder {
        Fail, // the write fails like any other
        Make  // the folder and those above it are made, private to the user (0700)
    };

    explicit TIniFile(std::string fileName, MissingFolder missingFolder = MissingFolder::Fail);

    // The key's text, or defaultText when the file, section or key is missing.
    std::string ReadString(const std::string& section, const std::string& ident,
                           const std::string& defaultText) const;
    // Sets the key's text, creating the file, section or key where missing.
    // Throws EIniFileException naming the file when it cannot be written.
    void WriteString(const std::string& section, const std::string& ident, const std::string& value);

    // The key's value by the integer text rule; defaultValue when the key is
    // missing or its text is no integer. Never fails and never touches the file.
    int32_t ReadInteger(const std::string& section, const std::string& ident,
                        int32_t defaultValue) const;
    // Writes the value as plain decimal text.
    void WriteInteger(const std::string& section, const std::string& ident, int32_t value);

private:
    std::string m_fileName;
    MissingFolder m_missingFolder;
};
