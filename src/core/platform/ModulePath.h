#pragma once

#include <string>

// The full path of the running executable, as the system reported it when
// it was first asked; empty if the system cannot tell. The answer is kept,
// so the path stays the same when the file is later replaced (a package
// upgrade or a rebuild renames a new file over it) or removed. main() asks
// first thing, before anything can have replaced the file.
std::string ParamStr0();

// The executable's path as /proc/self/exe names it, read now. Once the
// file behind the running program has been replaced or removed, the system
// adds " (deleted)" to the name; that mark is never part of the path.
std::string readExecutablePath();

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
