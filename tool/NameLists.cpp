#include "NameLists.h"

#include "NameText.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <optional>

namespace tool {

namespace {

// A list is read in pieces this large: a list of 100,000 names takes one or two reads.
constexpr std::size_t kReadPiece = std::size_t{1} << 20;

// Reads the file at `path` whole into `bytes`. It is read to its end, not to the size it
// had when opened, so a list that grows meanwhile is not cut.
std::optional<TFailureCause> ReadListFile(os::TSystem& system, const std::string& path,
                                          std::string& bytes) {
  os::THandle handle = os::kNoHandle;
  os::TStatus status = system.Open(path, os::TAccess::OpenReadShared, handle);
  if (!status.Ok())
    return TFailureCause{path, status.Message()};
  std::int64_t size = 0;
  status = system.GetSize(handle, size);
  std::size_t used = 0;
  try {
    // One byte more than the size: the read that reaches the end then falls short, which
    // tells the end without another read.
    bytes.resize(status.Ok() ? static_cast<std::size_t>(size) + 1 : 0);
    while (status.Ok()) {
      if (used == bytes.size())
        bytes.resize(2 * bytes.size());
      const std::size_t piece = std::min(kReadPiece, bytes.size() - used);
      std::size_t done = 0;
      status = system.ReadAt(handle, &bytes[used], piece, static_cast<std::int64_t>(used), done);
      used += done;
      if (done < piece)
        break;
    }
  } catch (const std::bad_alloc&) {
    system.Close(handle);
    return TFailureCause{path, "Out of memory"};
  }
  system.Close(handle);
  if (!status.Ok())
    return TFailureCause{path, status.Message()};
  bytes.resize(used);
  return std::nullopt;
}

}  // namespace

bool IsNameList(const os::TArgument& argument) {
  return !argument.Text.empty() && argument.Text[0] == '@';
}

bool HasNameList(const std::vector<os::TArgument>& arguments, std::size_t first) {
  return std::any_of(
      arguments.begin() + static_cast<std::ptrdiff_t>(std::min(first, arguments.size())),
      arguments.end(), IsNameList);
}

std::vector<os::TArgument> ExpandNameLists(os::TSystem& system,
                                           const std::vector<os::TArgument>& arguments,
                                           std::size_t first, const TListForm& form,
                                           TReportOutput& out) {
  const std::size_t kept = std::min(first, arguments.size());
  std::vector<os::TArgument> expanded(arguments.begin(),
                                      arguments.begin() + static_cast<std::ptrdiff_t>(kept));
  for (std::size_t i = kept; i < arguments.size(); ++i) {
    const os::TArgument& argument = arguments[i];
    if (!IsNameList(argument)) {
      expanded.push_back(argument);
      continue;
    }
    const std::string path = argument.Text.substr(1);
    std::optional<TFailureCause> failure;
    std::string bytes;
    if (!argument.Exact)
      failure = TFailureCause{path, kNotWholeText};
    else
      failure = ReadListFile(system, path, bytes);
    os::TTextLines list;
    if (!failure) {
      list = form.Null ? os::TextItemsOfFile(bytes, form.StoredNames) : os::TextLinesOfFile(bytes);
      if (list.Failure != nullptr)
        failure = TFailureCause{path, list.Failure};
    }
    if (failure) {
      out.WriteFailure("ERROR: File Not Found: " + argument.Text, *failure);
      continue;
    }
    const bool stored = form.Null && form.StoredNames;
    for (std::string& line : list.Lines)
      expanded.push_back(os::TArgument{std::move(line), true, stored});
  }
  return expanded;
}

}  // namespace tool
