#pragma once

#include <optional>
#include <string>

// The full path of the running executable, as the system reported it when
// it was first asked. Where the system cannot tell (no /proc mounted), the
// command the program was started with is followed as the shell found it
// (executableFromCommand with argv[0], PATH and the current folder); empty
// when even that finds nothing. The answer is kept,
// so the path stays the same when the file is later replaced (a package
// upgrade or a rebuild renames a new file over it) or removed. main() asks
// first thing, before anything can have replaced the file.
std::string ParamStr0();

// The executable's path as /proc/self/exe names it, read now. Once the
// file behind the running program has been replaced or removed, the system
// adds " (deleted)" to the name; that mark is never part of the path.
std::string readExecutablePath();

// The executable a shell ran for command (the program's argv[0]): a command
// with a "/" names its file, from currentFolder when relative; a bare name
// is looked up in each folder of path in turn (an empty entry or "." is
// currentFolder, a relative one lies in it; no path at all means the
// system's default one), and the
// first executable plain file wins. The answer is the file's full path
// with every link resolved, as the system would report it; empty when
// there is no such file.
std::string executableFromCommand(const std::string& command, const std::optional<std::string>& path,
                                  const std::string& currentFolder);

// The path without the " (deleted)" the system adds to the name of a
// running executable whose file is gone.
std::string withoutDeletedMark(std::string path);

// A path through which the running program's own file can be read, also
// after the file at ParamStr0() has been replaced or removed: the system's
// link to the running image where there is one, else ParamStr0().
std::string runningImagePath();

// The path with its extension replaced by ext, or ext appended when the
// file name has none. The extension starts at the last "." of the file
// name; a "." in a folder name does not count.
std::string ChangeFileExt(const std::string& path, const std::string& ext);

// The folder part of a path: "/" for a file in the root, "." for a bare name.
std::string folderOf(const std::string& path);
// The file name part of a path: everything after its last "/".
std::string fileNameOf(const std::string& path);
