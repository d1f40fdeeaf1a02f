// Test support: takes away the right to change a file or a folder the way a user does, to
// show what a run can still do with files it may only read.
#pragma once

#include <string>

namespace os {

// Makes `path` read-only or gives the right to change it back. On POSIX its mode becomes
// 0444 for a file and 0555 for a folder (0644 and 0755 to give it back). On Windows a file
// gets the read-only attribute or loses it; a folder is left as it is, since the system
// lets anyone who may write in a folder go on doing so whatever its attribute says.
// False when the system refused.
bool SetReadOnly(const std::string& path, bool readOnly);

}  // namespace os
