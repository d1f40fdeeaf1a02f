// How the platform spells paths: which characters separate their parts.
#pragma once

#include <cstddef>
#include <string>

namespace os {

// The characters that separate the parts of a path.
const char* PathSeparators();
// The separator appended to make a directory path.
char DirectorySeparator();
// Position of the last byte of `path` that is one of `set` and not the second byte of a
// double-byte character; std::string::npos when there is none.
std::size_t FindLastOf(const std::string& path, const char* set);

}  // namespace os
