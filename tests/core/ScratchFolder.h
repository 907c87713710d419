#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

// A fresh folder under /tmp, removed with everything in it at the end.
class ScratchFolder {
public:
    ScratchFolder()
    {
        std::string templ = "/tmp/zunpako-test-XXXXXX";
        if (mkdtemp(templ.data()))
            m_path = templ;
    }
    ~ScratchFolder()
    {
        if (m_path.empty())
            return;
        chmod(m_path.c_str(), 0755);
        const std::string cmd = "rm -rf '" + m_path + "'";
        if (std::system(cmd.c_str()) != 0) {
            // Nothing sensible to do about a leftover scratch folder.
        }
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

    // Every name in the folder and below it, hidden ones included, sorted.
    std::vector<std::string> names() const
    {
        std::vector<std::string> result;
        std::error_code error;
        for (auto it = std::filesystem::recursive_directory_iterator(m_path, error);
             !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
            result.push_back(it->path().lexically_relative(m_path).string());
        std::sort(result.begin(), result.end());
        return result;
    }

private:
    std::string m_path;
};

// The file's bytes; empty for anything that is not a readable plain file.
inline std::string readWholeFile(const std::string& path)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return {};
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeWholeFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

inline mode_t permissionsOf(const std::string& path)
{
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_mode & 07777;
}
