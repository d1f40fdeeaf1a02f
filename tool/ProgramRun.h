// The top level of the process: runs the driver and turns a failure nobody guarded into
// the report on standard error and exit status 1.
#pragma once

#include <string>
#include <vector>

#include "Process.h"
#include "System.h"
#include "TextOutput.h"

namespace tool {

// The report of a failure nobody caught, in lines with the platform's line end and an empty
// line after it.
std::string FailureReport(const std::string& className, const std::string& moduleName,
                          const std::string& message);

// What RunProgram returns for a run that a user's interrupt stopped: no exit status of its
// own, since the program then ends the way an interrupted program ends (os::EndAsInterrupted).
constexpr int kInterrupted = -1;

// Returns the exit status: the driver's when the run reached its end and all output went
// out, 1 after a failure nobody guarded, whose report goes to the system's standard error,
// 1 with no report when standard output is a pipe that nobody reads any more, and
// kInterrupted with no report when an interrupt stopped it. Where the console is the
// process's own (os::TSystem::ConsoleIsOwn), it first waits for a key, so that the window
// stays until the user has read it.
int RunProgram(os::TSystem& system, const std::vector<os::TArgument>& arguments,
               os::TTextOutput& out, const std::string& moduleName);
// The same for arguments that reached the program exactly as they are, as POSIX hands
// them over and as a test writes them.
int RunProgram(os::TSystem& system, const std::vector<std::string>& arguments, os::TTextOutput& out,
               const std::string& moduleName);

}  // namespace tool
