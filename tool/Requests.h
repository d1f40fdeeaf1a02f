// The names a command is asked for, and the entries each one finds.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Process.h"
#include "VyxArchive.h"

struct TRequest {
  // A typed name's file-name part (`sub/file.txt` asks for file.txt); a pattern whole, as
  // typed, so that its folder part is part of what it matches.
  std::string_view Name;
  bool Pattern = false;
  // False when the platform could not hand the argument over exactly: it then asks for
  // nothing, since its text is not what the user typed.
  bool Exact = true;
};

// The requests of the arguments from `first` on, as views into the arguments.
std::vector<TRequest> RequestedNames(const std::vector<os::TArgument>& arguments,
                                     std::size_t first);

// The table positions each request finds, in table order: a typed name by the name rule
// (all typed names in one pass over the table), a pattern by NameMatchesPattern, a request
// that is not exact nothing. Element i answers requested[i].
std::vector<std::vector<std::int32_t>> FindRequested(const TVYX3Archive& archive,
                                                     const std::vector<TRequest>& requested);
