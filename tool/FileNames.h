// The parts of a path argument that the commands use.
#pragma once

#include <cstddef>
#include <string>

// The part of a path after its last separator; the whole path when it has none.
std::string FileNamePart(const std::string& path);
// Where that part starts in `path`.
std::size_t FileNamePartStart(const std::string& path);

// A directory path with the platform's separator appended unless it already ends in one.
std::string DirectoryPathWithSeparator(const std::string& path);
