// The whole run of the tool, from the banner to the usage block.
#pragma once

#include <string>
#include <vector>

#include "System.h"
#include "TextOutput.h"

// Runs the tool on `arguments` (the command line after the program's name). Returns
// normally whatever single files did; a failure nobody guards escapes to the caller.
void RunDriver(os::TSystem& system, const std::vector<std::string>& arguments, TTextOutput& out);
