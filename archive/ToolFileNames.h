// The names the tool gives its own files: beside a pair (a commit's new DIR file, a
// rebuild's files and its mark) and in a target folder (an extraction's temporary file).
// They all hold ".kestovar-", so one rule tells them from a user's files, and nothing the
// tool writes for an entry may take such a name.
#pragma once

#include <string_view>

namespace archive {

// What every name of the tool's own files holds.
inline constexpr std::string_view kToolFileMark = ".kestovar-";

// Whether `name`, one part of a path, is or could be one of the tool's own files: it holds
// ".kestovar-" in any letter case.
bool IsToolFileName(std::string_view name);

}  // namespace archive
