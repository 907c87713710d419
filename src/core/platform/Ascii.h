#pragma once

// The lower-case form of an ASCII capital; every other byte stays as it is,
// whatever the locale says.
inline char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
