// How the platform spells paths: which characters separate their parts.
#pragma once

#include <cstddef>
#include <string>

namespace os {

// The characters that separate the parts of a path.
const char* PathSeparators();
// The separator appended to make a directory path.
char DirectorySeparator();
// Whether the platform would not make `name`, one part of a path, a plain file of that
// very name: on Windows a device name (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9,
// CONIN$, CONOUT$, also with an extension) or a name that ends in a dot or a blank, which
// Windows drops. On POSIX every such name is a file like any other.
bool IsSpecialFileName(const std::string& name);
// Position of the last byte of `path` that is one of `set` and not the second byte of a
// double-byte character; std::string::npos when there is none.
std::size_t FindLastOf(const std::string& path, const char* set);

}  // namespace os
