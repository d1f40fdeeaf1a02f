// The commands the driver hands the open archive to.
#pragma once

#include <new>
#include <string>
#include <vector>

#include "Exceptions.h"
#include "System.h"
#include "TextOutput.h"
#include "VyxArchive.h"

struct TCommandContext {
  os::TSystem& System;
  TVYX3Archive& Archive;
  // Argument n of the command line is Arguments[n - 1].
  const std::vector<std::string>& Arguments;
  TTextOutput& Out;
  // Cleared by a command once it has accepted its arguments.
  bool& ShowUsage;
};

void RunAddCommand(TCommandContext& context);
void RunExtractCommand(TCommandContext& context);
void RunDeleteCommand(TCommandContext& context);
void RunListCommand(TCommandContext& context);
void RunRebuildCommand(TCommandContext& context);

// Runs the one file operation of an argument; a failure of the Exception family (memory
// running out included) is the argument's failure, reported by the caller, not the run's.
template <typename Step>
bool GuardedStep(Step&& step) {
  try {
    step();
    return true;
  } catch (const Exception&) {
    return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
}
