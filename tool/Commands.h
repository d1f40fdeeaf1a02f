// The commands the driver hands the open archive to.
#pragma once

#include <cstddef>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "Exceptions.h"
#include "Modes.h"
#include "Options.h"
#include "Process.h"
#include "Report.h"
#include "StandardStreams.h"
#include "System.h"
#include "VyxArchive.h"

namespace tool {

struct TCommandContext {
  os::TSystem& System;
  archive::TVYX3Archive& Archive;
  // The row of the selected mode: where its folder and its names stand.
  const TModeInfo& Mode;
  // The options the run was given; only those the mode's row takes.
  const TOptions& Options;
  // Argument n of the command line is Arguments[n - 1], with each name list among the file
  // or name arguments replaced by its lines.
  const std::vector<os::TArgument>& Arguments;
  // How many arguments the command line held as typed. The rules on how many a mode needs
  // go by this count: a list that holds no line leaves a mode with no names, not with too
  // few arguments.
  std::size_t TypedCount;
  TReportOutput& Out;
  // Cleared by a command once it has accepted its arguments.
  bool& ShowUsage;
  // Which of Arguments is standard input, the `-` typed among an add's files (never a
  // list's line); kNoStandardInput where none is.
  std::size_t StandardInput;

  // The folder argument, for a mode that takes one.
  const os::TArgument& Folder() const { return Arguments[Mode.Folder]; }
  // Whether any name argument was typed, a list among them or not.
  bool NamesTyped() const { return TypedCount > Mode.FirstName; }
};

void RunAddCommand(TCommandContext& context);
void RunExtractCommand(TCommandContext& context);
void RunDeleteCommand(TCommandContext& context);
void RunListCommand(TCommandContext& context);
void RunRebuildCommand(TCommandContext& context);
void RunRenameCommand(TCommandContext& context);
void RunTestCommand(TCommandContext& context);
void RunCompareCommand(TCommandContext& context);
void RunUndoCommand(TCommandContext& context);

// Runs the one file operation of an argument; a failure of the Exception family (memory
// running out included) is the argument's failure, reported by the caller with the cause
// returned here, not the run's. An interrupt is nobody's step's failure: it goes on and
// ends the run. `subject` names what the step was about where the failure names no file.
template <typename Step>
std::optional<TFailureCause> GuardedStep(const std::string& subject, Step&& step) {
  try {
    step();
    return std::nullopt;
  } catch (const os::EInterrupted&) {
    throw;
  } catch (const os::Exception& failure) {
    return CauseOf(failure, subject);
  } catch (const std::bad_alloc&) {
    return TFailureCause{subject, "Out of memory", "Out of memory"};
  }
}

}  // namespace tool
