#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// A settings file in the profile format, read and written key by key or
// several keys at once. Making one only records the file name; every read
// and write goes to the file itself, so there is nothing to flush when it
// is released. A file name that is not a full path is never read (the
// defaults are the answer) nor written (a write raises).
class TIniFile {
public:
    // What a write does when the file's folder is missing.
    enum class MissingFolder {
        Fail, // the write fails like any other
        Make  // the folder and those above it are made, private to the user (0700)
    };

    explicit TIniFile(std::string fileName, MissingFolder missingFolder = MissingFolder::Fail);

    // The key's text, or defaultText when the file, section or key is missing.
    std::string ReadString(const std::string& section, const std::string& ident, const std::string& defaultText) const;
    // Sets the key's text, creating the file, section or key where missing.
    // Throws EIniFileException naming the file when it cannot be written.
    void WriteString(const std::string& section, const std::string& ident, const std::string& value);

    // The key's value by the integer text rule; defaultValue when the file,
    // section or key is missing, the file cannot be read, or the text is no
    // integer. Never fails; it only reads the file, never changes it.
    std::int32_t ReadInteger(const std::string& section, const std::string& ident, std::int32_t defaultValue) const;
    // Writes the value as plain decimal text.
    void WriteInteger(const std::string& section, const std::string& ident, std::int32_t value);

    // Keys with integer values: the defaults to read, the values to write.
    using Integers = std::vector<std::pair<std::string, std::int32_t>>;
    // The values of the keys, read as ReadInteger does, all from one
    // reading of the file, so they all come from the same write.
    std::vector<std::int32_t> ReadIntegers(const std::string& section, const Integers& defaults) const;
    // Writes the distinct keys in one pass of the file: another copy of the
    // program sees all of them or none. Throws as WriteString, having
    // written none of them.
    void WriteIntegers(const std::string& section, const Integers& values);

private:
    bool hasPlace() const;
    void write(const std::string& section, const std::vector<std::pair<std::string, std::string>>& entries);

    std::string m_fileName;
    MissingFolder m_missingFolder;
};
