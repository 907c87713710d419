#include "program/ErrorText.h"

#include "platform/Ascii.h"

namespace {
constexpr unsigned char Period = 0x2E;
} // namespace

std::string errorBoxText(const std::string& message)
{
    if (message.empty())
        return message;
    const auto last = static_cast<unsigned char>(message.back());
    if (last > Period)
        return message + ".";
    return message;
}

std::string applicationTitle(const std::string& executablePath)
{
    const auto slash = executablePath.find_last_of('/');
    std::string name = slash == std::string::npos ? executablePath : executablePath.substr(slash + 1);
    const auto dot = name.find('.');
    if (dot != std::string::npos)
        name.erase(dot);
    // The first character keeps its case; it may be several bytes long.
    std::size_t first = 0;
    if (!name.empty()) {
        first = 1;
        while (first < name.size() && (static_cast<unsigned char>(name[first]) & 0xC0) == 0x80)
            ++first;
    }
    // Only ASCII capitals are lowered, whatever the locale: a single-byte
    // Turkish locale's tolower would turn I into 0xFD, which is no UTF-8.
    for (std::size_t i = first; i < name.size(); ++i)
        name[i] = asciiLower(name[i]);
    return name;
}
