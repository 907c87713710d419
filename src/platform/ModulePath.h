#pragma once

#include <string>

// The full path of the running executable, as the system reports it for
// this process; empty if the system cannot tell.
std::string ParamStr0();

// The path with its extension replaced by ext, or ext appended when the
// file name has none. The extension starts at the last "." of the file
// name; a "." in a folder name does not count.
std::string ChangeFileExt(const std::string& path, const std::string& ext);

// The settings file: the executable's path with the extension ".INI".
// Worked out afresh on every call, so it follows the executable, not the
// current folder.
std::string settingsFileName();
