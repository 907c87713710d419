#pragma once

#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

// A tmpfs of its own over a folder, so that a test can fill it without
// touching any other file system. Only root may mount one.
class SmallFileSystem {
public:
    SmallFileSystem(const std::string& where, const std::string& options) : m_where(where)
    {
        mkdir(where.c_str(), 0755);
        if (geteuid() != 0) {
            m_why = "mounting a small tmpfs needs root";
            return;
        }
        if (mount("tmpfs", where.c_str(), "tmpfs", 0, options.c_str()) != 0) {
            m_why = "cannot mount a tmpfs here: " + std::string(strerror(errno));
            return;
        }
        m_mounted = true;
    }
    ~SmallFileSystem()
    {
        if (m_mounted)
            umount2(m_where.c_str(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool mounted() const { return m_mounted; }
    const std::string& whyNot() const { return m_why; }

    // Takes all the room that is left with one file.
    void fill() const
    {
        const int fd = open((m_where + "/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        const std::string block(4096, 'f');
        while (fd >= 0 && write(fd, block.data(), block.size()) > 0) {
        }
        close(fd);
    }

    // Takes every inode that is left with empty files.
    void useUpInodes() const
    {
        for (int i = 0;; ++i) {
            const int fd = open((m_where + "/i" + std::to_string(i)).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
            if (fd < 0)
                return;
            close(fd);
        }
    }

    bool remountReadOnly() const
    {
        return mount("tmpfs", m_where.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

private:
    std::string m_where;
    std::string m_why;
    bool m_mounted = false;
};
