// The names a command is asked for, and the entries each one finds.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "VyxArchive.h"

// The file-name part of each argument from `first` on, as views into the arguments.
std::vector<std::string_view> RequestedNames(const std::vector<std::string>& arguments,
                                             std::size_t first);

// The table positions each requested name finds, in table order: a typed name by the name
// rule (all typed names in one pass over the table), a pattern by NameMatchesPattern.
// Element i answers requested[i].
std::vector<std::vector<std::int32_t>> FindRequested(
    const TVYX3Archive& archive, const std::vector<std::string_view>& requested);
