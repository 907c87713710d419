#include "platform/SafeFile.h"

#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <csignal>
#include <string>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using safefile::Failure;

namespace {

// Shortens the call for a text held whole in memory; tests that need to act during the write call
// replaceWith with a producer of their own.
Failure replaceText(const std::string& path, const std::string& text)
{
    return safefile::replace(path, text.data(), text.size());
}

// The mask can be read only by setting it, so it is set to 0 and put back at once. It belongs to
// the whole process: a file made by another thread between the two calls would get wider
// permissions than intended.
mode_t currentUmask()
{
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

} // namespace

TEST(SafeFile, CreatesNewFileWithDefaultPermissions)
{
    ScratchFolder dir;
    const std::string path = dir.file("new.ini");

    ASSERT_EQ(replaceText(path, "[SYSTEM]\r\nTop=1\r\n"), Failure::None);

    EXPECT_EQ(readWholeFile(path), "[SYSTEM]\r\nTop=1\r\n");
    // With the common mask 022 this is 0644, the same as a file made in the ordinary way, even if
    // the writer starts from a more private temporary file.
    EXPECT_EQ(permissionsOf(path), 0666 & ~currentUmask());
    EXPECT_EQ(dir.names(), std::vector<std::string>{"new.ini"});
}

TEST(SafeFile, ReplacesContentAndKeepsPermissions)
{
    ScratchFolder dir;
    const std::string path = dir.file("old.ini");
    writeWholeFile(path, "a much longer old content than the new one");
    // An unusual mode, unlike the 0644 a fresh file gets under mask 022, so permissions carried
    // over can be told from default ones. The old text is longer than the new so that a tail left
    // behind would show.
    chmod(path.c_str(), 0604);

    ASSERT_EQ(replaceText(path, "new"), Failure::None);

    EXPECT_EQ(readWholeFile(path), "new");
    EXPECT_EQ(permissionsOf(path), 0604u);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"old.ini"});
}

TEST(SafeFile, WritesThroughSymbolicLinks)
{
    ScratchFolder dir;
    ASSERT_EQ(mkdir(dir.file("real").c_str(), 0755), 0);
    const std::string target = dir.file("real/settings.ini");
    writeWholeFile(target, "old");
    // A relative link to a relative link: both must be followed from their own folders.
    ASSERT_EQ(symlink("real/settings.ini", dir.file("inner").c_str()), 0);
    ASSERT_EQ(symlink(dir.file("inner").c_str(), dir.file("outer").c_str()), 0);

    ASSERT_EQ(replaceText(dir.file("outer"), "through"), Failure::None);

    // lstat looks at the link itself and does not follow it, so these checks fail if the
    // replacement had put a regular file where a link was.
    struct stat st {};
    ASSERT_EQ(lstat(dir.file("outer").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(lstat(dir.file("inner").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(readWholeFile(target), "through");
}

TEST(SafeFile, DanglingLinkCreatesItsTarget)
{
    ScratchFolder dir;
    // The target is relative, so it is looked up from the folder that holds the link, and the new
    // file must appear beside it.
    ASSERT_EQ(symlink("later.ini", dir.file("link").c_str()), 0);

    ASSERT_EQ(replaceText(dir.file("link"), "made"), Failure::None);

    EXPECT_EQ(readWholeFile(dir.file("later.ini")), "made");
}

// Root passes access() everywhere, so these cases also show that a missing
// write bit is honoured for root.
TEST(SafeFile, RefusesWhatCannotBeCreated)
{
    // Each case builds its obstacle in a fresh folder, and relativePath is then the file to be
    // replaced. It need not exist.
    struct Case {
        const char* name;
        void (*prepare)(const ScratchFolder&);
        const char* relativePath;
    };
    const Case cases[] = {
        {"read-only file",
         [](const ScratchFolder& d) {
             writeWholeFile(d.file("ro.ini"), "keep");
             chmod(d.file("ro.ini").c_str(), 0444);
         },
         "ro.ini"},
        {"missing folder", [](const ScratchFolder&) {}, "missing/x.ini"},
        {"read-only folder, no file yet",
         [](const ScratchFolder& d) {
             mkdir(d.file("locked").c_str(), 0755);
             chmod(d.file("locked").c_str(), 0555);
         },
         "locked/x.ini"},
        {"read-only folder and file",
         [](const ScratchFolder& d) {
             mkdir(d.file("locked").c_str(), 0755);
             writeWholeFile(d.file("locked/x.ini"), "keep");
             chmod(d.file("locked/x.ini").c_str(), 0444);
             chmod(d.file("locked").c_str(), 0555);
         },
         "locked/x.ini"},
        {"a folder in the file's place", [](const ScratchFolder& d) { mkdir(d.file("dir.ini").c_str(), 0755); },
         "dir.ini"},
        {"link loop",
         [](const ScratchFolder& d) {
             // Each link points to the other, so following them never reaches a file; the writer
             // has to give up instead of going round without end.
             symlink("b", d.file("a").c_str());
             symlink("a", d.file("b").c_str());
         },
         "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder dir;
        c.prepare(dir);
        // Taken after the obstacle is set up, so the later comparison shows what the attempt
        // itself added or removed.
        const auto before = dir.names();
        const std::string path = dir.file(c.relativePath);
        const std::string oldContent = readWholeFile(path);

        // Create, not Write, is wanted in each case: the refusal has to come before any content is
        // produced.
        EXPECT_EQ(replaceText(path, "new"), Failure::Create);

        EXPECT_EQ(readWholeFile(path), oldContent);
        EXPECT_EQ(dir.names(), before);
    }
}

// A file-size limit makes the write fail part-way, as a full disk would.
// The limit is set in a child process so the test runner keeps its own.
TEST(SafeFile, WriteFailureKeepsOldFileAndLeavesNoTemporary)
{
    ScratchFolder dir;
    const std::string path = dir.file("full.ini");
    writeWholeFile(path, "old content");
    // 256 KiB against the limit of 4096 bytes set below, so the write can begin but can't finish.
    const std::string big(256 * 1024, 'x');

    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // Going over the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets
        // the write return an error, and that is the path under test.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        // The exit status carries the result to the parent, which compares it with Failure::Write.
        // _exit keeps the child from running the test runner's own exit handlers.
        _exit(static_cast<int>(replaceText(path, big)));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));

    EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(Failure::Write));
    EXPECT_EQ(readWholeFile(path), "old content");
    EXPECT_EQ(dir.names(), std::vector<std::string>{"full.ini"});
}

// The settings file goes beside the executable only where replace() can
// make it, so the folder test must give replace()'s own answer.
TEST(SafeFile, FolderTestAgreesWithTheWriter)
{
    // The flag states the one answer expected from both the folder test and an actual write.
    struct Case {
        const char* name;
        void (*prepare)(const ScratchFolder&);
        const char* folder;
        bool writable;
    };
    const Case cases[] = {
        {"plain folder", [](const ScratchFolder& d) { mkdir(d.file("f").c_str(), 0755); }, "f", true},
        {"read-only folder",
         [](const ScratchFolder& d) {
             mkdir(d.file("f").c_str(), 0755);
             chmod(d.file("f").c_str(), 0555);
         },
         "f", false},
        {"folder without any permission",
         [](const ScratchFolder& d) {
             mkdir(d.file("f").c_str(), 0755);
             chmod(d.file("f").c_str(), 0);
         },
         "f", false},
        {"missing folder", [](const ScratchFolder&) {}, "f", false},
        {"a file, not a folder", [](const ScratchFolder& d) { writeWholeFile(d.file("f"), "x"); }, "f", false},
        {"link to a folder",
         [](const ScratchFolder& d) {
             mkdir(d.file("real").c_str(), 0755);
             symlink("real", d.file("f").c_str());
         },
         "f", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder dir;
        c.prepare(dir);
        const std::string folder = dir.file(c.folder);

        // The folder test is asked first, because the write after it leaves a file in the folder.
        // The second line then compares a real attempt with the same expected answer, so the two
        // can't drift apart unnoticed.
        EXPECT_EQ(safefile::canCreateFilesIn(folder), c.writable);
        EXPECT_EQ(replaceText(folder + "/probe.ini", "x") == Failure::None, c.writable);
    }
}

TEST(SafeFile, MakeFoldersMakesEveryMissingLevelWithTheGivenMode)
{
    ScratchFolder dir;
    mkdir(dir.file("have").c_str(), 0755);

    ASSERT_TRUE(safefile::makeFolders(dir.file("have/.config/Zunpako"), 0700));

    EXPECT_EQ(permissionsOf(dir.file("have")), 0755u); // an existing folder is left as it is
    // The level in between gets the given mode as well, not a wider default.
    EXPECT_EQ(permissionsOf(dir.file("have/.config")), 0700 & ~currentUmask());
    EXPECT_EQ(permissionsOf(dir.file("have/.config/Zunpako")), 0700 & ~currentUmask());
    EXPECT_TRUE(safefile::makeFolders(dir.file("have/.config/Zunpako"), 0700)); // already there
    // A slash at the end must not count as one more, nameless level.
    EXPECT_TRUE(safefile::makeFolders(dir.file("more/"), 0700));

    writeWholeFile(dir.file("file"), "x");
    // Something already at the path counts as success only if it is a folder; a file there, or on
    // the way as in the next line, is a failure.
    EXPECT_FALSE(safefile::makeFolders(dir.file("file"), 0700));
    EXPECT_FALSE(safefile::makeFolders(dir.file("file/sub"), 0700));
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"file", "have", "have/.config", "have/.config/Zunpako", "more"}));
}

namespace {

// A file moved over another brings its own inode number, while writing in place keeps the number,
// so comparing it before and after tells the two ways apart.
ino_t inodeOf(const std::string& path)
{
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_ino;
}

} // namespace

// A file the user may write, in a folder that is not theirs, is written in
// place: the same file, emptied and written. The producer still reads the
// old content while it makes the new.
TEST(SafeFile, WritesInPlaceWhereOnlyTheFileIsWritable)
{
    ScratchFolder dir;
    mkdir(dir.file("theirs").c_str(), 0755);
    const std::string path = dir.file("theirs/mine.ini");
    writeWholeFile(path, "a much longer old content than the new one");
    chmod(path.c_str(), 0640);
    // Mode 0555 lets the folder be entered and listed but takes no new names, so there is no room
    // for a temporary file beside the one being written.
    chmod(dir.file("theirs").c_str(), 0555);
    const ino_t inode = inodeOf(path);
    const auto before = dir.names();

    ASSERT_EQ(replaceText(path, "new"), Failure::None);
    EXPECT_EQ(readWholeFile(path), "new");

    // The producer reads the very file being replaced. The result "new and more" proves it saw the
    // old "new"; had the file been emptied first, only " and more" would be left.
    const Failure produced = safefile::replaceWith(
        path, [&](safefile::Output& out) { return out.write(readWholeFile(path) + " and more"); });
    ASSERT_EQ(produced, Failure::None);
    EXPECT_EQ(readWholeFile(path), "new and more");

    EXPECT_EQ(inodeOf(path), inode);
    EXPECT_EQ(permissionsOf(path), 0640u);
    EXPECT_EQ(dir.names(), before);
    // These two answers together describe the situation: the file can be written although nothing
    // can be created beside it.
    EXPECT_TRUE(safefile::canWriteInPlace(path));
    EXPECT_FALSE(safefile::canCreateFilesIn(dir.file("theirs")));

    // A producer that fails leaves the file as it was.
    EXPECT_EQ(safefile::replaceWith(path, [](safefile::Output&) { return false; }), Failure::Write);
    EXPECT_EQ(readWholeFile(path), "new and more");
}

// A writer killed midway leaves its temporary file under the one name the
// folder's lock gives it; the next replacement of the same file clears it.
// A short name's temporary file is named after it; a name too long for
// that gets a shortened one of its own, which is cleared the same way.
TEST(SafeFile, LeftoverOfAKilledWriterIsClearedByTheNextReplacement)
{
    const std::string longName = std::string(246, 'n') + ".bmp";
    const std::string longTemporary =
        "." + std::string(255 - 30, 'n') + "~" + std::string(16, '?') + ".zunpako.tmp"; // the shape, hash unknown
    struct Case {
        std::string name;
        std::string temporary; // what the leftover is called ('?': any hex digit)
    };
    const Case cases[] = {
        {"Zunpako.INI", ".Zunpako.INI.zunpako.tmp"},
        {longName, longTemporary},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder dir;
        const std::string path = dir.file(c.name);
        writeWholeFile(path, "old");

        const pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            safefile::replaceWith(path, [](safefile::Output& out) {
                out.write(std::string(100000, 'x'));
                out.flush();
                raise(SIGKILL);
                return true;
            });
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(readWholeFile(path), "old");
        const std::string leftover = safefile::temporaryNameOf(path);
        EXPECT_EQ(dir.names(), (std::vector<std::string>{leftover, c.name}));
        ASSERT_EQ(leftover.size(), c.temporary.size());
        for (std::size_t i = 0; i < leftover.size(); ++i) {
            if (c.temporary[i] == '?')
                EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(leftover[i]))) << leftover;
            else
                EXPECT_EQ(leftover[i], c.temporary[i]) << leftover;
        }

        ASSERT_EQ(replaceText(path, "new"), Failure::None);

        EXPECT_EQ(readWholeFile(path), "new");
        EXPECT_EQ(dir.names(), std::vector<std::string>{c.name});
    }
}

// While a replacement runs, its folder is locked against every other
// reader and writer: another lock on it, even in the same process, waits.
TEST(SafeFile, ReplacementHoldsTheFoldersLock)
{
    using safefile::FolderLock;
    using namespace std::chrono_literals;
    ScratchFolder dir;
    const std::string path = dir.file("Zunpako.INI");

    // Starts as true so that the check after the replacement also fails if the producer was never
    // called.
    bool sharedDuringWrite = true;
    ASSERT_EQ(safefile::replaceWith(path,
                                    [&](safefile::Output& out) {
                                        // The lock is tried from inside the producer, while the
                                        // replacement is still running and can't finish until this
                                        // returns. The 50 ms limit is therefore essential: a wait
                                        // without end would block on itself.
                                        sharedDuringWrite =
                                            FolderLock(dir.path(), FolderLock::Mode::Shared, 50ms).held();
                                        return out.write("x", 1);
                                    }),
              Failure::None);
    EXPECT_FALSE(sharedDuringWrite);

    {
        // While this shared lock lives, a second shared one is granted at once and an exclusive
        // one is refused after its wait. The block ends its life, so the exclusive lock below must
        // succeed with no wait at all.
        const FolderLock reader = safefile::lockFolderOf(path, FolderLock::Mode::Shared);
        ASSERT_TRUE(reader.held());
        EXPECT_TRUE(FolderLock(dir.path(), FolderLock::Mode::Shared, 0ms).held());
        EXPECT_FALSE(FolderLock(dir.path(), FolderLock::Mode::Exclusive, 50ms).held());
    }
    EXPECT_TRUE(FolderLock(dir.path(), FolderLock::Mode::Exclusive, 0ms).held());
    // A folder that does not exist can't be locked, and that shows as a lock not held instead of
    // an exception.
    EXPECT_FALSE(FolderLock(dir.file("missing"), FolderLock::Mode::Shared, 0ms).held());
    // Locking must leave no lock file of its own in the folder.
    EXPECT_EQ(dir.names(), std::vector<std::string>{"Zunpako.INI"});
}
