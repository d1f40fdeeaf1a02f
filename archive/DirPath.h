#pragma once

#include <string>

namespace archive {

// The DIR file's path for an IMG path: the extension replaced by ".dir", or ".dir"
// appended when the last part of the path has no dot.
std::string DirPathFor(const std::string& imgPath);

}  // namespace archive
