#include "files/FileDialogName.h"

namespace {

constexpr char FilterSeparator = '|';
constexpr char PatternSeparator = ';';
const char* const Wildcards = "*?[";

// "*.bmp" names the extension "bmp"; "*.*", "*" or "*.b?p" name none. Of
// several patterns ("*.jpg;*.jpeg") the first one counts.
std::string patternExtension(const std::string& pattern)
{
    const std::string first = pattern.substr(0, pattern.find(PatternSeparator));
    if (first.size() < 3 || first.compare(0, 2, "*.") != 0)
        return {};
    const std::string extension = first.substr(2);
    if (extension.find_first_of(Wildcards) != std::string::npos)
        return {};
    return extension;
}

} // namespace

std::string filterPattern(const std::string& filter, int index)
{
    if (index < 1)
        return {};
    // Entry n's pattern is field 2n, counted from 1.
    std::size_t start = 0;
    for (int field = 1; field < 2 * index; ++field) {
        start = filter.find(FilterSeparator, start);
        if (start == std::string::npos)
            return {};
        ++start;
    }
    return filter.substr(start, filter.find(FilterSeparator, start) - start);
}

std::string confirmedFileName(const std::string& typed, const std::string& pattern, const std::string& defaultExt)
{
    const auto slash = typed.find_last_of('/');
    const std::string name = slash == std::string::npos ? typed : typed.substr(slash + 1);
    if (name.empty() || name.find('.') != std::string::npos)
        return typed;
    std::string extension = patternExtension(pattern);
    if (extension.empty())
        extension = defaultExt;
    if (extension.empty())
        return typed;
    return typed + "." + extension;
}
