// Whole-file replacement at the edges of the file system: names and paths at
// and around NAME_MAX and PATH_MAX, with room to spare and on a full disk.
#include "platform/ModulePath.h"
#include "platform/SafeFile.h"

#include "ScratchFolder.h"
#include "SmallFileSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <set>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using safefile::Failure;

namespace {

constexpr std::size_t LongestFolderStep = 200;

// Makes folders below base so that the last one's path is exactly length
// bytes long (length must exceed base's length by 2 or more).
std::string folderOfLength(const std::string& base, std::size_t length)
{
    std::string folder = base;
    while (folder.size() < length) {
        const std::size_t left = length - folder.size(); // for "/" and a name
        std::size_t step = std::min(LongestFolderStep, left - 1);
        if (left - 1 - step == 1)
            --step; // no room would be left for a "/" and a name of one byte
        folder += "/" + std::string(step, 'd');
        mkdir(folder.c_str(), 0755);
    }
    return folder;
}

// A name of exactly length bytes: brushes ("筆", three bytes each) padded
// with "a", so that a name cut short could be cut inside a character.
std::string nameOfLength(std::size_t length)
{
    std::string name;
    while (name.size() + 3 <= length)
        name += "筆";
    return name + std::string(length - name.size(), 'a');
}

// The names in one folder, hidden ones included; read through the folder
// itself, so a path too long to name its files still lists them.
std::set<std::string> entriesOf(const std::string& folder)
{
    std::set<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return names;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.insert(name);
    }
    closedir(dir);
    return names;
}

// Reads and writes a file through its folder, for names whose whole path
// the system would refuse.
std::string readInFolder(const std::string& folder, const std::string& name)
{
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int fd = openat(dir, name.c_str(), O_RDONLY | O_CLOEXEC);
    close(dir);
    std::string content;
    char chunk[4096];
    for (ssize_t n; fd >= 0 && (n = read(fd, chunk, sizeof chunk)) > 0;)
        content.append(chunk, std::size_t(n));
    if (fd >= 0)
        close(fd);
    return content;
}

bool writeInFolder(const std::string& folder, const std::string& name, const std::string& content)
{
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int fd = openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    close(dir);
    if (fd < 0)
        return false;
    const bool written = write(fd, content.data(), content.size()) == ssize_t(content.size());
    return close(fd) == 0 && written;
}

std::string pattern(std::size_t size, char seed)
{
    std::string text(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        text[i] = char(seed + i % 61);
    return text;
}

const std::string OldContent = pattern(3000, 'A');
const std::string NewContent = pattern(40000, '0');

// What a file holds, in a word a failed check can show.
std::string kindOf(const std::string& content)
{
    if (content == OldContent)
        return "the old content";
    if (content == NewContent)
        return "the new content";
    if (content.empty())
        return "nothing";
    return std::to_string(content.size()) + " other bytes";
}

// A target: a name of some length, in a folder whose path makes the whole
// path some length (0: the name right in the scratch folder).
struct Target {
    const char* what;
    std::size_t nameLength;
    std::size_t pathLength;
    bool fits; // within NAME_MAX and PATH_MAX (the path counts its end byte)
};

const Target Targets[] = {
    {"a short name", 12, 0, true},
    {"name of 242 bytes", 242, 0, true},
    {"name of 243 bytes", 243, 0, true},
    {"name of 250 bytes", 250, 0, true},
    {"name of NAME_MAX bytes", NAME_MAX, 0, true},
    {"name of NAME_MAX + 1 bytes", NAME_MAX + 1, 0, false},
    {"path of 4082 bytes", 20, 4082, true},
    {"path of 4083 bytes", 20, 4083, true},
    {"path of 4090 bytes", 20, 4090, true},
    {"path of PATH_MAX - 1 bytes", 20, PATH_MAX - 1, true},
    {"name of NAME_MAX bytes, path of PATH_MAX - 1", NAME_MAX, PATH_MAX - 1, true},
    {"path of PATH_MAX bytes", 20, PATH_MAX, false},
};

struct Place {
    std::string folder;
    std::string name;
    std::string path() const { return folder + "/" + name; }
};

Place placeOf(const Target& target, const std::string& base)
{
    const std::string name = nameOfLength(target.nameLength);
    if (target.pathLength == 0)
        return {base, name};
    return {folderOfLength(base, target.pathLength - name.size() - 1), name};
}

Failure replaceText(const std::string& path, const std::string& text)
{
    return safefile::replace(path, text.data(), text.size());
}

} // namespace

// With room on the disk, a new file is written whenever its name and path
// fit, and an existing one is replaced whole; a target the system cannot
// name is refused and left as it was, with nothing left beside it.
TEST(SafeFileLimits, NamesAndPathsAtTheLimits)
{
    for (const Target& target : Targets) {
        for (const bool existing : {false, true}) {
            SCOPED_TRACE(std::string(target.what) + (existing ? ", over an existing file" : ", a new file"));
            ScratchFolder dir;
            const Place place = placeOf(target, dir.path());
            ASSERT_EQ(place.path().size(),
                      target.pathLength ? target.pathLength : dir.path().size() + 1 + target.nameLength);
            // A name longer than NAME_MAX cannot exist; a path of PATH_MAX can, made through its folder.
            const bool canExist = existing && target.nameLength <= NAME_MAX;
            if (canExist) {
                ASSERT_TRUE(writeInFolder(place.folder, place.name, OldContent));
            }
            const std::set<std::string> before = entriesOf(place.folder);

            const Failure failure = replaceText(place.path(), NewContent);

            if (target.fits) {
                EXPECT_EQ(failure, Failure::None);
                EXPECT_EQ(kindOf(readInFolder(place.folder, place.name)), kindOf(NewContent));
                EXPECT_EQ(entriesOf(place.folder), std::set<std::string>{place.name});
            } else {
                EXPECT_EQ(failure, Failure::Create);
                EXPECT_EQ(kindOf(readInFolder(place.folder, place.name)), kindOf(canExist ? OldContent : ""));
                EXPECT_EQ(entriesOf(place.folder), before);
            }
        }
    }
}

// On a full disk nothing new fits: a new file is not made at all (no empty
// or partial file), and an existing one is left byte for byte as it was,
// whatever the length of its name or path.
TEST(SafeFileLimits, FullDiskLeavesTheOldFileAsItWas)
{
    for (const Target& target : Targets) {
        for (const bool existing : {false, true}) {
            SCOPED_TRACE(std::string(target.what) + (existing ? ", over an existing file" : ", a new file"));
            ScratchFolder dir;
            SmallFileSystem disk(dir.file("disk"), "size=1m");
            if (!disk.mounted())
                GTEST_SKIP() << disk.whyNot();
            const Place place = placeOf(target, dir.file("disk"));
            const bool canExist = existing && target.nameLength <= NAME_MAX;
            if (canExist) {
                ASSERT_TRUE(writeInFolder(place.folder, place.name, OldContent));
            }
            disk.fill();
            const std::set<std::string> before = entriesOf(place.folder);

            EXPECT_NE(replaceText(place.path(), NewContent), Failure::None);

            EXPECT_EQ(kindOf(readInFolder(place.folder, place.name)), kindOf(canExist ? OldContent : ""));
            EXPECT_EQ(entriesOf(place.folder), before);
        }
    }
}

// A file is written in place only where its folder refuses new files; a
// disk out of room or inodes, or a read-only file system, never empties it.
// The one case the old file cannot be kept, a full disk under an in-place
// write, says so.
TEST(SafeFileLimits, InPlaceOnlyWhereTheFolderRefusesNewFiles)
{
    struct Case {
        const char* what;
        void (*prepare)(const SmallFileSystem&, const std::string& folder);
        Failure failure;
        bool oldKept;
    };
    const Case cases[] = {
        {"no inode left", [](const SmallFileSystem& disk, const std::string&) { disk.useUpInodes(); }, Failure::Create,
         true},
        {"read-only file system",
         [](const SmallFileSystem& disk, const std::string&) { ASSERT_TRUE(disk.remountReadOnly()); }, Failure::Create,
         true},
        {"a folder that refuses new files, room left",
         [](const SmallFileSystem&, const std::string& folder) { chmod(folder.c_str(), 0555); }, Failure::None, false},
        {"a folder that refuses new files, disk full",
         [](const SmallFileSystem& disk, const std::string& folder) {
             disk.fill();
             chmod(folder.c_str(), 0555);
         },
         Failure::WriteInPlace, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder dir;
        SmallFileSystem disk(dir.file("disk"), "size=1m,nr_inodes=64");
        if (!disk.mounted())
            GTEST_SKIP() << disk.whyNot();
        const std::string folder = dir.file("disk/pictures");
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
        const std::string path = folder + "/" + nameOfLength(NAME_MAX);
        writeWholeFile(path, OldContent);
        c.prepare(disk, folder);
        const std::set<std::string> before = entriesOf(folder);

        EXPECT_EQ(replaceText(path, NewContent), c.failure);

        if (c.oldKept)
            EXPECT_EQ(kindOf(readWholeFile(path)), kindOf(OldContent));
        else if (c.failure == Failure::None)
            EXPECT_EQ(kindOf(readWholeFile(path)), kindOf(NewContent));
        else
            EXPECT_NE(kindOf(readWholeFile(path)), kindOf(OldContent));
        EXPECT_EQ(entriesOf(folder), before);
        chmod(folder.c_str(), 0755);
    }
}

// Whatever the target's name, its temporary file's name fits the folder,
// stays the same from one write to the next (so the next write clears what
// a killed one left) and differs between targets.
TEST(SafeFileLimits, TemporaryNamesFitAndFollowTheTarget)
{
    std::set<std::string> seen;
    for (const std::size_t length : {1, 12, 200, 242, 243, 250, 254, NAME_MAX}) {
        SCOPED_TRACE(length);
        const std::string target = "/tmp/" + nameOfLength(length);
        const std::string temporary = safefile::temporaryNameOf(target);
        EXPECT_LE(temporary.size(), std::size_t(NAME_MAX));
        EXPECT_EQ(temporary.front(), '.');
        EXPECT_EQ(temporary, safefile::temporaryNameOf(target));
        EXPECT_NE(temporary, fileNameOf(target));
        EXPECT_TRUE(seen.insert(temporary).second);
        // A shortened name keeps whole characters of the target's: the start
        // of the name, cut before a character's first byte.
        const std::string name = fileNameOf(target);
        const std::size_t tilde = temporary.rfind('~');
        if (tilde != std::string::npos) {
            const std::string head = temporary.substr(1, tilde - 1);
            EXPECT_EQ(name.compare(0, head.size(), head), 0);
            EXPECT_NE(static_cast<unsigned char>(name[head.size()]) & 0xC0, 0x80) << "cut inside a character";
        }
    }
    // A short name keeps the temporary file's old name.
    EXPECT_EQ(safefile::temporaryNameOf("/tmp/Zunpako.INI"), ".Zunpako.INI.zunpako.tmp");
}
