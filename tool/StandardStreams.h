// The standard streams as what a command reads or writes: `-` as extraction's folder sends
// the entries' bytes to standard output, and every line of the run then goes to standard
// error; `-` as a file of add or create is standard input, stored under the name --as
// gives. Only a `-` typed on the command line counts: a list's line `-` is a file of
// that name, as `./-` is.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "Modes.h"
#include "NameLists.h"
#include "Options.h"
#include "Process.h"
#include "Report.h"
#include "System.h"
#include "TextOutput.h"

namespace tool {

constexpr std::size_t kNoStandardInput = static_cast<std::size_t>(-1);

bool IsStandardStream(const os::TArgument& argument);

// Whether the command line (the program's arguments, options included) names standard
// output as extraction's folder: then nothing but the entries' bytes may go there.
bool ExtractsToStandardOutput(const std::vector<os::TArgument>& typed);

// Report lines on standard error, for a run whose standard output carries data.
class TStandardErrorOutput : public os::TTextOutput {
 public:
  explicit TStandardErrorOutput(os::TSystem& system) : system_(system) {}
  void WriteLine(const std::string& text) override;
  void Flush() override {}

 private:
  os::TSystem& system_;
};

// Only the ERROR lines, on standard error, for a run whose standard output carries
// nothing but names (--names): a script reads them back, and learns of failures from
// standard error and the exit status.
class TErrorLinesOutput : public TStandardErrorOutput {
 public:
  using TStandardErrorOutput::TStandardErrorOutput;
  void WriteLine(const std::string& text) override;
  void WriteLines(std::string_view) override {}  // blocks of lines are never ERROR lines
};

// A command line refused before the pair is looked at, with the reason where the line
// does not give it.
struct TUsageRefusal {
  std::string Line;
  std::optional<TFailureCause> Cause;
};

// The refusal of a command line (after its options) that asks for standard input wrongly:
// `-` twice, `-` without --as, or --as without `-`. None for a mode that reads no files.
std::optional<TUsageRefusal> StandardInputRefusal(const TModeInfo& mode, const TOptions& options,
                                                  const std::vector<os::TArgument>& arguments);

// Where among `arguments` (the command line after its options, lists not read) the file
// argument `-` of a mode that reads files stands; kNoStandardInput where there is none.
std::size_t StandardInputAt(const TModeInfo& mode, const std::vector<os::TArgument>& arguments);

// ExpandNameLists, and `at` moved to where the argument at `at` (kNoStandardInput: none)
// stands among the expanded ones.
std::vector<os::TArgument> ExpandNameListsAround(os::TSystem& system,
                                                 const std::vector<os::TArgument>& arguments,
                                                 std::size_t first, const TListForm& form,
                                                 TReportOutput& out, std::size_t& at);

}  // namespace tool
