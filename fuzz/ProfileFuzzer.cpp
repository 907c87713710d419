// libFuzzer target: the settings file as the program reads it at start-up
// (profile text from a file, values by the integer text rule), and an edit
// of the text that must read back as written.
#include "files/IniFile.h"
#include "files/IntegerText.h"
#include "files/ProfileFile.h"

#include <cstdlib>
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

    const std::string edited = withProfileValue(content, Section, "Width", "640");
    if (profileValue(edited, Section, "Width") != "640")
        std::abort();
    return 0;
}
