#include "StandardStreams.h"

#include <algorithm>
#include <iterator>

#include "LineEnd.h"

namespace tool {

bool IsStandardStream(const os::TArgument& argument) {
  return argument.Exact && argument.Text == "-";
}

bool ExtractsToStandardOutput(const std::vector<os::TArgument>& typed) {
  // The options are skipped as the driver reads them; one it refuses still keeps the
  // usage off standard output, which a reader of the data would take for data.
  std::size_t first = 0;
  while (first < typed.size() && typed[first].Text.size() >= 2 &&
         typed[first].Text.compare(0, 2, "--") == 0) {
    if (typed[first++].Text == "--")
      break;
  }
  if (typed.size() < first + 2)
    return false;
  const TModeInfo* mode = ModeOf(typed[first + 1].Text);
  // Compare takes a folder too, but never writes to standard output: its `-` is a folder.
  return mode != nullptr && mode->Id == TMode::Extract && first + mode->Folder < typed.size() &&
         IsStandardStream(typed[first + mode->Folder]);
}

void TStandardErrorOutput::WriteLine(const std::string& text) {
  system_.WriteStderr(text + os::LineEnd());
}

void TErrorLinesOutput::WriteLine(const std::string& text) {
  if (text.compare(0, 7, "ERROR: ") == 0)
    TStandardErrorOutput::WriteLine(text);
}

std::optional<TUsageRefusal> StandardInputRefusal(const TModeInfo& mode, const TOptions& options,
                                                  const std::vector<os::TArgument>& arguments) {
  if (!ReadsFiles(mode))
    return std::nullopt;
  const auto from =
      arguments.begin() + static_cast<std::ptrdiff_t>(std::min(mode.FirstName, arguments.size()));
  const auto count = std::count_if(from, arguments.end(), IsStandardStream);
  if (count > 1)
    return TUsageRefusal{"ERROR: Cannot Add File: -",
                         TFailureCause{"-", "Standard input can be read only once"}};
  if (count == 1 && !options.Has(TOption::As))
    return TUsageRefusal{"ERROR: Cannot Add File: -",
                         TFailureCause{"-", "Standard input needs a name: --as=NAME"}};
  if (count == 0 && options.Has(TOption::As))
    return TUsageRefusal{"ERROR: Option Not Valid Without -: --as", std::nullopt};
  return std::nullopt;
}

std::size_t StandardInputAt(const TModeInfo& mode, const std::vector<os::TArgument>& arguments) {
  if (!ReadsFiles(mode))
    return kNoStandardInput;
  for (std::size_t i = mode.FirstName; i < arguments.size(); ++i) {
    if (IsStandardStream(arguments[i]))
      return i;
  }
  return kNoStandardInput;
}

std::vector<os::TArgument> ExpandNameListsAround(os::TSystem& system,
                                                 const std::vector<os::TArgument>& arguments,
                                                 std::size_t first, const TListForm& form,
                                                 TReportOutput& out, std::size_t& at) {
  if (at == kNoStandardInput)
    return ExpandNameLists(system, arguments, first, form, out);
  // The lists before it and after it are read in their order, so their lines come out as
  // one expansion's would.
  const auto middle = arguments.begin() + static_cast<std::ptrdiff_t>(at);
  std::vector<os::TArgument> expanded = ExpandNameLists(
      system, std::vector<os::TArgument>(arguments.begin(), middle), first, form, out);
  const std::vector<os::TArgument> after = ExpandNameLists(
      system, std::vector<os::TArgument>(middle + 1, arguments.end()), 0, form, out);
  at = expanded.size();
  expanded.push_back(*middle);
  expanded.insert(expanded.end(), after.begin(), after.end());
  return expanded;
}

}  // namespace tool
