// How the platform spells paths: which characters separate their parts.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace os {

// The characters that separate the parts of a path: `\`, `/` and a drive's `:` on Windows,
// `/` alone on POSIX, where `\` and `:` are characters of a file name like any other.
const char* PathSeparators();
// The separators that may end a folder's path (not the drive's `:`: `C:` names the drive's
// current folder, `C:\` its root).
const char* FolderSeparators();
// The separator appended to make a directory path.
char DirectorySeparator();
// Whether the platform would not make `name`, one part of a path, a plain file of that
// very name: on Windows a device name (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9,
// CONIN$, CONOUT$, also with an extension) or a name that ends in a dot or a blank, which
// Windows drops. On POSIX every such name is a file like any other.
bool IsSpecialFileName(const std::string& name);
// Whether `name` is one that Windows keeps for a device (the names IsSpecialFileName lists
// there), on any platform: for the rules that must hold on both.
bool IsWindowsDeviceName(std::string_view name);
// Whether the tool itself expands `*` and `?` in the file arguments of add and create: on
// Windows, where the command prompt hands them over as typed; not on POSIX, where the
// shell has expanded them already and what is left is a file name.
bool ExpandsWildcards();
// Whether `pattern` matches every name whatever it holds: `*.*` on Windows, as the command
// prompt reads it, a name without a dot included. On POSIX `*.*` still needs a dot.
bool MatchesEveryName(std::string_view pattern);
// Position of the last byte of `path` that is one of `set` and not the second byte of a
// double-byte character; std::string::npos when there is none.
std::size_t FindLastOf(const std::string& path, const char* set);

}  // namespace os
