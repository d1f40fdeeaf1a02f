// The whole run of the tool, from the banner to the usage block.
#pragma once

#include <string>
#include <vector>

#include "Process.h"
#include "System.h"
#include "TextOutput.h"

namespace tool {

// The exit statuses of a run that reached its end: everything asked was done (or nothing
// was asked: no argument at all only shows the usage; --help, -h, -? or /? alone shows it
// too, --version alone the banner), or an ERROR line was printed or the arguments were
// incomplete or wrong. A failure nobody guards ends the run with status 1.
constexpr int kAllDone = 0;
constexpr int kNotAllDone = 2;

// Runs the tool on `arguments` (the command line after the program's name) and returns
// its exit status; a failure nobody guards escapes to the caller.
int RunDriver(os::TSystem& system, const std::vector<os::TArgument>& arguments,
              os::TTextOutput& out);

}  // namespace tool
