#pragma once

#include <string>

// The error box's text: the message, with a "." added when its last
// character sorts above "." itself. A multi-byte character always does, so
// a message ending in the Japanese full stop still gets one.
std::string errorBoxText(const std::string& message);

// The application title, made from the executable's path: the folder is
// dropped, then everything from the first "." of the name, and every
// character after the first is put in lower case.
std::string applicationTitle(const std::string& executablePath);
