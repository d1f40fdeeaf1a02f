// What both implementations of the system interface do the same way, on top of their own
// operations.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "System.h"

namespace os {

// Copies `count` bytes through a buffer with `system`'s own ReadAt and WriteAt: the copy
// wherever the kernel cannot do it.
TStatus CopyThroughBuffer(TSystem& system, THandle source, std::int64_t sourcePosition,
                          THandle target, std::int64_t targetPosition, std::int64_t count,
                          std::int64_t& done);

// A name for a temporary file in `directory` (which ends in a separator) that no earlier
// call of this process gave, hidden where dot files are.
std::string TemporaryFileName(const std::string& directory, std::uint64_t processId);
// Whether `name`, a file name without its folder, is one TemporaryFileName gives.
bool IsTemporaryFileName(std::string_view name);

}  // namespace os
