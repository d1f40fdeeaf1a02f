// Name lists: an argument `@path` among a command's file or name arguments stands for the
// lines of that file, one argument a line. A script can thus hand over more names than a
// command line holds (Windows takes at most 32,767 characters) and names no shell has to
// quote.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "Process.h"
#include "Report.h"
#include "System.h"

namespace tool {

// Whether an argument names a list: only its first character counts, so a file whose name
// begins with `@` is reached as `./@name`.
bool IsNameList(const os::TArgument& argument);

// Whether any argument from `first` on names a list.
bool HasNameList(const std::vector<os::TArgument>& arguments, std::size_t first);

// How the lists of a run are read: by lines, or (--null) as NUL-separated items; and
// whether their items are names of entries or paths of files.
struct TListForm {
  bool Null = false;
  bool StoredNames = false;
};

// The arguments with each list from `first` on replaced by its lines (os::TextLinesOfFile:
// exact, and never lists themselves), in place. A list that cannot be read gets "ERROR: File Not
// Found: " and the argument as typed, with the reason on standard error, and stands for nothing.
std::vector<os::TArgument> ExpandNameLists(os::TSystem& system,
                                           const std::vector<os::TArgument>& arguments,
                                           std::size_t first, const TListForm& form,
                                           TReportOutput& out);

}  // namespace tool
