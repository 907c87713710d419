/*
 * Fills message templates by replacing one placeholder per call in a copy.
 */
#include "program/Messages.h"

namespace msg {

namespace {
std::string replaceFirst(const char* templ, const char* placeholder, const std::string& value)
{
    std::string s(templ);
    const auto at = s.find(placeholder);
    // Both placeholders are 2 characters long; without a match the template comes back unchanged.
    if (at != std::string::npos)
        s.replace(at, 2, value);
    return s;
}
} // namespace

std::string withText(const char* templ, const std::string& text)
{
    return replaceFirst(templ, "%s", text);
}

std::string withNumber(const char* templ, long long number)
{
    return replaceFirst(templ, "%d", std::to_string(number));
}

std::string osError(int code, const std::string& systemText)
{
    // Digits hold no "%s", so the text lands in the template's own.
    return withText(withNumber(OSError, code).c_str(), systemText);
}

} // namespace msg
