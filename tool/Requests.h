// The names a command is asked for, and the entries each one finds.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "Process.h"
#include "VyxArchive.h"

namespace tool {

struct TRequest {
  // As typed, for the report: a typed name's file-name part (`sub/file.txt` asks for
  // file.txt), a pattern whole, so that its folder part is part of what it matches; a
  // stored name (os::TArgument::Stored) and a name under --literal whole too, the first as
  // the text its bytes stand for.
  std::string_view Shown;
  // The same as a stored name is spelled (the ANSI code page on Windows), for the lookup.
  std::string_view Name;
  bool Pattern = false;
  // False when no stored name can spell it: the argument was not handed over exactly, or
  // holds characters the code page lacks. It then asks for nothing.
  bool Exact = true;
};

struct TRequests {
  std::vector<TRequest> Items;
  // The names that are spelled otherwise than they were typed; a deque keeps them in place.
  std::deque<std::string> Converted;
};

// The requests of the arguments from `first` on, as views into the arguments. Under
// `literal` (--literal) no argument is a pattern and each is a name whole: `*`, `?` and
// folder separators are characters of a name, as archives made by other programs may
// hold them and as --names prints them.
TRequests RequestedNames(const std::vector<os::TArgument>& arguments, std::size_t first,
                         bool literal);

// The entries each request finds, in table order and in one pass over the table: a typed
// name by the name rule, a pattern by NameMatchesPattern, a request that is not exact
// nothing. Element i answers requested[i].
std::vector<std::vector<archive::TArchiveEntry>> FindRequested(
    const archive::TVYX3Archive& archive, const std::vector<TRequest>& requested);

// The text that `entry`'s stored name stands for, as a file name and for the report: its
// own bytes or their conversion, kept in `scratch` (os::TextFromName).
std::string_view EntryText(const archive::TArchiveEntry& entry, std::string& scratch);

}  // namespace tool
