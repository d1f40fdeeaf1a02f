// Wildcards in the file arguments of add and create, which the tool expands itself where
// no shell does it (Windows, whose command prompt hands `*` and `?` over as typed).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "System.h"

namespace tool {

// Whether the file name `name` matches the wildcard `pattern` as the command prompt
// matches it: `?` one character, however many bytes it takes, `*` any run of
// them, ASCII letters without regard to case, and on Windows `*.*` every name.
bool FileNameMatches(std::string_view pattern, std::string_view name);

// The files an argument stands for: the argument itself, or, where the tool expands
// wildcards, the regular files that the `*` and `?` of its file-name part match in its
// folder but the tool's own files, in name order with letter case ignored. Empty when a
// wildcard matches nothing. A wildcard never matches a file that `isPairFile` tells by its
// identity: `*.*` in the archive's own folder means the other files there.
std::vector<std::string> FilesOfArgument(
    os::TSystem& system, const std::string& path,
    const std::function<bool(const os::TFileIdentity&)>& isPairFile);

}  // namespace tool
