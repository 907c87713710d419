#include "files/ProfileFile.h"

#include "platform/Ascii.h"
#include "platform/InputFile.h"
#include "platform/SafeFile.h"

#include <cerrno>
#include <vector>

namespace {

constexpr std::string_view Blanks = " \t\r";
constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view DefaultLineEnd = "\n";

std::string_view trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(Blanks);
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(Blanks);
    return text.substr(first, last - first + 1);
}

bool sameName(std::string_view a, std::string_view b)
{
    a = trimmed(a);
    b = trimmed(b);
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    }
    return true;
}

// One line of the text: where it starts, where its content ends (before
// the line break) and where the next line starts.
struct Line {
    enum class Kind { Section, Key, Other };

    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t next = 0;
    Kind kind = Kind::Other;
    std::string_view name;  // section or key name, trimmed
    std::string_view value; // key value, trimmed, quotes kept
};

Line parseLine(std::string_view content, std::size_t begin)
{
    Line line;
    line.begin = begin;
    const auto lf = content.find('\n', begin);
    line.next = lf == std::string_view::npos ? content.size() : lf + 1;
    line.end = lf == std::string_view::npos ? content.size() : lf;
    if (line.end > begin && content[line.end - 1] == '\r')
        --line.end;

    const std::string_view text = trimmed(content.substr(begin, line.end - begin));
    if (text.empty() || text.front() == ';')
        return line;
    if (text.front() == '[') {
        const auto close = text.find(']');
        if (close == std::string_view::npos)
            return line;
        line.kind = Line::Kind::Section;
        line.name = trimmed(text.substr(1, close - 1));
        return line;
    }
    const auto equals = text.find('=');
    if (equals == std::string_view::npos)
        return line;
    line.kind = Line::Kind::Key;
    line.name = trimmed(text.substr(0, equals));
    line.value = trimmed(text.substr(equals + 1));
    return line;
}

std::vector<Line> parseLines(std::string_view content)
{
    std::vector<Line> lines;
    std::size_t at = content.substr(0, Utf8Bom.size()) == Utf8Bom ? Utf8Bom.size() : 0;
    while (at < content.size()) {
        lines.push_back(parseLine(content, at));
        at = lines.back().next;
    }
    return lines;
}

// Where a section lies in the lines: its header and the index one past its
// last line.
struct SectionSpan {
    std::size_t header;
    std::size_t end;
};

std::optional<SectionSpan> findSection(const std::vector<Line>& lines, std::string_view section)
{
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].kind != Line::Kind::Section || !sameName(lines[i].name, section))
            continue;
        std::size_t end = i + 1;
        while (end < lines.size() && lines[end].kind != Line::Kind::Section)
            ++end;
        return SectionSpan{i, end};
    }
    return std::nullopt;
}

std::optional<std::size_t> findKey(const std::vector<Line>& lines, SectionSpan span,
                                   std::string_view key)
{
    for (std::size_t i = span.header + 1; i < span.end; ++i) {
        if (lines[i].kind == Line::Kind::Key && sameName(lines[i].name, key))
            return i;
    }
    return std::nullopt;
}

std::string_view withoutQuotes(std::string_view value)
{
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'')
        && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

// The file's own line break, so an edited line matches its neighbours.
std::string_view lineEndOf(std::string_view content)
{
    const auto lf = content.find('\n');
    if (lf != std::string_view::npos && lf > 0 && content[lf - 1] == '\r')
        return "\r\n";
    return DefaultLineEnd;
}

bool endsWithLineBreak(std::string_view text)
{
    return !text.empty() && text.back() == '\n';
}

std::string appendSection(std::string_view content, std::string_view section, std::string_view key,
                          std::string_view value)
{
    const std::string_view eol = lineEndOf(content);
    std::string result(content);
    if (!result.empty() && !endsWithLineBreak(result))
        result += eol;
    const auto lines = parseLines(result);
    if (!lines.empty() && lines.back().end > lines.back().begin)
        result += eol; // a blank line between sections, as the file's reader expects to see
    result.append("[").append(section).append("]").append(eol);
    result.append(key).append("=").append(value).append(eol);
    return result;
}

// Cuts a value to the read limit without splitting a UTF-8 character.
std::string cutToLimit(std::string_view value)
{
    if (value.size() <= ProfileValueMax)
        return std::string(value);
    std::size_t size = ProfileValueMax;
    while (size > 0 && (static_cast<unsigned char>(value[size]) & 0xC0) == 0x80)
        --size;
    return std::string(value.substr(0, size));
}

} // namespace

std::optional<std::string> profileValue(std::string_view content, std::string_view section,
                                        std::string_view key)
{
    const auto lines = parseLines(content);
    const auto span = findSection(lines, section);
    if (!span)
        return std::nullopt;
    const auto index = findKey(lines, *span, key);
    if (!index)
        return std::nullopt;
    return std::string(withoutQuotes(lines[*index].value));
}

std::string withProfileValue(std::string_view content, std::string_view section,
                             std::string_view key, std::string_view value)
{
    const auto lines = parseLines(content);
    const auto span = findSection(lines, section);
    if (!span)
        return appendSection(content, section, key, value);

    std::string result(content);
    if (const auto index = findKey(lines, *span, key)) {
        const Line& line = lines[*index];
        const std::string replacement = std::string(line.name) + "=" + std::string(value);
        return result.replace(line.begin, line.end - line.begin, replacement);
    }

    // After the section's last line that is not blank, so blank lines that
    // part it from the next section stay where they are.
    std::size_t last = span->header;
    for (std::size_t i = span->header + 1; i < span->end; ++i) {
        if (!trimmed(content.substr(lines[i].begin, lines[i].end - lines[i].begin)).empty())
            last = i;
    }
    const std::string_view eol = lineEndOf(content);
    std::string insertion;
    if (lines[last].next == content.size() && !endsWithLineBreak(content))
        insertion += eol;
    insertion.append(key).append("=").append(value).append(eol);
    return result.insert(lines[last].next, insertion);
}

std::optional<std::string> readProfileString(const std::string& path, std::string_view section,
                                             std::string_view key)
{
    std::string content;
    if (readWholeFile(path, content) != 0)
        return std::nullopt;
    const auto value = profileValue(content, section, key);
    if (!value)
        return std::nullopt;
    return cutToLimit(*value);
}

bool writeProfileString(const std::string& path, std::string_view section, std::string_view key,
                        std::string_view value)
{
    std::string content;
    const int error = readWholeFile(path, content);
    if (error != 0 && error != ENOENT)
        return false; // writing now would lose what the file holds
    const std::string updated = withProfileValue(content, section, key, value);
    return safefile::replace(path, updated.data(), updated.size()) == safefile::Failure::None;
}
