// The parts of a path argument that the commands use.
#pragma once

#include <cstddef>
#include <string>

// The part of a path after its last separator; the whole path when it has none.
std::string FileNamePart(const std::string& path);
// Where that part starts in `path`.
std::size_t FileNamePartStart(const std::string& path);

// Whether a name the archive chose (an entry's name text) may become a file in the target
// folder: not empty, `.` or `..`, no separator of either platform (`/`, `\`, `:`), no
// control character, and a plain file name on this platform (os::IsSpecialFileName).
// A name the user typed needs none of this: the user chose it.
bool IsSafeFileName(const std::string& name);

// A directory path with the platform's separator appended unless it already ends in one.
std::string DirectoryPathWithSeparator(const std::string& path);
