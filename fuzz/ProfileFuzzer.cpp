// libFuzzer target: the settings file as the program reads it at start-up
// (profile text from a file, values by the integer text rule), and an edit
// of the text that must read back as written.
#include "files/IniFile.h"
#include "files/IntegerText.h"
#include "files/ProfileFile.h"

#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>

#include <sys/mman.h>
#include <unistd.h>

namespace {

// The keys the main window reads at start-up.
constexpr const char* Section = "SYSTEM";
constexpr const char* Keys[] = {"Top", "Left", "Width", "Height"};

// The input as a plain file that nothing else can see.
class MemoryFile {
public:
    MemoryFile(const std::uint8_t* data, std::size_t size) : m_fd(memfd_create("profile", MFD_CLOEXEC))
    {
        if (m_fd < 0 || write(m_fd, data, size) != ssize_t(size))
            std::abort();
    }
    ~MemoryFile() { close(m_fd); }
    std::string path() const { return "/proc/self/fd/" + std::to_string(m_fd); }

private:
    int m_fd;
};

void checkIntegerText(std::string_view text)
{
    const auto value = parseIntegerText(text);
    if (!value)
        return;
    // A value written back as plain decimal text reads as the same value.
    if (parseIntegerText(std::to_string(*value)) != value)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    checkIntegerText(content);

    const MemoryFile file(data, size);
    const TIniFile settings(file.path());
    for (const char* key : Keys) {
        settings.ReadInteger(Section, key, 0);
        if (const auto value = readProfileString(file.path(), Section, key)) {
            if (value->size() > ProfileValueMax)
                std::abort();
            checkIntegerText(*value);
        }
    }

    // The file, read in one pass through a small buffer, gives what the
    // rules give for the whole text, cut to the limit.
    const auto values = readProfileStrings(file.path(), Section, {Keys[0], Keys[1], Keys[2], Keys[3]});
    for (std::size_t i = 0; i < std::size(Keys); ++i) {
        const auto whole = profileValue(content, Section, Keys[i]);
        if (whole.has_value() != values[i].has_value())
            std::abort();
        if (whole && (whole->compare(0, values[i]->size(), *values[i]) != 0 ||
                      (whole->size() <= ProfileValueMax && *whole != *values[i])))
            std::abort();
    }

    const std::string edited = withProfileValue(content, Section, "Width", "640");
    if (profileValue(edited, Section, "Width") != "640")
        std::abort();

    // The four keys written in one pass leave what four single writes leave.
    const ProfileEntries geometry = {{"Top", "1"}, {"Left", "-2"}, {"Width", "640"}, {"Height", "480"}};
    std::string oneByOne(content);
    for (const auto& [key, value] : geometry)
        oneByOne = withProfileValue(oneByOne, Section, key, value);
    if (withProfileValues(content, Section, geometry) != oneByOne)
        std::abort();
    return 0;
}
