#include "files/ProfileFile.h"

#include "platform/Ascii.h"
#include "platform/InputFile.h"
#include "platform/SafeFile.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>

namespace {

constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view DefaultLineEnd = "\n";
constexpr std::string_view CrLf = "\r\n";
constexpr std::size_t ChunkSize = 64 * 1024;
constexpr std::size_t Unlimited = std::numeric_limits<std::size_t>::max();

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

std::string_view trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// The trimmed text of a name or a value, byte by byte, as far as the rules
// look at it: its first cap bytes, its whole length, its first and last
// bytes. Blanks are held back until a later byte shows they lie inside
// the text; trailing ones never count.
class Field {
public:
    void clear(std::size_t cap)
    {
        m_cap = cap;
        m_kept.clear();
        m_pendingKept.clear();
        m_length = 0;
        m_pending = 0;
    }

    void add(char c)
    {
        if (isBlank(c)) {
            if (m_length == 0)
                return;
            ++m_pending;
            if (m_kept.size() + m_pendingKept.size() < m_cap)
                m_pendingKept.push_back(c);
            return;
        }
        if (m_length == 0)
            m_first = c;
        m_length += m_pending + 1;
        m_pending = 0;
        if (!m_pendingKept.empty()) {
            m_kept += m_pendingKept;
            m_pendingKept.clear();
        }
        if (m_kept.size() < m_cap)
            m_kept.push_back(c);
        m_last = c;
    }

    std::size_t length() const { return m_length; }
    const std::string& kept() const { return m_kept; }

    // Equal to name (trimmed) without regard to ASCII case.
    bool is(std::string_view name) const
    {
        if (m_length != name.size() || m_kept.size() != name.size())
            return false;
        for (std::size_t i = 0; i < name.size(); ++i) {
            if (asciiLower(m_kept[i]) != asciiLower(name[i]))
                return false;
        }
        return true;
    }

    // The value without matching quotes, cut to limit bytes without
    // splitting a UTF-8 character; the field must keep limit + 2 bytes.
    std::string value(std::size_t limit) const
    {
        std::size_t from = 0;
        std::size_t size = m_length;
        if (m_length >= 2 && (m_first == '"' || m_first == '\'') && m_last == m_first) {
            from = 1;
            size -= 2;
        }
        if (size <= limit)
            return m_kept.substr(from, size);
        std::size_t cut = limit;
        while (cut > 0 && (static_cast<unsigned char>(m_kept[from + cut]) & 0xC0) == 0x80)
            --cut;
        return m_kept.substr(from, cut);
    }

private:
    std::size_t m_cap = 0;
    std::string m_kept;
    std::string m_pendingKept;
    std::size_t m_length = 0;
    std::size_t m_pending = 0; // blanks after the last byte that is not one
    char m_first = 0;
    char m_last = 0;
};

// Where a key sought was found, and its value.
struct FoundKey {
    std::string name; // trimmed, as sought
    bool found = false;
    std::uint64_t begin = 0; // the line's start
    std::uint64_t end = 0;   // before its line break
    std::string spelled;     // the name as the file spells it
    std::string value;
};

// Reads a profile text once, from its start, for one section and some of
// its keys, and learns what a write needs: where each key's line is, where
// a new key would go, the text's own line break. It is fed the text in
// pieces of any size and keeps nothing of a line but its fields, so its
// memory does not grow with the text. Only the first section of the name
// counts; once it has ended, done() says nothing later matters.
//
// A line is "[name]..." (a section), ";..." (a comment), "name=value" (a
// key), blank, or anything else; blanks around it, its name and its value
// do not count.
class SectionScanner {
public:
    SectionScanner(std::string_view section, const std::vector<std::string>& keys, std::size_t valueLimit)
        : m_section(trimmed(section)), m_valueLimit(valueLimit)
    {
        std::size_t longest = m_section.size();
        for (const std::string& key : keys) {
            FoundKey k;
            k.name = std::string(trimmed(key));
            longest = std::max(longest, k.name.size());
            if (!k.name.empty())
                m_keyStarts[static_cast<unsigned char>(asciiLower(k.name.front()))] = true;
            m_keys.push_back(std::move(k));
        }
        m_nameCap = longest;
        // A value's quotes are known only at its end: two bytes more than the limit.
        m_valueCap = valueLimit == Unlimited ? Unlimited : valueLimit + 2;
    }

    // The text begins with a UTF-8 byte order mark, which is no part of its first line.
    void skipByteOrderMark()
    {
        m_offset = Utf8Bom.size();
        m_prev = Utf8Bom.back();
    }

    void feed(const char* data, std::size_t size)
    {
        std::size_t i = 0;
        while (i < size && !m_done) {
            if (!m_inLine && m_sawBreak && emptyLineAt(data, i, size)) {
                // Empty lines after the first line break change nothing but
                // what the last line was: a run of them goes at once.
                i = pastEmptyLines(data, i, size);
                m_anyLine = true;
                m_lastLineEmpty = true;
                m_prev = '\n';
                continue;
            }
            if (!m_inLine)
                startLine(m_offset + i);
            if (m_state == State::Skip) {
                // The rest of the line does not matter: straight to its end.
                const auto* lf = static_cast<const char*>(std::memchr(data + i, '\n', size - i));
                if (!lf) {
                    m_prev = data[size - 1];
                    break;
                }
                const std::size_t at = static_cast<std::size_t>(lf - data);
                if (at > i)
                    m_prev = data[at - 1];
                i = at;
            }
            const char c = data[i];
            if (c == '\n')
                endLine(m_offset + i, true);
            else
                step(c);
            m_prev = c;
            ++i;
        }
        m_offset += size;
    }

    // The text has ended; a last line without a line break ends with it.
    void finish()
    {
        if (m_done)
            return;
        if (m_inLine)
            endLine(m_offset, false);
        m_size = m_offset;
        m_endsWithBreak = m_prev == '\n';
        m_lastByte = m_prev;
    }

    bool done() const { return m_done; }
    bool found() const { return m_found; }
    const std::vector<FoundKey>& keys() const { return m_keys; }

    // After the section's last line that is not blank, so blank lines that
    // part it from the next section stay where they are.
    std::uint64_t insertAt() const { return m_insertAt; }
    // That line is the text's last and has no line break yet.
    bool insertNeedsBreak() const { return m_insertNeedsBreak; }

    // The text's own line break (that of its first line), so new lines match their neighbours.
    std::string_view lineEnd() const { return m_crlf ? CrLf : DefaultLineEnd; }
    bool sawLineBreak() const { return m_sawBreak; }

    // Known once the whole text was read (the section was not found).
    std::uint64_t size() const { return m_size; }
    bool endsWithBreak() const { return m_endsWithBreak; }
    char lastByte() const { return m_lastByte; }
    bool hasLines() const { return m_anyLine; }
    bool lastLineEmpty() const { return m_lastLineEmpty; }

private:
    enum class State { Lead, Skip, SectionName, KeyName, Value };

    static std::uint64_t eightBytes(const char* at)
    {
        std::uint64_t eight = 0;
        std::memcpy(&eight, at, sizeof eight);
        return eight;
    }

    // An empty line starts at i: a lone LF, or CR LF (a CR whose LF lies in
    // the next piece fed takes the byte-by-byte way).
    static bool emptyLineAt(const char* data, std::size_t i, std::size_t size)
    {
        return data[i] == '\n' || (data[i] == '\r' && i + 1 < size && data[i + 1] == '\n');
    }

    // Where the run of empty lines from i ends: eight bytes at a time while
    // they are all LFs or all CR LF pairs, then one line.
    static std::size_t pastEmptyLines(const char* data, std::size_t i, std::size_t size)
    {
        const std::uint64_t eightLf = eightBytes("\n\n\n\n\n\n\n\n");
        const std::uint64_t fourCrLf = eightBytes("\r\n\r\n\r\n\r\n");
        constexpr std::size_t Eight = sizeof(std::uint64_t);
        for (;;) {
            const std::size_t from = i;
            while (i + Eight <= size && eightBytes(data + i) == eightLf)
                i += Eight;
            while (i + Eight <= size && eightBytes(data + i) == fourCrLf)
                i += Eight;
            if (i < size && data[i] == '\n')
                ++i;
            else if (i + 1 < size && data[i] == '\r' && data[i + 1] == '\n')
                i += 2;
            else if (i == from)
                return i;
        }
    }
    enum class Kind { Blank, Section, Key, Other };
    enum class Where { Before, Inside };

    void startLine(std::uint64_t at)
    {
        m_begin = at;
        m_kind = Kind::Blank;
        m_state = State::Lead;
        m_name.clear(m_nameCap);
        m_value.clear(m_valueLimit == 0 ? 0 : m_valueCap);
        m_inLine = true;
    }

    void step(char c)
    {
        switch (m_state) {
        case State::Lead:
            if (isBlank(c))
                return;
            m_kind = Kind::Other;
            if (c == '[')
                m_state = State::SectionName;
            else if (m_where != Where::Inside || c == ';')
                m_state = State::Skip; // outside the section only its header matters
            else if (c == '=')
                m_state = sought() ? State::Value : State::Skip;
            else if (!m_keyStarts[static_cast<unsigned char>(asciiLower(c))])
                m_state = State::Skip; // no key sought begins so
            else {
                m_state = State::KeyName;
                m_name.add(c);
            }
            return;
        case State::SectionName:
            if (c == ']') {
                m_kind = Kind::Section;
                m_state = State::Skip;
            } else {
                m_name.add(c);
            }
            return;
        case State::KeyName:
            // A key not sought, or one found already, needs no value: the
            // line is skipped as soon as its name shows that.
            if (c == '=')
                m_state = sought() ? State::Value : State::Skip;
            else if (m_name.add(c), m_name.length() > m_nameCap)
                m_state = State::Skip;
            return;
        case State::Value:
            m_value.add(c);
            return;
        case State::Skip:
            return;
        }
    }

    FoundKey* keyNamed(const Field& name)
    {
        for (FoundKey& key : m_keys) {
            if (name.is(key.name))
                return &key;
        }
        return nullptr;
    }

    // The name read is that of a key sought and not found yet; the first
    // of two equal keys is the one that counts.
    bool sought()
    {
        const FoundKey* key = keyNamed(m_name);
        return key && !key->found;
    }

    // at: where the line break is, or the text's end.
    void endLine(std::uint64_t at, bool broken)
    {
        std::uint64_t end = at;
        if (end > m_begin && m_prev == '\r')
            --end;
        const std::uint64_t next = broken ? at + 1 : at;
        if (m_state == State::Value)
            m_kind = Kind::Key;
        if (broken && !m_sawBreak) {
            m_sawBreak = true;
            m_crlf = m_prev == '\r';
        }
        m_anyLine = true;
        m_lastLineEmpty = end == m_begin;
        m_inLine = false;
        take(end, next, broken);
    }

    void take(std::uint64_t end, std::uint64_t next, bool broken)
    {
        if (m_kind == Kind::Section) {
            if (m_where == Where::Inside) {
                m_done = true;
            } else if (m_name.is(m_section)) {
                m_where = Where::Inside;
                m_found = true;
                m_insertAt = next;
                m_insertNeedsBreak = !broken;
            }
            return;
        }
        if (m_where != Where::Inside)
            return;
        if (m_kind != Kind::Blank) {
            m_insertAt = next;
            m_insertNeedsBreak = !broken;
        }
        if (m_kind != Kind::Key)
            return;
        FoundKey* key = keyNamed(m_name);
        if (!key)
            return;
        key->found = true;
        key->begin = m_begin;
        key->end = end;
        key->spelled = m_name.kept();
        if (m_valueLimit != 0)
            key->value = m_value.value(m_valueLimit);
    }

    std::string m_section;
    std::vector<FoundKey> m_keys;
    std::size_t m_valueLimit;
    std::size_t m_nameCap = 0;
    std::size_t m_valueCap = 0;
    std::array<bool, 256> m_keyStarts{}; // the first bytes of the keys sought, in lower case

    // The line being read.
    std::uint64_t m_begin = 0;
    State m_state = State::Lead;
    Kind m_kind = Kind::Blank;
    Field m_name;
    Field m_value;
    bool m_inLine = false;

    std::uint64_t m_offset = 0; // of the next byte fed
    char m_prev = 0;            // the byte before it
    Where m_where = Where::Before;
    bool m_done = false;
    bool m_found = false;
    std::uint64_t m_insertAt = 0;
    bool m_insertNeedsBreak = false;
    bool m_sawBreak = false;
    bool m_crlf = false;
    std::uint64_t m_size = 0;
    bool m_endsWithBreak = false;
    char m_lastByte = 0;
    bool m_anyLine = false;
    bool m_lastLineEmpty = false;
};

void scanText(std::string_view content, SectionScanner& scan)
{
    if (content.substr(0, Utf8Bom.size()) == Utf8Bom) {
        scan.skipByteOrderMark();
        content.remove_prefix(Utf8Bom.size());
    }
    scan.feed(content.data(), content.size());
    scan.finish();
}

// The buffer a file is read through; only what a read fills is looked at,
// so it is not cleared first.
class Chunk {
public:
    Chunk() : m_bytes(new char[ChunkSize]) {}
    char* data() { return m_bytes.get(); }
    std::size_t size() const { return ChunkSize; }

private:
    std::unique_ptr<char[]> m_bytes;
};

// Scans the file through one buffer; 0, or the error number of a read.
int scanFile(InputFile& file, SectionScanner& scan)
{
    Chunk chunk;
    std::uint64_t offset = 0;
    while (!scan.done()) {
        long n = file.readSome(offset, chunk.data(), chunk.size());
        if (n < 0)
            return file.error();
        if (n == 0)
            break;
        std::size_t from = 0;
        if (offset == 0) {
            // The byte order mark needs the file's first three bytes together.
            while (std::size_t(n) < Utf8Bom.size()) {
                const long more = file.readSome(std::uint64_t(n), chunk.data() + n, chunk.size() - std::size_t(n));
                if (more < 0)
                    return file.error();
                if (more == 0)
                    break;
                n += more;
            }
            if (std::string_view(chunk.data(), std::size_t(n)).substr(0, Utf8Bom.size()) == Utf8Bom) {
                scan.skipByteOrderMark();
                from = Utf8Bom.size();
            }
        }
        scan.feed(chunk.data() + from, std::size_t(n) - from);
        offset += std::uint64_t(n);
    }
    scan.finish();
    return 0;
}

// One change of the text: removed bytes at an offset replaced by text.
struct Edit {
    std::uint64_t at;
    std::uint64_t removed;
    std::string text;
};

std::string entryLine(std::string_view name, std::string_view value, std::string_view eol)
{
    std::string line(name);
    line.append("=").append(value).append(eol);
    return line;
}

// The changes that set the entries in the scanned text: a key that is there
// is rewritten in place with the file's spelling of its name, the missing
// ones go together to the end of the section, or a new section to the end
// of the text.
std::vector<Edit> editsFor(const SectionScanner& scan, std::string_view section, const ProfileEntries& entries)
{
    const std::string eol(scan.lineEnd());
    // A text without any line break whose last byte is a carriage return
    // gets its first break after that byte, and from then on its own line
    // break is CRLF: the lines after the first new one end so.
    const bool crlfAfterFirst = !scan.sawLineBreak() && scan.lastByte() == '\r';
    const auto lineEnd = [&](std::size_t entry) { return crlfAfterFirst && entry > 0 ? std::string(CrLf) : eol; };

    std::vector<Edit> edits;
    if (!scan.found()) {
        std::string text;
        if (scan.size() > 0 && !scan.endsWithBreak())
            text += eol;
        if (scan.hasLines() && !scan.lastLineEmpty())
            text += eol; // a blank line between sections, as the file's reader expects to see
        text.append("[").append(section).append("]").append(eol);
        for (std::size_t i = 0; i < entries.size(); ++i)
            text += entryLine(entries[i].first, entries[i].second, lineEnd(i));
        edits.push_back({scan.size(), 0, text});
        return edits;
    }

    // The last line, without a line break, may end in a carriage return that
    // the line's text leaves out. A key added before that line is set gives
    // it a CRLF break of its own, and the return then belongs to its text:
    // the line is set as far as the text's end, as one write after another
    // would have set it.
    const bool endsInLoneReturn = !scan.endsWithBreak() && scan.lastByte() == '\r' && eol == CrLf;
    std::string inserted;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const FoundKey& key = scan.keys()[i];
        if (key.found) {
            const bool returnJoinsLine = endsInLoneReturn && !inserted.empty() && key.end + 1 == scan.size();
            const std::uint64_t end = returnJoinsLine ? scan.size() : key.end;
            edits.push_back({key.begin, end - key.begin, entryLine(key.spelled, entries[i].second, "")});
            continue;
        }
        if (inserted.empty() && scan.insertNeedsBreak())
            inserted += eol;
        inserted += entryLine(entries[i].first, entries[i].second, lineEnd(i));
    }
    if (!inserted.empty())
        edits.push_back({scan.insertAt(), 0, inserted});
    std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.at < b.at; });
    return edits;
}

std::vector<std::string> keysOf(const ProfileEntries& entries)
{
    std::vector<std::string> keys;
    for (const auto& entry : entries)
        keys.push_back(entry.first);
    return keys;
}

// Copies the file's bytes [from, to) to out; false when the file ends early.
bool copyRange(InputFile& file, std::uint64_t from, std::uint64_t to, Chunk& chunk, safefile::Output& out)
{
    while (from < to) {
        const std::size_t want = std::size_t(std::min<std::uint64_t>(chunk.size(), to - from));
        const long n = file.readSome(from, chunk.data(), want);
        if (n <= 0 || !out.write(chunk.data(), std::size_t(n)))
            return false;
        from += std::uint64_t(n);
    }
    return true;
}

bool copyToEnd(InputFile& file, std::uint64_t from, Chunk& chunk, safefile::Output& out)
{
    for (;;) {
        const long n = file.readSome(from, chunk.data(), chunk.size());
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        if (!out.write(chunk.data(), std::size_t(n)))
            return false;
        from += std::uint64_t(n);
    }
}

// The old file, streamed to out with the edits made.
bool copyWithEdits(InputFile& file, const std::vector<Edit>& edits, safefile::Output& out)
{
    Chunk chunk;
    std::uint64_t at = 0;
    for (const Edit& edit : edits) {
        if (file.isOpen() && !copyRange(file, at, edit.at, chunk, out))
            return false;
        if (!out.write(edit.text))
            return false;
        at = edit.at + edit.removed;
    }
    return !file.isOpen() || copyToEnd(file, at, chunk, out);
}

} // namespace

std::optional<std::string> profileValue(std::string_view content, std::string_view section, std::string_view key)
{
    SectionScanner scan(section, {std::string(key)}, Unlimited);
    scanText(content, scan);
    const FoundKey& found = scan.keys().front();
    if (!found.found)
        return std::nullopt;
    return found.value;
}

std::string withProfileValues(std::string_view content, std::string_view section, const ProfileEntries& entries)
{
    SectionScanner scan(section, keysOf(entries), 0);
    scanText(content, scan);
    std::string result;
    std::size_t at = 0;
    for (const Edit& edit : editsFor(scan, section, entries)) {
        result.append(content.substr(at, std::size_t(edit.at) - at)).append(edit.text);
        at = std::size_t(edit.at + edit.removed);
    }
    return result.append(content.substr(at));
}

std::string withProfileValue(std::string_view content, std::string_view section, std::string_view key,
                             std::string_view value)
{
    return withProfileValues(content, section, {{std::string(key), std::string(value)}});
}

std::vector<std::optional<std::string>> readProfileStrings(const std::string& path, std::string_view section,
                                                           const std::vector<std::string>& keys)
{
    std::vector<std::optional<std::string>> values(keys.size());
    const safefile::FolderLock lock = safefile::lockFolderOf(path, safefile::FolderLock::Mode::Shared);
    InputFile file(path);
    if (!file.isOpen())
        return values;
    SectionScanner scan(section, keys, ProfileValueMax);
    if (scanFile(file, scan) != 0)
        return values;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (scan.keys()[i].found)
            values[i] = scan.keys()[i].value;
    }
    return values;
}

std::optional<std::string> readProfileString(const std::string& path, std::string_view section, std::string_view key)
{
    return readProfileStrings(path, section, {std::string(key)}).front();
}

bool writeProfileStrings(const std::string& path, std::string_view section, const ProfileEntries& entries)
{
    const auto produce = [&](safefile::Output& out) {
        InputFile file(path);
        if (!file.isOpen() && file.error() != ENOENT)
            return false; // writing now would lose what the file holds
        SectionScanner scan(section, keysOf(entries), 0);
        if (file.isOpen()) {
            if (scanFile(file, scan) != 0)
                return false;
        } else {
            scan.finish();
        }
        return copyWithEdits(file, editsFor(scan, section, entries), out);
    };
    return safefile::replaceWith(path, produce) == safefile::Failure::None;
}

bool writeProfileString(const std::string& path, std::string_view section, std::string_view key, std::string_view value)
{
    return writeProfileStrings(path, section, {{std::string(key), std::string(value)}});
}
